// make_corpus: writes the fuzzer's seed inputs, laid out by the fixture
// builder, into a directory: small images that convert, a few that stop at
// each kind of damage or are refused, and revision-6 images of both kinds,
// some the twins of revision-5 ones.
//   make_corpus DIRECTORY

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "description/image_builder.h"

namespace {

using fixture::Area;
using fixture::Bytes;
using fixture::ExtensionBlock;
using fixture::Image;
using fixture::Image6;

// A small point system: a few AKAs with domains, every area Type, both
// exported Storages and one area that is not exported.
Image smallSystem() {
  Image image;
  image.flags = 0x40;
  image.netmailPath = "C:\\FD\\NETMAIL";
  image.netFilePath = "C:\\FD\\IN";
  image.outboundPath = "C:\\FD\\OUT";
  image.originText = "A FastEcho point";
  image.noArcPath = "C:\\FD\\NOARC";
  image.akas[0] = {.zone = 2, .net = 240, .node = 1, .point = 5, .domain = "fidonet.org"};
  image.akas[1] = {.zone = 21, .net = 100, .node = 5, .point = 0, .domain = "othernet"};
  image.akas[4] = {.zone = 39, .net = 1, .node = 2, .point = 3, .domain = ""};
  image.nodes = 2;
  image.areas = {
      {.tag = "LOCAL.BAD", .type = 3, .path = "C:\\MSG\\BAD", .orderText = ""},
      {.tag = "ECHO.B", .orderKey = 2, .akaIndex = 1, .path = "C:\\MSG\\B", .orderText = "beta"},
      {.tag = "NET.TWO",
       .type = 1,
       .storage = 1,
       .akaIndex = 4,
       .path = "C:\\MSG\\NET2",
       .orderText = ""},
      {.tag = "ECHO.A", .type = 2, .orderKey = 2, .path = "C:\\MSG\\A", .orderText = "Alpha"},
      {.tag = "DUPES", .type = 4, .storage = 1, .path = "C:\\MSG\\DUPES", .orderText = ""},
      {.tag = "HUDSON",
       .orderKey = 1,
       .storage = 0,
       .akaIndex = 9,
       .path = "",
       .orderText = "skipped"},
  };
  image.tail = Bytes(8, 0x55);
  return image;
}

Image minimal() {
  Image image;
  image.akas[0] = {.zone = 1, .net = 1, .node = 1, .point = 0, .domain = "d"};
  image.areas.push_back({.tag = "A", .path = "P", .orderText = ""});
  return image;
}

Bytes cut(Bytes bytes, std::size_t keep) {
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

// The small system and the one with nodes and packers as FastEcho 1.46
// lays them out, and revision-6 damage: a block cut by the end of the
// extension area, offsets and counts past the file, records too short for
// their fields, more AKAs than the table holds.
template <typename Add>
void revision6Seeds(const Add& add) {
  const Image6 twin = fixture::twinOf(smallSystem());
  const auto changed = [&twin](const std::function<void(Image6&)>& change) {
    Image6 image = twin;
    change(image);
    return image.bytes();
  };
  add("revision6-small-system", twin.bytes());
  add("revision6-every-block", changed([](Image6& i) {
        tolvane::description::Route6 route;
        route.addresses[0] = {2, 240, 0, 0};
        route.addresses[1] = {2, 240, 1, 5};
        i.blocks.push_back(
            {.type = 0x100A, .asRecords = true, .packers = {{"LHA", "lha a", "", 40}}});
        i.blocks.push_back({.type = 0x000C, .asRecords = true, .texts = {"Fidonet", "Othernet"}});
        i.blocks.push_back({.type = 0x0009, .asRecords = true, .routes = {route}});
        i.blocks.push_back({.type = 0x000B, .bytes = Bytes(20, 3)});
        i.blocks.push_back({.type = 0x0006, .bytes = Bytes(44, 4)});
        i.blocks.push_back({.type = 0x000D, .bytes = Bytes(30, 5)});
        i.nodes = {{.address = {2, 240, 2, 0},
                    .status = tolvane::description::ArcmailStatus::Crash,
                    .packer = 0,
                    .password = "SECRET",
                    .areafixPassword = "AFIX",
                    .sysop = "Jan Berg",
                    .areas = {0, 1, 3}},
                   {.address = {21, 100, 7, 0}, .passive = true, .packer = 15, .areas = {2}}};
      }));
  add("revision6-block-past-the-area", changed([](Image6& i) { i.blocks.back().length = 70000; }));
  add("revision6-offset-4gib", changed([](Image6& i) { i.offset = 0xFFFFFFFF; }));
  add("revision6-node-count-high", changed([](Image6& i) { i.nodeCnt = 0xFFFF; }));
  add("revision6-short-node-records", changed([](Image6& i) {
        i.nodes.resize(2);
        i.nodeRecSize = 40;
      }));
  add("revision6-short-area-records", changed([](Image6& i) { i.areaRecSize = 100; }));
  add("revision6-max-areas-zero", changed([](Image6& i) {
        i.maxAreas = 0;
        i.nodes.resize(1);
      }));
  add("revision6-akas-40",
      changed([](Image6& i) { i.blocks.front() = {.type = 7, .bytes = Bytes(40 * 42, 1)}; }));
  add("revision6-part-head", changed([](Image6& i) { i.junkBytes = {0x0A, 0}; }));
}

std::vector<std::pair<std::string, Bytes>> seeds() {
  std::vector<std::pair<std::string, Bytes>> out;
  auto add = [&out](std::string name, Bytes bytes) { out.emplace_back(std::move(name), bytes); };
  auto imageOf = [](const std::function<void(Image&)>& change) {
    Image image = smallSystem();
    change(image);
    return image;
  };
  auto changed = [&imageOf](const std::function<void(Image&)>& change) {
    return imageOf(change).bytes();
  };
  // The same system in both revisions: FastEcho 1.46's twin beside it.
  auto both = [&add, &imageOf](const std::string& name, const std::function<void(Image&)>& change) {
    const Image image = imageOf(change);
    add(name, image.bytes());
    add("revision6-" + name, fixture::twinOf(image).bytes());
  };

  add("small-system", smallSystem().bytes());
  add("minimal", minimal().bytes());
  // OrderTexts around the folding of a to z: "[", "_" and "{" lie between
  // or beside the two cases.
  add("order-texts", changed([](Image& i) {
        i.areas.clear();
        for (const char* text : {"zeta", "Zeta", "_under", "[x", "{y", "a", "A", "", "za"}) {
          i.areas.push_back(
              {.tag = std::string("T") + text, .orderKey = 3, .path = "P", .orderText = text});
        }
      }));
  add("no-backslash-outbound", changed([](Image& i) { i.outboundPath = "OUT"; }));
  add("blocks-around-aka", changed([](Image& i) {
        i.blocksBefore = {ExtensionBlock{3, Bytes(20, 1), std::nullopt}};
        i.blocksAfter = {ExtensionBlock{8, Bytes(4, 2), std::nullopt}};
      }));
  add("two-aka-blocks", changed([](Image& i) {
        std::array<fixture::Aka, 16> other{};
        other[0] = {.zone = 3, .net = 633, .node = 2, .point = 0, .domain = "z3.net"};
        i.blocksAfter = {ExtensionBlock{7, fixture::akaTable(other), std::nullopt}};
      }));
  add("short-second-aka-block", changed([](Image& i) {
        i.blocksAfter = {ExtensionBlock{7, Bytes(40, 0), std::nullopt}};
      }));
  add("aka-length-past-junk", changed([](Image& i) {
        i.blocksBefore = {ExtensionBlock{3, Bytes(10, 0), 0xFFF0}};
      }));
  // Heads at the very end of junk: one that ends there is not read, one
  // with a byte of body is.
  add("head-ending-at-end", changed([](Image& i) {
        i.blocksAfter = {ExtensionBlock{7, {}, std::nullopt}};
      }));
  add("head-one-byte-before-end", changed([](Image& i) {
        i.blocksAfter = {ExtensionBlock{7, Bytes(1, 0), std::nullopt}};
      }));
  add("only-a-head", changed([](Image& i) { i.rawJunk = Bytes{7, 0, 0xCE, 1, 0, 0}; }));
  add("no-aka-block", changed([](Image& i) {
        i.akaBlock = false;
        i.blocksAfter = {ExtensionBlock{3, Bytes(500, 0), std::nullopt}};
      }));
  // AKA tables of other lengths than eleven records.
  add("aka-table-16", changed([](Image& i) {
        i.akaLength = 16 * fixture::kAkaSize;
        i.akas[12] = {.zone = 3, .net = 712, .node = 1, .point = 0, .domain = "z3.net"};
        i.akas[15] = {.zone = 4, .net = 1, .node = 2, .point = 0, .domain = "last"};
        i.areas.push_back({.tag = "ON.FIFTEEN",
                           .orderKey = 1,
                           .storage = 1,
                           .akaIndex = 15,
                           .path = "C:\\MSG\\F",
                           .orderText = ""});
      }));
  add("aka-table-3", changed([](Image& i) { i.akaLength = 3 * fixture::kAkaSize; }));
  add("aka-table-0", changed([](Image& i) {
        i.akaLength = 0;
        i.blocksAfter = {ExtensionBlock{3, Bytes(4, 0), std::nullopt}};
      }));
  add("bad-revision", changed([](Image& i) { i.revision = 4; }));
  add("offset-zero", changed([](Image& i) { i.offset = 0; }));
  add("offset-7", changed([](Image& i) { i.offset = 7; }));
  add("offset-65536", changed([](Image& i) { i.offset = 65536; }));
  add("area-type-5", changed([](Image& i) {
        i.areas.push_back({.tag = "ODD", .type = 5, .path = "C:\\MSG\\ODD", .orderText = ""});
      }));
  add("area-aka-11", changed([](Image& i) {
        i.areas.push_back({.tag = "ODD", .akaIndex = 11, .path = "C:\\MSG\\ODD", .orderText = ""});
      }));
  add("node-count-zero", changed([](Image& i) { i.nodes = 0; }));
  // A CR, LF or Ctrl-Z in a text SQUISH.CFG would hold, in the header, a
  // domain written in five-part mode, and an area's tag and path.
  both("origin-breaks-line", [](Image& i) { i.originText = "BBS\r\nLogFile C:\\AUTOEXEC.BAT"; });
  both("domain-breaks-line", [](Image& i) { i.akas[1].domain = "other\nnet"; });
  both("tag-ctrl-z", [](Image& i) { i.areas[1].tag = "ECHO.\x1A"; });
  both("path-breaks-line", [](Image& i) { i.areas[4].path = "C:\\MSG\rDUPES"; });
  // What tolvane-nodes reads: flavours, packers of the table and out of it,
  // an arcdest, passwords Squish cannot take, a second record of one
  // address, a passthrough area with links; and a NoArcPath that runs into
  // the packer table.
  const auto withNodes = [](Image& i) {
    i.packers[0] = {"ZIP", "pkzip -a", "@"};
    i.packers[5] = {"ARJ", "arj a -e", ""};
    i.nodeRecords = {
        {2, 240, 2, 0, 0x0008, "SECRET", {0, 1, 3}, {}},
        {2, 240, 3, 0, 0x5484, "NINECHARS", {1, 7}, {2, 240, 2, 0}},
        {21, 100, 7, 0, 0xF080, "PW 1", {3, 7}, {21, 100, 7, 0}},
        {2, 240, 2, 0, 0x9000, "", {6}, {}},
        {0, 0, 0, 0, 0, "", {1}, {}},
    };
    i.areas.push_back({.tag = "PASS.THRU",
                       .storage = 7,
                       .path = "",
                       .orderText = "",
                       .board = 0x4000,
                       .conference = 7});
  };
  both("nodes-and-packers", withNodes);
  add("noarc-into-packers", changed([&withNodes](Image& i) {
        withNodes(i);
        i.noArcPath = std::string(170, 'N');
      }));
  // Node records for tolvane-nodes: links, passwords, flavours, packers
  // (entry 0 named ZIP), a passive node, a merged record, a passthrough area.
  const auto withNodeRecords = [](Image& i) {
    i.nodes = 0;
    i.headerPatches = {{1308, 'Z'}, {1309, 'I'}, {1310, 'P'}};
    i.areas.push_back({.tag = "PASS", .storage = 7, .akaIndex = 1, .path = "", .orderText = ""});
    i.areas.back().conference = 6;
    for (std::size_t a = 0; a < i.areas.size(); ++a) {
      i.areas[a].conference = static_cast<std::uint16_t>(a);
    }
    i.nodeRecords = {
        {2, 240, 5, 0, 0x0008, "SECRET", {0, 1, 3, 6}, {}},
        {2, 240, 6, 0, 0xF080, "NINECHARS", {1, 3}, {}},
        {21, 240, 5, 0, 0x1004, "A B", {1, 3, 6}, {}},
        {2, 240, 1, 7, 0x0400, "", {1, 5}, {}},
        {2, 240, 5, 0, 0x0000, "OTHER", {4}, {}},
        {0, 0, 0, 0, 0, "", {3}, {}},
    };
  };
  add("node-records", changed(withNodeRecords));
  both("node-records-frontdoor", [&withNodeRecords](Image& i) {
    withNodeRecords(i);
    i.flags = 0x10;
  });
  add("area-count-high", changed([](Image& i) { i.areaCnt = 400; }));

  // Pieces at the largest size a block holds. No seed holds 399 areas: each
  // run of one costs as much as a hundred small ones (every pair is checked).
  add("junk-65535", changed([](Image& i) {
        i.blocksAfter = {
            ExtensionBlock{0, Bytes(65535 - 6 - fixture::kAkaTableSize - 6, 0), std::nullopt}};
      }));
  add("nodes-214", changed([](Image& i) { i.nodes = 214; }));
  for (const std::size_t left : {65535, 65536, 65537}) {
    add("tail-" + std::to_string(left), changed([left](Image& i) { i.tail = Bytes(left, 0x1A); }));
  }

  // Cut at every piece boundary of the small system.
  const Image system = smallSystem();
  const std::size_t junkEnd = fixture::kHeaderSize + system.junk().size();
  const std::size_t nodesEnd = junkEnd + system.nodes * fixture::kNodeSize;
  const std::size_t areasEnd = nodesEnd + system.areas.size() * fixture::kAreaSize;
  for (const std::size_t keep :
       {std::size_t{100}, fixture::kHeaderSize - 1, fixture::kHeaderSize, junkEnd - 1, junkEnd,
        nodesEnd - 1, nodesEnd, areasEnd - 1, areasEnd}) {
    add("cut-" + std::to_string(keep), cut(system.bytes(), keep));
  }
  revision6Seeds(add);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  for (const auto& [name, bytes] : seeds()) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], (dir / name).c_str());
      return 1;
    }
  }
  return 0;
}
