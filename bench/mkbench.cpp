// mkbench: writes the inputs of the bench, each as DIR/FASTECHO.CFG:
//   mkbench LARGEST_DIR ONE_AREA_DIR [HALF_DIR [HUB_DIR]]
//
// The largest is the biggest image the loader takes: 214 nodes and 399 areas
// (each table just under the 65535-byte block limit), 65535 bytes of
// extension data ending in an AKA table of all 16 entries, and 65535
// trailing bytes. Every text field is filled to one byte short of its width,
// so each still ends in a NUL, and the area order keys and texts tie often,
// so the sort compares long texts to their ends. The half input is the same
// with half of everything: 107 nodes, the first 200 areas, 32767 bytes of
// extension data and 32767 trailing bytes. The one-area input is the
// smallest that converts: a short header, one AKA, one node, one area, no
// tail.
//
// The hub input is a system like a large hub's, for tolvane-nodes: the
// largest's header, AKAs, extension data and trailing bytes, 399 areas and
// 214 real node records. Every area is an echo area that Squish reads as
// written (long tags and paths, each word under 64 bytes), a few of them
// passthrough areas with their own path, and each is linked to 5 to 20
// nodes. Each node has a packet password of 8 characters, a flavour and a
// packer: one of the four entries of the packer table, or none (bare
// packets).

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "description/image_builder.h"

namespace {

constexpr std::size_t kMaxNodes = 214;
constexpr std::size_t kMaxAreas = 399;
constexpr std::size_t kMaxBlock = 65535;

// `size - 1` characters: a prefix, then a repeating filler, then `suffix`.
std::string filled(std::size_t size, const std::string& prefix, const std::string& suffix = {}) {
  std::string text = prefix;
  const std::string pattern = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  while (text.size() + suffix.size() < size - 1) {
    text += pattern[text.size() % pattern.size()];
  }
  text += suffix;
  text.resize(size - 1);
  return text;
}

// A path of `size - 1` characters with a backslash every few characters.
std::string longPath(std::size_t size, const std::string& root) {
  std::string text = root;
  while (text.size() < size - 1) {
    text += (text.size() % 9 == 8) ? '\\' : static_cast<char>('A' + text.size() % 26);
  }
  text.resize(size - 1);
  return text;
}

std::string padded(std::size_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  return std::string(width - digits.size(), '0') + digits;
}

// The largest input's recipe with `nodes` nodes, `areas` areas, `junkSize`
// bytes of extension data and `tailSize` trailing bytes.
fixture::Image filledImage(std::size_t nodes, std::size_t areas, std::size_t junkSize,
                           std::size_t tailSize) {
  fixture::Image image;
  image.flags = 0x40;
  image.netmailPath = longPath(112, "C:\\FD\\NETMAIL\\");
  image.netFilePath = longPath(56, "C:\\FD\\IN\\");
  image.outboundPath = longPath(168, "C:\\FD\\OUTBOUND\\");
  image.originText = filled(800, "The largest FastEcho configuration, ");
  image.noArcPath = longPath(3492, "C:\\FD\\NOARC\\");

  image.akaLength = static_cast<std::uint16_t>(image.akas.size() * fixture::kAkaSize);
  for (std::size_t i = 0; i < image.akas.size(); ++i) {
    auto& aka = image.akas[i];
    aka.zone = static_cast<std::uint16_t>(65535 - i);
    aka.net = static_cast<std::uint16_t>(65535 - 2 * i);
    aka.node = static_cast<std::uint16_t>(65535 - 3 * i);
    aka.point = static_cast<std::uint16_t>(65535 - 4 * i);
    // Every other domain has a dot near its end, which shortens it.
    aka.domain = filled(34, "domain" + padded(i, 2), i % 2 == 0 ? ".net" : "");
  }

  // Extension data of the largest size: filler blocks, then the AKA table.
  std::size_t junk = 6 + image.akaLength;
  std::uint16_t type = 1;
  while (junk < junkSize) {
    const std::size_t body = std::min<std::size_t>(1024, junkSize - junk - 6);
    image.blocksBefore.push_back({type, fixture::Bytes(body, 0x5A), std::nullopt});
    junk += 6 + body;
    type = static_cast<std::uint16_t>(type % 6 + 1);  // never 7
  }

  image.nodes = nodes;
  for (std::size_t i = 0; i < areas; ++i) {
    fixture::Area area;
    area.tag = filled(41, "AREA." + padded(i, 3) + ".");
    area.type = static_cast<std::uint8_t>(i % 5);
    area.orderKey = static_cast<std::uint8_t>(i % 3);  // few keys: many ties
    area.storage = static_cast<std::uint8_t>(1 + i % 2);
    area.akaIndex = static_cast<std::uint8_t>(i % 16);
    area.path = longPath(56, "C:\\MSG\\" + padded(i, 3) + "\\");
    // Texts that agree, but for the case of a to z, up to their last few
    // characters; only eight distinct endings.
    std::string text = filled(42, i % 2 == 0 ? "order text " : "ORDER TEXT ");
    text.replace(text.size() - 1, 1, 1, static_cast<char>('a' + i % 8));
    area.orderText = text;
    image.areas.push_back(area);
  }
  image.tail.assign(tailSize, 0xA5);
  return image;
}

fixture::Image largest() {
  return filledImage(kMaxNodes, kMaxAreas, kMaxBlock, kMaxBlock);
}

fixture::Image half() {
  return filledImage(kMaxNodes / 2, (kMaxAreas + 1) / 2, kMaxBlock / 2, kMaxBlock / 2);
}

using tolvane::description::kCrashFlag;
using tolvane::description::kDirectFlag;
using tolvane::description::kHoldFlag;
using tolvane::description::kPackerShift;

// Bare packets: the packer value that names no entry of the packer table.
constexpr std::uint16_t kNoPacking = 15;
constexpr std::size_t kPassthroughEvery = 25;

fixture::Image hub() {
  fixture::Image image = largest();
  // NoArcPath ends before the packer table, as in FastEcho's own files.
  image.noArcPath = "C:\\FD\\NOARC";
  image.packers[0] = {"ZIP", "PKZIP -a -m", "@"};
  image.packers[1] = {"ARJ", "ARJ m -e -y", "!"};
  image.packers[2] = {"LHA", "LHA m /m", "@"};
  image.packers[3] = {"ARC", "PKPAK m", "@"};

  image.nodes = 0;
  for (std::size_t i = 0; i < kMaxNodes; ++i) {
    fixture::Node node;
    node.zone = static_cast<std::uint16_t>(1 + i % 4);
    node.net = static_cast<std::uint16_t>(100 + i / 4);
    node.node = static_cast<std::uint16_t>(1 + i % 37);
    node.point = static_cast<std::uint16_t>(i % 10 == 9 ? i % 7 + 1 : 0);
    const std::uint16_t flavour =
        std::array<std::uint16_t, 4>{0, kCrashFlag, kDirectFlag, kHoldFlag}[i % 4];
    const std::uint16_t packer = i % 5 == 4 ? kNoPacking : static_cast<std::uint16_t>(i % 4);
    node.flags = static_cast<std::uint16_t>(flavour | packer << kPackerShift);
    node.password = "PW" + padded(i, 6);
    image.nodeRecords.push_back(node);
  }

  for (std::size_t i = 0; i < image.areas.size(); ++i) {
    auto& area = image.areas[i];
    area.type = 0;
    area.storage = i % kPassthroughEvery == 0 ? 7 : static_cast<std::uint8_t>(1 + i % 2);
    area.conference = static_cast<std::uint16_t>(i);
    area.board = 0x4000;
    // 5 to 20 links, spread over all the nodes (17 and 214 share no factor,
    // so the nodes of one area differ).
    const std::size_t links = 5 + i * 7 % 16;
    for (std::size_t k = 0; k < links; ++k) {
      image.nodeRecords[(i * 13 + k * 17) % kMaxNodes].areas.push_back(
          static_cast<std::uint16_t>(i));
    }
  }
  for (auto& node : image.nodeRecords) {
    std::sort(node.areas.begin(), node.areas.end());
  }
  return image;
}

fixture::Image oneArea() {
  fixture::Image image;
  image.netmailPath = "C:\\FD\\NETMAIL";
  image.netFilePath = "C:\\FD\\IN";
  image.outboundPath = "C:\\FD\\OUT";
  image.originText = "One area";
  image.akas[0] = {.zone = 2, .net = 200, .node = 1, .point = 0, .domain = "fidonet"};
  image.nodes = 1;
  image.areas.push_back(
      {.tag = "ONE.AREA", .orderKey = 1, .path = "C:\\MSG\\ONE", .orderText = "one"});
  return image;
}

bool write(const std::string& dir, const fixture::Image& image) {
  const std::string name = dir + "/FASTECHO.CFG";
  const fixture::Bytes bytes = image.bytes();
  std::FILE* out = std::fopen(name.c_str(), "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "mkbench: cannot write %s\n", name.c_str());
    return false;
  }
  const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !wrote) {
    std::fprintf(stderr, "mkbench: cannot write %s\n", name.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: %s LARGEST_DIR ONE_AREA_DIR [HALF_DIR [HUB_DIR]]\n", argv[0]);
    return 2;
  }
  const bool written = write(argv[1], largest()) && write(argv[2], oneArea()) &&
                       (argc < 4 || write(argv[3], half())) && (argc < 5 || write(argv[4], hub()));
  return written ? 0 : 1;
}
