/*
 * Builds one revision-6 image in memory for several tests to share, so that they work from the
 * same values. The header fields come first, then the typed blocks, one node, one area and the
 * closing bytes. The header counts are set by hand and do not match the pieces: akaCount is
 * 0x0102, or 258, beside a single AKA. Tests that spell out expected values depend on these, so a
 * change here must be carried over to them.
 */
#include "images6.h"

namespace support {

fixture::Image6 everyField6() {
  fixture::Image6 image;
  // Four different bytes, so a swapped or misplaced one shows up in a comparison.
  image.flags = 0x12345678;
  image.netmailPath = "C:\\NET";
  image.inboundPath = "C:\\IN";
  image.outboundPath = "C:\\OUT";
  image.logPath = "C:\\FE.LOG";
  image.unprotectedPath = "C:\\UNSEC";
  image.noArcPath = "C:\\NOARC";
  image.mailer = 0x0011;
  image.akaCount = 0x0102;
  image.routeCount = 0x0304;
  image.packerCount = 5;
  image.unpackerCount = 6;
  image.groupCount = 7;
  image.originCount = 8;
  image.areaRecSize = 200;
  image.grpDefRecSize = 0x0A0B;
  image.maxAreas = 32;
  image.maxNodes = 0x0C0D;
  image.nodeRecSize = 112;
  tolvane::description::Route6 route;
  // Only the first slot and slot 15 are filled, with different nets' nodes, 0 and 15, so a shifted
  // slot is visible.
  route.addresses[0] = {2, 201, 0, 0};
  route.addresses[15] = {2, 201, 15, 0};
  // The blocks are not in order of type: 9 comes after 0x000C. The last one gives plain bytes and
  // leaves asRecords at its default.
  image.blocks = {
      {.type = 7, .asRecords = true, .akas = {{2, 201, 329, 5, "fidonet"}}},
      {.type = 8, .asRecords = true, .texts = {"Lund BBS"}},
      {.type = 0x000A,
       .asRecords = true,
       .packers = {{"ZIPPER", "pkzip -a", "@", 0x1122334455667788}}},
      {.type = 0x000C, .asRecords = true, .texts = {"Fidonet"}},
      {.type = 9, .asRecords = true, .routes = {route}},
      {.type = 0x100B, .bytes = {1, 2, 3}},
  };
  image.nodes = {{.address = {2, 201, 5, 1},
                  .arcdest = {2, 201, 0, 0},
                  .aka = 3,
                  .passive = true,
                  .status = tolvane::description::ArcmailStatus::Immediate,
                  .direct = true,
                  .noFileAttach = true,
                  .packer = 9,
                  .otherFlags = 0x400002,
                  .password = "PKT",
                  .areafixPassword = "AFIX",
                  .sysop = "Jan Berg",
                  .areas = {0, 9, 15, 20},
                  .rest = {0xAB}}};
  image.areas = {{.tag = "FIDO.ECHO",
                  .type = 3,
                  .storage = 7,
                  .aka = 200,
                  .group = 65,
                  .origin = 17,
                  .board = 0x4000,
                  .conference = 9,
                  .path = "C:\\MSG\\F",
                  .description = "Fido echo",
                  .rest = {0xCD}}};
  // Differs from the 0xAB and 0xCD that end the node and the area, so stray bytes can be traced to
  // their piece.
  image.tail = {0x1A};
  return image;
}

}  // namespace support
