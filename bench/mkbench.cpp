// mkbench: writes the inputs of the bench, each as DIR/FASTECHO.CFG:
//   mkbench LARGEST_DIR ONE_AREA_DIR [HALF_DIR]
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

#include <algorithm>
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
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s LARGEST_DIR ONE_AREA_DIR [HALF_DIR]\n", argv[0]);
    return 2;
  }
  const bool written = write(argv[1], largest()) && write(argv[2], oneArea()) &&
                       (argc == 3 || write(argv[3], half()));
  return written ? 0 : 1;
}
