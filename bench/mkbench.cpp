// mkbench: writes the inputs of the bench, each as DIR/FASTECHO.CFG:
//   mkbench LARGEST_DIR ONE_AREA_DIR [HALF_DIR [HUB_DIR [SYSTEM6_DIR [SMALL6_DIR]]]]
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
//
// The revision-6 inputs are systems as FastEcho 1.46 keeps them, with the
// texts a real one has: tags, paths and descriptions of many lengths and
// words, in no order. The largest has 4096 areas, 1024 nodes and 32 AKAs;
// each area is linked to 20 nodes. Most areas are echo areas stored as
// Squish or *.MSG, some passthrough (most of those without a path of their
// own), a few JAM or Hudson, a few net, local, bad and dupe areas, in
// groups of many sizes. Each node has a password of 5 to 8 characters (a
// few none), a flavour and one of six packers (some none). The small one is
// the same with 400 areas and 100 nodes.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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

// The revision-6 systems: a fixed sequence of numbers, so that every run
// lays out the same bytes.
class Numbers {
 public:
  std::size_t below(std::size_t n) {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::size_t>((state_ >> 33) % n);
  }

 private:
  std::uint64_t state_ = 0x5EED;
};

constexpr std::array<std::string_view, 12> kNetworks = {"FIDO", "RU",  "SU", "ZYX",   "FN",  "EUR",
                                                        "GER",  "ITA", "UK", "AMIGA", "FSX", "R50"};
constexpr std::array<std::string_view, 2 * 12> kNetworkNames = {
    "FidoNet",  "fidonet", "Russian", "R50 net", "SU area",   "zyxel",    "FidoNet FN", "fidonet",
    "European", "Europe",  "German",  "GERMAN",  "Italian",   "italia",   "UK Fido",    "uk fido",
    "AmigaNet", "amiga",   "fsxNet",  "FSXNET",  "Region 50", "region 50"};
constexpr std::array<std::string_view, 40> kTopics = {
    "HAM",      "LINUX",  "DOS",      "OS2",    "PROGRAMMING", "SYSOP",   "BINKD",   "SQUISH",
    "FASTECHO", "GOLDED", "PASCAL",   "C",      "ASM",         "MODEM",   "WEATHER", "BOOKS",
    "MUSIC",    "MOVIES", "CHESS",    "AUTO",   "TRAVEL",      "HISTORY", "SCIENCE", "MATH",
    "PHYSICS",  "ASTRO",  "COOKING",  "GARDEN", "PHOTO",       "GAMES",   "HUMOR",   "NEWS",
    "POLITICS", "SPORT",  "FOOTBALL", "HOCKEY", "JOBS",        "FORSALE", "TEST",    "ANNOUNCE"};
constexpr std::array<std::string_view, 13> kSubtopics = {
    "",     "TALK", "HELP", "DEV",   "NEWBIES",  "ARCHIVE",  "LOCAL",
    "CHAT", "TECH", "INFO", "FILES", "REGIONAL", "MODERATED"};
constexpr std::array<std::string_view, 6> kRoots = {"D:\\MSG\\",    "E:\\FIDO\\ECHO\\",
                                                    "C:\\SQUISH\\", "F:\\MAIL\\AREAS\\NET\\",
                                                    "D:\\M\\",      "G:\\BBS\\MSGBASE\\ECHOMAIL\\"};
constexpr std::array<std::string_view, 6> kPackerTags = {"ZIP", "ARJ", "LHA", "RAR", "ARC", "ZOO"};
constexpr std::array<std::string_view, 6> kPackerCommands = {
    "PKZIP -a -m", "ARJ m -e -y", "LHA m /m", "RAR m -ep -y", "PKPAK m", "ZOO a:q"};

// A word in lower case, from its first letter on when `from` is 0, or
// after it.
std::string lowerWord(std::string_view word, std::size_t from = 1) {
  std::string text(word);
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] >= 'A' && text[i] <= 'Z') {
      text[i] = static_cast<char>(text[i] - 'A' + 'a');
    }
  }
  return text;
}

// Area i's tag from its network, topic and subtopic: every combination
// once, in an order of their own.
struct AreaName {
  std::size_t network;
  std::size_t topic;
  std::size_t subtopic;
};

std::vector<AreaName> areaNames(std::size_t count, Numbers& numbers) {
  std::vector<AreaName> names;
  for (std::size_t n = 0; n < kNetworks.size(); ++n) {
    for (std::size_t t = 0; t < kTopics.size(); ++t) {
      for (std::size_t s = 0; s < kSubtopics.size(); ++s) {
        names.push_back({n, t, s});
      }
    }
  }
  for (std::size_t i = names.size(); i > 1; --i) {
    std::swap(names[i - 1], names[numbers.below(i)]);
  }
  names.resize(count);
  return names;
}

tolvane::description::Area6 system6Area(std::size_t i, const AreaName& name, Numbers& numbers) {
  tolvane::description::Area6 area;
  std::string tag(kNetworks[name.network]);
  tag.append(".").append(kTopics[name.topic]);
  if (!kSubtopics[name.subtopic].empty()) {
    tag.append(".").append(kSubtopics[name.subtopic]);
  }
  area.tag = tag;
  area.conference = static_cast<std::uint16_t>(i);
  area.aka = static_cast<std::uint8_t>(numbers.below(4) == 0 ? numbers.below(32) : name.network);
  // Groups of many sizes: a letter for each network, some areas in a few
  // groups of their own.
  area.group =
      static_cast<std::uint8_t>(numbers.below(8) == 0 ? 20 + numbers.below(6) : name.network);
  const std::size_t kind = numbers.below(100);
  area.storage = kind < 62 ? 2 : kind < 80 ? 1 : kind < 96 ? 7 : kind < 98 ? 3 : 0;
  const std::size_t type = numbers.below(200);
  area.type = static_cast<std::uint8_t>(type < 3 ? 1 : type < 6 ? 2 : 0);
  if (i == 1) {
    area.type = 3;
  } else if (i == 2) {
    area.type = 4;
  }
  area.origin = static_cast<std::uint8_t>(numbers.below(3));
  // A folder of the area's words, as DOS names them: eight letters each.
  std::string folder;
  for (const std::string_view word :
       {kNetworks[name.network], kTopics[name.topic], kSubtopics[name.subtopic]}) {
    if (!word.empty()) {
      if (!folder.empty() && numbers.below(2) == 0) {
        folder += '\\';
      }
      folder.append(word.substr(0, 8));
    }
  }
  if (area.storage != 7 || numbers.below(3) == 0) {
    area.path = std::string(kRoots[numbers.below(kRoots.size())]) + folder;
  }
  std::string description = std::string(kNetworkNames[2 * name.network + numbers.below(2)]) + ": " +
                            lowerWord(kTopics[name.topic]);
  if (!kSubtopics[name.subtopic].empty()) {
    description += " (" + lowerWord(kSubtopics[name.subtopic]) + ")";
  }
  if (numbers.below(3) == 0) {
    description += " discussion and chat";
  }
  area.description = description.substr(0, 51);
  return area;
}

// A revision-6 system of `areas` areas and `nodes` nodes, each area linked
// to 20 of them.
fixture::Image6 system6(std::size_t areas, std::size_t nodes) {
  using tolvane::description::ArcmailStatus;
  using tolvane::description::Block6;
  Numbers numbers;
  fixture::Image6 image;
  image.netmailPath = "D:\\FD\\NETMAIL";
  image.inboundPath = "D:\\FD\\INBOUND\\SECURE";
  image.outboundPath = "D:\\FD\\OUTBOUND";
  image.logPath = "D:\\FE\\FASTECHO.LOG";
  image.noArcPath = "D:\\FD\\INBOUND\\NOARC";
  image.mailer = 0x0010;  // BinkleyTerm
  image.maxAreas = static_cast<std::uint16_t>(areas);

  Block6 akas{.type = tolvane::description::kAkaBlock, .asRecords = true};
  for (std::uint16_t i = 0; i < 32; ++i) {
    const std::string_view network = kNetworks[i % kNetworks.size()];
    akas.akas.push_back(
        {.zone = static_cast<std::uint16_t>(i < 4 ? i + 1 : 10 + i),
         .net = static_cast<std::uint16_t>(5020 + i * 7),
         .node = static_cast<std::uint16_t>(1042 + i),
         .point = static_cast<std::uint16_t>(i % 5 == 4 ? i : 0),
         .domain = i < 4 ? "fidonet.org" : lowerWord(network, 0) + "net" + std::to_string(i)});
  }
  image.blocks.push_back(std::move(akas));
  image.blocks.push_back({.type = tolvane::description::kOriginsBlock,
                          .asRecords = true,
                          .texts = {"The Big Hub * Moscow * +7-095-555-1234 * V.34+",
                                    "The Big Hub, second line", "Local areas of The Big Hub"}});
  Block6 packers{.type = tolvane::description::kDosPackersBlock, .asRecords = true};
  for (std::size_t k = 0; k < kPackerTags.size(); ++k) {
    packers.packers.push_back(
        {std::string(kPackerTags[k]), std::string(kPackerCommands[k]), "@", 0});
  }
  image.blocks.push_back(std::move(packers));

  for (std::size_t n = 0; n < nodes; ++n) {
    tolvane::description::Node6 node;
    const std::uint16_t zone = static_cast<std::uint16_t>(n % 7 < 4 ? 2 : n % 7 < 6 ? 1 : 3);
    node.address = {zone, static_cast<std::uint16_t>(5000 + n / 10),
                    static_cast<std::uint16_t>(1 + n * 7 % 997),
                    static_cast<std::uint16_t>(n % 10 == 9 ? 1 + n % 20 : 0)};
    node.status = std::array{ArcmailStatus::Normal, ArcmailStatus::Crash, ArcmailStatus::Hold,
                             ArcmailStatus::Normal}[numbers.below(4)];
    node.direct = node.status == ArcmailStatus::Normal && numbers.below(5) == 0;
    node.packer = static_cast<std::uint8_t>(numbers.below(8) == 0 ? 15 : numbers.below(6));
    if (numbers.below(20) != 0) {
      std::string password;
      for (std::size_t k = 5 + numbers.below(4); k > 0; --k) {
        password += static_cast<char>(numbers.below(3) == 0 ? '0' + numbers.below(10)
                                                            : 'A' + numbers.below(26));
      }
      node.password = password;
    }
    node.areafixPassword = "AF" + std::to_string(n);
    node.sysop = "Sysop of node " + std::to_string(n);
    image.nodes.push_back(std::move(node));
  }

  const std::vector<AreaName> names = areaNames(areas, numbers);
  for (std::size_t i = 0; i < areas; ++i) {
    image.areas.push_back(system6Area(i, names[i], numbers));
    // 20 nodes, spread over all of them (53 is odd, and 1024 and 100 are
    // even: the 20 of one area differ).
    for (std::size_t k = 0; k < 20; ++k) {
      image.nodes[(i * 37 + k * 53) % nodes].areas.push_back(static_cast<std::uint16_t>(i));
    }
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

bool write(const std::string& dir, const fixture::Bytes& bytes) {
  const std::string name = dir + "/FASTECHO.CFG";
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
  if (argc < 3 || argc > 7) {
    std::fprintf(stderr,
                 "usage: %s LARGEST_DIR ONE_AREA_DIR [HALF_DIR [HUB_DIR [SYSTEM6_DIR "
                 "[SMALL6_DIR]]]]\n",
                 argv[0]);
    return 2;
  }
  const bool written = write(argv[1], largest().bytes()) && write(argv[2], oneArea().bytes()) &&
                       (argc < 4 || write(argv[3], half().bytes())) &&
                       (argc < 5 || write(argv[4], hub().bytes())) &&
                       (argc < 6 || write(argv[5], system6(4096, 1024).bytes())) &&
                       (argc < 7 || write(argv[6], system6(400, 100).bytes()));
  return written ? 0 : 1;
}
