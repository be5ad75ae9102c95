// The revision-6 form of the description language, read; and the reader of
// either form.

#include <algorithm>
#include <utility>

#include "description/description.h"
#include "description/escapes.h"
#include "description/reading.h"

namespace tolvane::description {
namespace {

// Pairs each word with the member it sets, so that header() handles them in one loop; a path added
// here needs no new branch there.
constexpr std::array<std::pair<std::string_view, std::string Image6::*>, 6> kPaths = {{
    {"netmail", &Image6::netmailPath},
    {"inbound", &Image6::inboundPath},
    {"outbound", &Image6::outboundPath},
    {"log", &Image6::logPath},
    {"unprotected", &Image6::unprotectedPath},
    {"noarc", &Image6::noArcPath},
}};

// These members are optional and stay empty unless the description names them, which keeps a count
// given as 0 apart from one not given.
constexpr std::array<std::pair<std::string_view, std::optional<std::uint16_t> Image6::*>, 9>
    kWords16 = {{
        {"akacount", &Image6::akaCount},
        {"routecount", &Image6::routeCount},
        {"arearecsize", &Image6::areaRecSize},
        {"grpdefrecsize", &Image6::grpDefRecSize},
        {"maxareas", &Image6::maxAreas},
        {"maxnodes", &Image6::maxNodes},
        {"noderecsize", &Image6::nodeRecSize},
        {"nodecount", &Image6::nodeCnt},
        {"areacount", &Image6::areaCnt},
    }};

// Apart from kWords16 because the members are 8 bits wide; header() bounds these values at 255.
constexpr std::array<std::pair<std::string_view, std::optional<std::uint8_t> Image6::*>, 4>
    kCounts8 = {{
        {"packercount", &Image6::packerCount},
        {"unpackercount", &Image6::unpackerCount},
        {"groupcount", &Image6::groupCount},
        {"origincount", &Image6::originCount},
    }};

// The block statements that give records, and the entry statement of each.
struct RecordsWord {
  std::string_view word;
  std::uint16_t type;
  // Not unique: packers and os2packers share "packer", so the block an entry belongs to is judged
  // by its type and not by this word.
  std::string_view entry;
};
// Searched in three ways: by word for a block statement, by type to match an entry with its block,
// and by entry to recognise entry lines.
constexpr std::array<RecordsWord, 6> kRecordsWords = {{
    {"akas", kAkaBlock, "aka"},
    {"origins", kOriginsBlock, "origin"},
    {"packers", kDosPackersBlock, "packer"},
    {"os2packers", kOs2PackersBlock, "packer"},
    {"groups", kGroupNamesBlock, "group"},
    {"routes", kRoutesBlock, "route"},
}};

bool isEntryWord(std::string_view word) {
  return std::ranges::any_of(kRecordsWords,
                             [word](const RecordsWord& records) { return records.entry == word; });
}

// The words of a node statement that take no value.
bool nodeWord(std::string_view name, Node6& node, bool& statusGiven, int line) {
  // The position in kArcmailStatusWords is cast straight to ArcmailStatus, so the words have to
  // stand in the order of the enumerators' values.
  for (std::size_t s = 0; s < kArcmailStatusWords.size(); ++s) {
    if (name == kArcmailStatusWords[s]) {
      // The flag belongs to parseNode and lasts for one statement. Being separate from
      // node.status, it catches a second status word whatever the first one stored: "normal hold"
      // fails just as "crash hold" does.
      if (statusGiven) {
        failAtLine(line, "a node has one ARCmail status: normal, hold, crash or immediate");
      }
      statusGiven = true;
      node.status = static_cast<ArcmailStatus>(s);
      return true;
    }
  }
  for (const auto& [word, flag] :
       {std::pair<std::string_view, bool Node6::*>{"direct", &Node6::direct},
        {"nofileattach", &Node6::noFileAttach},
        {"passive", &Node6::passive}}) {
    if (name == word) {
      node.*flag = true;
      return true;
    }
  }
  return false;
}

// The fields of a node statement that take a value (a password may go
// without one).
bool nodeField(std::string_view name, std::optional<std::string_view> value, Node6& node,
               std::uint32_t& bits, int line) {
  const auto text = [&] { return unescaped(needValue(value, name, line), line); };
  const auto password = [&] {
    // Serves password and areafix alike: without a value, kHiddenPassword takes the place of the
    // text.
    return value ? unescaped(*value, line) : std::string(kHiddenPassword);
  };
  if (name == "packer") {
    node.packer = smallValue(value, name, 15, line);
  } else if (name == "aka") {
    node.aka = smallValue(value, name, 255, line);
  } else if (name == "arcdest") {
    node.arcdest = parseAddress(needValue(value, name, line), line);
  } else if (name == "flags") {
    // Only gathered here, 24 bits at most; parseNode spreads them over the node once all fields
    // are read.
    bits |= static_cast<std::uint32_t>(number(needValue(value, name, line), 0xFFFFFF, line));
  } else if (name == "password") {
    node.password = password();
  } else if (name == "areafix") {
    node.areafixPassword = password();
  } else if (name == "sysop") {
    node.sysop = text();
  } else if (name == "areas") {
    node.areas = parseNumberList(needValue(value, name, line), kConferences6, line);
  } else {
    return false;
  }
  return true;
}

Node6 parseNode(const std::vector<std::string_view>& words, int line) {
  if (words.size() < 2) {
    failAtLine(line, "node needs an address: node zone:net/node.point");
  }
  Node6 node;
  node.address = parseAddress(words[1], line);
  bool statusGiven = false;
  std::uint32_t bits = 0;
  eachField(words, 2, line, [&](std::string_view name, std::optional<std::string_view> value) {
    if (!value && nodeWord(name, node, statusGiven, line)) {
      return true;
    }
    // Without this, "direct=1" would reach nodeField and pass for an unknown name. Asking nodeWord
    // again gives the clearer message, and what it changed in the node is lost with the throw.
    if (value && nodeWord(name, node, statusGiven, line)) {
      failAtLine(line, std::string(name) + " takes no value");
    }
    return nodeField(name, value, node, bits, line);
  });
  // Last, because packer= assigns while takeFlagBits ors: with the bits applied earlier, a packer=
  // further on in the line would wipe out the packer bits that flags= gave.
  takeFlagBits(bits, node);
  return node;
}

// Fields left out keep the defaults of Area6, and false from the callback marks a name that area
// statements do not have. The bounds are not those of the other form: type stops at 15 here, and
// origin goes up to 31.
Area6 parseArea(const std::vector<std::string_view>& words, int line) {
  Area6 area;
  eachField(words, 1, line, [&](std::string_view name, std::optional<std::string_view> value) {
    const auto text = [&] { return unescaped(needValue(value, name, line), line); };
    if (name == "type") {
      area.type = smallValue(value, name, 15, line);
    } else if (name == "storage") {
      area.storage = smallValue(value, name, 15, line);
    } else if (name == "aka") {
      area.aka = smallValue(value, name, 255, line);
    } else if (name == "group") {
      area.group = smallValue(value, name, 255, line);
    } else if (name == "origin") {
      area.origin = smallValue(value, name, 31, line);
    } else if (name == "board") {
      area.board = u16(needValue(value, name, line), line);
    } else if (name == "conference") {
      area.conference = u16(needValue(value, name, line), line);
    } else if (name == "tag") {
      area.tag = text();
    } else if (name == "path") {
      area.path = text();
    } else if (name == "description") {
      area.description = text();
    } else {
      return false;
    }
    return true;
  });
  return area;
}

// Starts at word 2, as entry() reads the record number in word 1, and from a new Packer6. A second
// packer line for the same record therefore replaces the whole record, not just the fields it
// names.
Packer6 parsePacker(const std::vector<std::string_view>& words, int line) {
  Packer6 packer;
  eachField(words, 2, line, [&](std::string_view name, std::optional<std::string_view> value) {
    if (name == "tag") {
      packer.tag = unescaped(needValue(value, name, line), line);
    } else if (name == "command") {
      packer.command = unescaped(needValue(value, name, line), line);
    } else if (name == "list") {
      packer.list = unescaped(needValue(value, name, line), line);
    } else if (name == "ratio") {
      packer.ratio = number(needValue(value, name, line), UINT64_MAX, line);
    } else {
      return false;
    }
    return true;
  });
  return packer;
}

Route6 parseRoute(const std::vector<std::string_view>& words, int line) {
  // The upper limit counts the keyword, the record number and kRouteAddresses6 addresses, of which
  // the destination is the first.
  if (words.size() < 3 || words.size() > 2 + kRouteAddresses6) {
    failAtLine(line, "route takes its record, its destination and up to 15 addresses");
  }
  Route6 route;
  for (std::size_t i = 2; i < words.size(); ++i) {
    // Word 2, the destination, goes to addresses[0], word 3 to addresses[1] and so on; the limit
    // above keeps the index inside the array. Places not given keep their default.
    route.addresses[i - 2] = parseAddress(words[i], line);
  }
  return route;
}

std::uint16_t mailerOf(const std::vector<std::string_view>& words, int line) {
  if (words.size() < 2) {
    failAtLine(line, "mailer takes its words or a number: mailer frontdoor");
  }
  std::uint16_t mailer = 0;
  for (std::size_t i = 1; i < words.size(); ++i) {
    // A word not found in kMailerWords is read as a 16-bit number, and the results are or-ed, so
    // names and raw bits can be mixed on one line.
    const auto named = std::ranges::find(kMailerWords, words[i], &MailerWord::word);
    mailer |= named != kMailerWords.end() ? named->bit : u16(words[i], line);
  }
  return mailer;
}

// Whether the first statement, `words`, begins the revision-6 form.
bool beginsRevision6(const std::vector<std::string_view>& words) {
  // Looks at the first two words only; what follows them is left to begin().
  return words.size() >= 2 && words[0] == "revision" && numberIn(words[1]) == 6u;
}

// The reader's state across lines: which piece a bytes line or an entry
// fills.
class Reader6 {
 public:
  Image6 read(std::string_view text) {
    bool begun = false;
    eachStatement(text,
                  [&](const std::vector<std::string_view>& words, std::string_view line, int n) {
                    if (!begun) {
                      begin(words, n);
                      begun = true;
                    } else {
                      statement(words, line, n);
                    }
                    return true;
                  });
    if (!begun) {
      failAtLine(1, "a revision-6 description begins with \"revision 6\"");
    }
    finish();
    return std::move(image_);
  }

 private:
  enum class Piece { None, Block, Junk, NodeBytes, Node, Area, Tail };

  void begin(const std::vector<std::string_view>& words, int n) {
    if (!beginsRevision6(words)) {
      failAtLine(n, "a revision-6 description begins with \"revision 6\"");
    }
    // The 6 itself is not stored: image_.revision keeps the default of Image6 unless word= gives
    // another 16-bit value.
    eachField(words, 2, n, [&](std::string_view name, std::optional<std::string_view> value) {
      if (name != "word") {
        return false;
      }
      image_.revision = u16(needValue(value, name, n), n);
      return true;
    });
  }

  void statement(const std::vector<std::string_view>& words, std::string_view line, int n) {
    const std::string_view keyword = words[0];
    // Bytes and entry lines are handled before piece_ is cleared, because they continue the piece
    // an earlier statement began and leave it open for the next line.
    if (keyword == "bytes") {
      bytes(words, n);
      return;
    }
    if (isEntryWord(keyword)) {
      entry(words, line, n);
      return;
    }
    piece_ = Piece::None;
    // Each of the three returns false when the keyword is not its own, and the next one is tried;
    // the statement fails when all have declined. Those that open a piece set piece_ anew, while
    // header statements and cut leave it at None.
    if (!header(words, line, n) && !block(words, n) && !records(words, n)) {
      failAtLine(n, "unknown statement '" + std::string(keyword) + "'");
    }
  }

  bool header(const std::vector<std::string_view>& words, std::string_view line, int n) {
    const std::string_view keyword = words[0];
    for (const auto& [word, path] : kPaths) {
      if (keyword == word) {
        // Cut from the line itself and not put together from its split words.
        image_.*path = unescaped(restAfter(line, 1), n);
        return true;
      }
    }
    for (const auto& [word, value] : kWords16) {
      if (keyword == word) {
        image_.*value = u16(oneValue(words, n), n);
        return true;
      }
    }
    for (const auto& [word, value] : kCounts8) {
      if (keyword == word) {
        image_.*value = static_cast<std::uint8_t>(number(oneValue(words, n), 255, n));
        return true;
      }
    }
    // begin() has taken the first statement, so a revision seen here is a second one.
    if (keyword == "revision") {
      failAtLine(n, "revision is the first statement, and only that");
    } else if (keyword == "flags") {
      image_.flags = static_cast<std::uint32_t>(number(oneValue(words, n), 0xFFFFFFFF, n));
    } else if (keyword == "mailer") {
      image_.mailer = mailerOf(words, n);
    } else if (keyword == "offset") {
      image_.offset = static_cast<std::uint32_t>(number(oneValue(words, n), 0xFFFFFFFF, n));
    } else {
      return false;
    }
    return true;
  }

  // "block 0x000B 24", "akas 11" and the like, with length= at their end.
  bool block(const std::vector<std::string_view>& words, int n) {
    const std::string_view keyword = words[0];
    const auto records = std::ranges::find(kRecordsWords, keyword, &RecordsWord::word);
    if (keyword != "block" && records == kRecordsWords.end()) {
      return false;
    }
    // The number of words without length=: "block 0x000B 24" has three, "akas 11" two. One more is
    // let through only if it starts with "length=".
    const std::size_t values = keyword == "block" ? 3 : 2;
    if (words.size() < values || words.size() > values + 1 ||
        (words.size() == values + 1 && !words[values].starts_with("length="))) {
      failAtLine(n, keyword == "block" ? "block takes its type and size: block 0x000B 24"
                                       : std::string(keyword) +
                                             " takes its records: " + std::string(keyword) + " 2");
    }
    Block6 block;
    if (words.size() == values + 1) {
      // Skips the seven characters of "length=". The value is kept apart from the body's size:
      // "block 0x000B 24 length=30" has room for 24 bytes and a length of 30.
      block.length = static_cast<std::uint32_t>(number(words[values].substr(7), 0xFFFFFFFF, n));
    }
    std::uint64_t room = 0;
    if (keyword == "block") {
      block.type = u16(words[1], n);
      room = number(words[2], kMostBytes, n);
      // Comes before the reserve, so that a description over the limit fails without taking the
      // memory.
      spend(room, n);
      block.bytes.reserve(room);
    } else {
      block.type = records->type;
      block.asRecords = true;
      giveRecords(block, words[1], n);
      room = kMostBytes;
    }
    image_.blocks.push_back(std::move(block));
    // rooms_ grows in step with image_.blocks, as bytes() uses the last of both and finish() pairs
    // them by index. An empty entry marks a block given as records, which gets no padding.
    rooms_.push_back(keyword == "block" ? std::optional(room) : std::nullopt);
    piece_ = Piece::Block;
    return true;
  }

  void giveRecords(Block6& block, std::string_view word, int n) {
    const Records6 kind = recordsOf(block.type);
    const std::size_t size = recordSize(kind);
    // AKAs are bounded by kAkaEntries6, the other kinds by the number of records that kMostBytes
    // can hold, which also keeps count * size small. The bound and spend() both come before
    // anything is resized.
    const auto count = static_cast<std::size_t>(
        number(word, kind == Records6::Akas ? kAkaEntries6 : kMostBytes / size, n));
    spend(count * size, n);
    switch (kind) {
      case Records6::Akas:
        // The records exist from here on with default contents. Entry lines overwrite them by
        // index, in any order, and a record without an entry line keeps its defaults.
        block.akas.resize(count);
        break;
      case Records6::Origins:
      case Records6::Groups:
        block.texts.resize(count);
        break;
      case Records6::Packers:
        block.packers.resize(count);
        break;
      case Records6::Routes:
        block.routes.resize(count);
        break;
      case Records6::None:
        break;
    }
  }

  // An entry of the block statement right before it.
  void entry(const std::vector<std::string_view>& words, std::string_view line, int n) {
    const std::string_view keyword = words[0];
    // back() needs a block in the list, and piece_ is Block only after block() has added one.
    Block6* const block = piece_ == Piece::Block ? &image_.blocks.back() : nullptr;
    const auto records = block == nullptr || !block->asRecords
                             ? kRecordsWords.end()
                             : std::ranges::find(kRecordsWords, block->type, &RecordsWord::type);
    // A packer line after "origins 3" fails here, as the entry word of that block is origin. A
    // block given by the plain block statement takes no entries, even when its type is one in the
    // table.
    if (records == kRecordsWords.end() || records->entry != keyword) {
      failAtLine(n, std::string(keyword) + " belongs right after its block statement (" +
                        blockWordsOf(keyword) + ")");
    }
    if (words.size() < 2) {
      failAtLine(n, std::string(keyword) + " needs its record: " + std::string(keyword) + " 0");
    }
    const std::size_t count = recordCount(*block);
    // Tested before count - 1 is formed, which for 0 would wrap around to the largest size_t and
    // let any index through.
    if (count == 0) {
      failAtLine(n, "the block holds no records");
    }
    const auto i = static_cast<std::size_t>(number(words[1], count - 1, n));
    switch (recordsOf(block->type)) {
      case Records6::Akas:
        needAkaWords(words, n);
        block->akas[i] = akaOf(words, n);
        break;
      case Records6::Origins:
      case Records6::Groups:
        // Origins and group names share the texts member. The text is the line behind its first
        // two words, the keyword and the record number.
        block->texts[i] = unescaped(restAfter(line, 2), n);
        break;
      case Records6::Packers:
        block->packers[i] = parsePacker(words, n);
        break;
      case Records6::Routes:
        block->routes[i] = parseRoute(words, n);
        break;
      case Records6::None:
        break;
    }
  }

  // Gives "packers or os2packers" for packer, and just "akas" for aka.
  static std::string blockWordsOf(std::string_view entry) {
    std::string words;
    for (const RecordsWord& records : kRecordsWords) {
      if (records.entry == entry) {
        words += (words.empty() ? "" : " or ") + std::string(records.word);
      }
    }
    return words;
  }

  bool records(const std::vector<std::string_view>& words, int n) {
    const std::string_view keyword = words[0];
    if (keyword == "junk") {
      // Not passed to spend(), unlike the size of nodebytes: finish() does not fill junk up to its
      // size with zeros.
      image_.junkSize = static_cast<std::uint32_t>(number(oneValue(words, n), kMostBytes, n));
      piece_ = Piece::Junk;
    } else if (keyword == "nodebytes") {
      // The size stays in the reader, because finish() needs it for the padding and the image
      // takes only the bytes.
      if (nodeBytesSize_) {
        failAtLine(n, "a second nodebytes statement");
      }
      nodeBytesSize_ = number(oneValue(words, n), kMostBytes, n);
      spend(*nodeBytesSize_, n);
      piece_ = Piece::NodeBytes;
    } else if (keyword == "node") {
      // Bytes lines that follow add to the rest of the node just appended, until another statement
      // changes piece_.
      image_.nodes.push_back(parseNode(words, n));
      piece_ = Piece::Node;
    } else if (keyword == "area") {
      image_.areas.push_back(parseArea(words, n));
      piece_ = Piece::Area;
    } else if (keyword == "tail") {
      if (image_.tailSize) {
        failAtLine(n, "a second tail statement");
      }
      image_.tailSize = static_cast<std::uint32_t>(number(oneValue(words, n), 0xFFFFFFFF, n));
      piece_ = Piece::Tail;
    } else if (keyword == "cut") {
      image_.cut = static_cast<std::uint32_t>(number(oneValue(words, n), 0xFFFFFFFF, n));
    } else {
      return false;
    }
    return true;
  }

  void bytes(const std::vector<std::string_view>& words, int n) {
    switch (piece_) {
      case Piece::Block:
        // A raw block is held to the size in its statement; a block of records has no such size
        // and gets kMostBytes as its bound.
        parseBytes(words, image_.blocks.back().bytes, rooms_.back().value_or(kMostBytes), spent_,
                   n);
        break;
      case Piece::Junk:
        // piece_ is Junk only after junkSize was set, and nothing empties it before finish(), so
        // the optional can be read directly. The same holds for nodeBytesSize_ and tailSize below.
        parseBytes(words, image_.junkBytes, *image_.junkSize, spent_, n);
        break;
      case Piece::NodeBytes:
        parseBytes(words, image_.nodeBytes, *nodeBytesSize_, spent_, n);
        break;
      case Piece::Node:
        parseBytes(words, image_.nodes.back().rest, kMostBytes, spent_, n);
        break;
      case Piece::Area:
        parseBytes(words, image_.areas.back().rest, kMostBytes, spent_, n);
        break;
      case Piece::Tail:
        parseBytes(words, image_.tail, *image_.tailSize, spent_, n);
        break;
      case Piece::None:
        failAtLine(n,
                   "bytes belong right after a block, junk, nodebytes, node, area or tail "
                   "statement");
    }
  }

  void spend(std::uint64_t count, int n) {
    // The total runs over the whole description, so many small blocks reach the limit just as one
    // large block does.
    spent_ += count;
    if (spent_ > kMostBytes) {
      failAtLine(n, "more than " + std::to_string(kMostBytes) + " bytes of blocks and records");
    }
  }

  // A block's body and the node bytes are zero behind the bytes given. A
  // junk or tail size that the bytes give on their own is left to them.
  void finish() {
    for (std::size_t b = 0; b < image_.blocks.size(); ++b) {
      // "block 0x000B 24" with 20 bytes given gets 4 zeros here. Blocks of records have no room
      // noted and are left alone.
      if (rooms_[b]) {
        image_.blocks[b].bytes.resize(static_cast<std::size_t>(*rooms_[b]), 0);
      }
    }
    image_.nodeBytes.resize(static_cast<std::size_t>(nodeBytesSize_.value_or(0)), 0);
    // The size is taken out first, so that extensionSize measures the image without it, and goes
    // back only if the two differ. This has to follow the padding above, since the image is
    // measured as it stands.
    if (const auto junkSize = std::exchange(image_.junkSize, std::nullopt);
        junkSize && extensionSize(image_) != *junkSize) {
      image_.junkSize = junkSize;
    }
    // "tail 4" followed by four bytes loses its size, while with three bytes the 4 stays. An empty
    // tailSize equals no size, so without a tail statement nothing happens.
    if (image_.tailSize == image_.tail.size()) {
      image_.tailSize.reset();
    }
  }

  Image6 image_;
  Piece piece_ = Piece::None;
  std::vector<std::optional<std::uint64_t>> rooms_;  // each raw block's size
  // Having a value also marks that a nodebytes statement was seen, even one of size 0.
  std::optional<std::uint64_t> nodeBytesSize_;
  std::uint64_t spent_ = 0;
};

}  // namespace

// Adds the raw flag bits to what the node's own words have set; a bit that is 0 clears nothing.
// For 0x020400, bit 10 sets direct and bit 17 adds 1 to the packer's bits.
void takeFlagBits(std::uint32_t bits, Node6& node) {
  node.passive = node.passive || (bits & 0x000001) != 0;
  // Bits 8 and 9 are the status. They are or-ed with the one already there, so a status of value 1
  // and the bits 0x000200 give 3.
  node.status = static_cast<ArcmailStatus>(static_cast<unsigned>(node.status) | ((bits >> 8) & 3));
  node.direct = node.direct || (bits & 0x000400) != 0;
  node.noFileAttach = node.noFileAttach || (bits & 0x000800) != 0;
  node.packer = static_cast<std::uint8_t>(node.packer | ((bits >> 17) & 0xF));
  // Assigned, not or-ed, so earlier contents are replaced. It keeps just the bits outside
  // kNamedNodeFlags6.
  node.otherFlags = bits & ~kNamedNodeFlags6;
}

Image6 readDescription6(std::string_view text) {
  return Reader6().read(text);
}

// Decides by the first statement alone, then has the chosen reader take the text again from its
// start. A text without statements leaves revision6 false and goes to readDescription.
std::variant<Image, Image6> readAnyDescription(std::string_view text) {
  bool revision6 = false;
  eachStatement(text,
                [&revision6](const std::vector<std::string_view>& words, std::string_view, int) {
                  revision6 = beginsRevision6(words);
                  // Ends the walk after one statement, so later lines cannot change the choice.
                  return false;
                });
  if (revision6) {
    return readDescription6(text);
  }
  return readDescription(text);
}

}  // namespace tolvane::description
