/*
 * Turns a text of the description language into an Image, one statement at a time. readDescription
 * hands the text to a new Reader, whose read() has eachStatement split it and passes each
 * statement to statement(), which chooses by the first word. Node and area lines are parsed whole
 * by free functions, while block, akas and tail lines also set piece_, which tells the bytes lines
 * after them what to fill. Checks and defaults that depend on the whole text wait for finish(), so
 * it has to run after the last statement. Failures go through failAtLine, which throws with the
 * line number.
 */
#include <algorithm>
#include <array>
#include <optional>

#include "description/description.h"
#include "description/escapes.h"
#include "description/reading.h"

namespace tolvane::description {
namespace {

// Fields are read from word 1 on, as an area statement has no number or address of its own in
// front. The callback returns true for a field it has stored and false for a name it does not
// know; fields left out keep the defaults of Area.
Area parseArea(const std::vector<std::string_view>& words, int line) {
  Area area;
  eachField(words, 1, line, [&](std::string_view name, std::optional<std::string_view> value) {
    const auto text = [&] { return unescaped(needValue(value, name, line), line); };
    if (name == "type") {
      // The number passed along is the largest value the field takes: type goes up to 255, storage
      // and origin only to 7.
      area.type = smallValue(value, name, 255, line);
    } else if (name == "storage") {
      area.storage = smallValue(value, name, 7, line);
    } else if (name == "aka") {
      area.akaIndex = smallValue(value, name, 15, line);
    } else if (name == "key") {
      area.orderKey = smallValue(value, name, 31, line);
    } else if (name == "origin") {
      area.origin = smallValue(value, name, 7, line);
    } else if (name == "board") {
      area.board = u16(needValue(value, name, line), line);
    } else if (name == "conference") {
      area.conference = u16(needValue(value, name, line), line);
    } else if (name == "tag") {
      area.tag = text();
    } else if (name == "path") {
      area.path = text();
    } else if (name == "text") {
      area.orderText = text();
    } else {
      return false;
    }
    return true;
  });
  return area;
}

Node parseNode(const std::vector<std::string_view>& words, int line) {
  if (words.size() < 2) {
    failAtLine(line, "node needs an address: node zone:net/node.point");
  }
  Node node;
  const tolvane::Address where = parseAddress(words[1], line);
  node.zone = where.zone;
  node.net = where.net;
  node.node = where.node;
  node.point = where.point;
  eachField(words, 2, line, [&](std::string_view name, std::optional<std::string_view> value) {
    constexpr std::array<std::pair<std::string_view, std::uint16_t>, 4> kWords = {
        {{"direct", kDirectFlag},
         {"crash", kCrashFlag},
         {"hold", kHoldFlag},
         {"passive", kPassiveFlag}}};
    // The flag words are tried first and each just adds its bit, so several can stand on one node:
    // "direct hold" sets both bits. With a value, as in "hold=1", the statement fails.
    for (const auto& [word, bit] : kWords) {
      if (name == word) {
        if (value) {
          failAtLine(line, std::string(word) + " takes no value");
        }
        node.flags |= bit;
        return true;
      }
    }
    if (name == "flags") {
      // Or-ed in, not assigned: the flag words, flags= and packer= share one 16-bit member, and
      // each has to keep what the others set, in whatever order they come.
      node.flags |= u16(needValue(value, name, line), line);
    } else if (name == "packer") {
      // The packer number sits in the flags from bit kPackerShift up; the bound of 15 holds it to
      // four bits.
      node.flags |= static_cast<std::uint16_t>(number(needValue(value, name, line), 15, line)
                                               << kPackerShift);
    } else if (name == "arcdest") {
      node.arcdest = parseAddress(needValue(value, name, line), line);
    } else if (name == "password") {
      // A bare "password" says that there is one without giving its text, so kHiddenPassword is
      // stored in its place.
      node.password = value ? unescaped(*value, line) : std::string(kHiddenPassword);
    } else if (name == "areas") {
      node.areas = parseNumberList(needValue(value, name, line), kConferences, line);
    } else {
      return false;
    }
    return true;
  });
  return node;
}

// The reader's state across lines: where block statements go and which
// piece a bytes line fills.
class Reader {
 public:
  // The image is moved out at the end, so a Reader serves for one text only. The callback returns
  // true to have eachStatement go on.
  Image read(std::string_view text) {
    eachStatement(text,
                  [this](const std::vector<std::string_view>& words, std::string_view line, int n) {
                    statement(words, line, n);
                    return true;
                  });
    finish();
    return std::move(image_);
  }

 private:
  enum class Piece { None, Block, Akas, Tail };

  void statement(const std::vector<std::string_view>& words, std::string_view line, int n) {
    const std::string_view keyword = words[0];
    const auto one = [&] { return oneValue(words, n); };
    const auto rest = [&] { return unescaped(restAfter(line, 1), n); };
    // Any other statement ends the run of bytes lines, so that bytes after, say, a flags line
    // fail. An aka line leaves piece_ alone, which lets aka and bytes lines mix after one akas
    // statement.
    if (keyword != "bytes" && keyword != "aka") {
      piece_ = Piece::None;
    }
    if (keyword == "revision") {
      image_.revision = u16(one(), n);
    } else if (keyword == "flags") {
      image_.flags = static_cast<std::uint32_t>(number(one(), 0xFFFFFFFF, n));
    } else if (keyword == "netmail") {
      image_.netmailPath = rest();
    } else if (keyword == "netfile") {
      image_.netFilePath = rest();
    } else if (keyword == "outbound") {
      image_.outboundPath = rest();
    } else if (keyword == "origin") {
      image_.originText = rest();
    } else if (keyword == "noarc") {
      image_.noArcPath = rest();
    } else if (keyword == "packer") {
      packer(words, n);
    } else if (keyword == "originline") {
      if (words.size() < 2) {
        failAtLine(n, "originline needs its number, 1 to 7");
      }
      // The bound makes k a valid index of originLines; 0 passes it and has to be refused on its
      // own.
      const std::uint64_t k = number(words[1], kOriginLines - 1, n);
      if (k == 0) {
        failAtLine(n, "origin line 0 is the beginning of the origin statement");
      }
      image_.originLines[k] = unescaped(restAfter(line, 2), n);
    } else if (keyword == "akacount") {
      image_.akaCount = u16(one(), n);
    } else if (keyword == "offset") {
      image_.offset = static_cast<std::uint32_t>(number(one(), 0xFFFFFFFF, n));
    } else if (keyword == "nodecount") {
      image_.nodeCnt = u16(one(), n);
    } else if (keyword == "areacount") {
      image_.areaCnt = u16(one(), n);
    } else if (keyword == "block") {
      if (words.size() != 3) {
        failAtLine(n, "block takes its type and length: block 3 24");
      }
      // A block's place in the text decides its list: before the akas statement it goes to
      // blocksBefore, later to blocksAfter. Until finish(), its length is the room that bytes
      // lines may fill.
      ExtensionBlock block{u16(words[1], n), {}, u16(words[2], n)};
      // Counted before the memory is reserved, so a description over the limit fails first.
      spend(*block.length, n);
      block.body.reserve(*block.length);
      (seenAkas_ ? image_.blocksAfter : image_.blocksBefore).push_back(std::move(block));
      piece_ = Piece::Block;
    } else if (keyword == "akas") {
      akas(words, n);
    } else if (keyword == "aka") {
      aka(words, n);
    } else if (keyword == "junk") {
      image_.junkSize = static_cast<std::uint32_t>(number(one(), kMostBytes, n));
    } else if (keyword == "bytes") {
      bytes(words, n);
    } else if (keyword == "nodes") {
      image_.nodes = static_cast<std::size_t>(number(one(), 0xFFFF, n));
      // Remembered because "nodes 0" has to stay 0, where finish() would otherwise put in its
      // default of one node.
      seenNodes_ = true;
    } else if (keyword == "node") {
      image_.nodeRecords.push_back(parseNode(words, n));
    } else if (keyword == "area") {
      image_.areas.push_back(parseArea(words, n));
    } else if (keyword == "tail") {
      // tailSize doubles as the mark that a tail statement was seen, even one of size 0.
      if (image_.tailSize) {
        failAtLine(n, "a second tail statement");
      }
      image_.tailSize = static_cast<std::uint32_t>(number(one(), 0xFFFFFFFF, n));
      piece_ = Piece::Tail;
    } else if (keyword == "cut") {
      image_.cut = static_cast<std::uint32_t>(number(one(), 0xFFFFFFFF, n));
    } else {
      failAtLine(n, "unknown statement '" + std::string(keyword) + "'");
    }
  }

  // "packer 2 name=ZIP command=... list=@": the fields given replace the
  // entry's.
  void packer(const std::vector<std::string_view>& words, int n) {
    if (words.size() < 2) {
      failAtLine(n, "packer needs its entry, 0 to 7: packer 2 name=ZIP");
    }
    const auto k = static_cast<std::size_t>(number(words[1], kPackers - 1, n));
    eachField(words, 2, n, [&](std::string_view name, std::optional<std::string_view> value) {
      for (std::size_t f = 0; f < kPackerFields.size(); ++f) {
        if (name == kPackerFields[f].word) {
          // kPackerFields pairs each word with a member of the packer entry, so only the named
          // member changes. The line is kept for finish(), which may have to report this statement
          // after the text has ended.
          image_.packers[k].*kPackerFields[f].text = unescaped(needValue(value, name, n), n);
          packerLines_[k][f] = n;
          return true;
        }
      }
      return false;
    });
  }

  void akas(const std::vector<std::string_view>& words, int n) {
    if (seenAkas_) {
      failAtLine(n, "a second akas statement: the image has one AKA table");
    }
    // Set for "akas none" too, so blocks behind that statement still go to blocksAfter.
    seenAkas_ = true;
    if (words.size() > 2) {
      failAtLine(n, "akas takes the table's records, length=bytes, or none");
    }
    const std::string_view size = words.size() == 2 ? words[1] : "";
    // Returns before piece_ is set, and statement() has already cleared it, so a bytes line right
    // after "akas none" fails.
    if (size == "none") {
      image_.akaBlock = false;
      return;
    }
    if (size.starts_with("length=")) {
      image_.akaLength = u16(size.substr(7), n);
    } else if (!size.empty()) {
      // A bare number counts records, not bytes. Its bound, 0xFFFF / kAkaRecordSize rounded down,
      // keeps the product within the 16 bits of akaLength.
      image_.akaLength =
          static_cast<std::uint16_t>(number(size, 0xFFFF / kAkaRecordSize, n) * kAkaRecordSize);
    } else {
      image_.akaLength = kAkaTableLength;
    }
    spend(image_.akaLength, n);
    piece_ = Piece::Akas;
  }

  void aka(const std::vector<std::string_view>& words, int n) {
    needAkaWords(words, n);
    // The index is bounded by kAkaEntries alone, not by the length that the akas statement gave.
    const std::uint64_t i = number(words[1], kAkaEntries - 1, n);
    image_.akas[i] = akaOf(words, n);
  }

  void bytes(const std::vector<std::string_view>& words, int n) {
    switch (piece_) {
      case Piece::Block: {
        // seenAkas_ still picks the list the block went to: an akas statement in between would
        // have moved piece_ away from Block.
        ExtensionBlock& block = seenAkas_ ? image_.blocksAfter.back() : image_.blocksBefore.back();
        parseBytes(words, block.body, *block.length, spent_, n);
        break;
      }
      case Piece::Akas:
        parseBytes(words, image_.akaBytes, image_.akaLength, spent_, n);
        break;
      case Piece::Tail:
        parseBytes(words, image_.tail, *image_.tailSize, spent_, n);
        break;
      case Piece::None:
        failAtLine(n, "bytes belong right after a block, akas or tail statement");
    }
  }

  void spend(std::uint64_t count, int n) {
    spent_ += count;
    if (spent_ > kMostBytes) {
      failAtLine(n, "more than " + std::to_string(kMostBytes) + " bytes of extension data");
    }
  }

  // Block bodies are zero behind the bytes given; without node records or a
  // nodes statement the image has one filler node.
  void finish() {
    // After "block 3 24" with ten bytes given, the body grows by 14 zeros. The length is then
    // cleared, as the body itself now has that size.
    for (auto* blocks : {&image_.blocksBefore, &image_.blocksAfter}) {
      for (ExtensionBlock& block : *blocks) {
        block.body.resize(*block.length, 0);
        block.length.reset();
      }
    }
    // The bytes of the packer table that the noarc text reaches are the
    // text's: a description sets them one way only.
    for (std::size_t k = 0; k < kPackers; ++k) {
      for (std::size_t f = 0; f < kPackerFields.size(); ++f) {
        const PackerField& field = kPackerFields[f];
        const std::size_t at = packerFieldInNoArc(k, field);
        // Checked here and not line by line because the packer and noarc statements may come in
        // either order. An empty packer field sets nothing and is passed over.
        if (!(image_.packers[k].*field.text).empty() && noArcReaches(image_, at)) {
          failAtLine(packerLines_[k][f], "the noarc text reaches packer " + std::to_string(k) +
                                             "'s " + std::string(field.word) + " (byte " +
                                             std::to_string(at) +
                                             " of its field): a description sets one of the two");
        }
      }
    }
    if (!seenNodes_) {
      image_.nodes = image_.nodeRecords.empty() ? 1 : 0;
    }
  }

  Image image_;
  Piece piece_ = Piece::None;
  bool seenAkas_ = false;
  bool seenNodes_ = false;
  // The line that last set each packer field, by entry and field; 0 while no line has.
  std::array<std::array<int, kPackerFields.size()>, kPackers> packerLines_{};
  std::uint64_t spent_ = 0;
};

}  // namespace

void failAtLine(int line, const std::string& what) {
  throw DescriptionError("line " + std::to_string(line) + ": " + what);
}

Image readDescription(std::string_view text) {
  return Reader().read(text);
}

}  // namespace tolvane::description
