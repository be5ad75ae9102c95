// The revision-6 form of the description language, printed.

#include "description/description.h"
#include "description/escapes.h"
#include "description/printing.h"

namespace tolvane::description {
namespace {

// The length is added just when the block states one; a block without it leaves the length to be
// derived from its body.
std::string counted(std::string_view keyword, std::size_t records, const Block6& block) {
  std::string statement(keyword);
  statement += ' ';
  statement += std::to_string(records);
  if (block.length) {
    statement += " length=" + std::to_string(*block.length);
  }
  return statement;
}

std::string mailerWords(std::uint16_t mailer) {
  std::string words;
  for (const MailerWord& named : kMailerWords) {
    if ((mailer & named.bit) != 0) {
      words += ' ';
      words += named.word;
      // Each bit that got a word is cleared, so what is left at the end is the unnamed bits,
      // printed as one hex number.
      mailer = static_cast<std::uint16_t>(mailer & ~named.bit);
    }
  }
  if (mailer != 0) {
    words += ' ' + hex(mailer, 4);
  }
  return words;
}

void printCounts(Printer& out, const Image6& image) {
  // Prints a value whenever it is set, even if it equals what would be derived. This differs from
  // the revision-5 printer, which compares first.
  const auto given = [&out](std::string_view keyword, const auto& value) {
    if (value) {
      out.line(std::string(keyword) + " " + std::to_string(*value));
    }
  };
  given("akacount", image.akaCount);
  given("routecount", image.routeCount);
  given("packercount", image.packerCount);
  given("unpackercount", image.unpackerCount);
  given("groupcount", image.groupCount);
  given("origincount", image.originCount);
  given("maxareas", image.maxAreas);
  given("noderecsize", image.nodeRecSize);
  given("arearecsize", image.areaRecSize);
  given("maxnodes", image.maxNodes);
  given("grpdefrecsize", image.grpDefRecSize);
  given("offset", image.offset);
  given("nodecount", image.nodeCnt);
  given("areacount", image.areaCnt);
}

void printHeader(Printer& out, const Image6& image) {
  // The form is "revision 6" whatever the header word holds; a different word is added as word=,
  // so a stored 7 prints "revision 6 word=7".
  out.line(image.revision == 6 ? "revision 6"
                               : "revision 6 word=" + std::to_string(image.revision));
  if (image.flags != 0) {
    out.line("flags " + hex(image.flags, 0));
  }
  out.text("netmail", image.netmailPath);
  out.text("inbound", image.inboundPath);
  out.text("outbound", image.outboundPath);
  out.text("log", image.logPath);
  out.text("unprotected", image.unprotectedPath);
  out.text("noarc", image.noArcPath);
  if (image.mailer != 0) {
    out.line("mailer" + mailerWords(image.mailer));
  }
  printCounts(out, image);
}

std::string routeText(const Route6& route) {
  std::size_t used = route.addresses.size();
  // Trailing zero addresses are dropped, but the first address stays even when zero, so the route
  // has at least one. Zeros between other addresses stay too, because position counts: A, zero, B,
  // zero prints three addresses.
  while (used > 1 && route.addresses[used - 1].allZero()) {
    --used;
  }
  std::string text;
  for (std::size_t i = 0; i < used; ++i) {
    text += ' ' + tolvane::addressText(route.addresses[i]);
  }
  return text;
}

std::string packerFields(const Packer6& packer) {
  std::string fields;
  // The pairs hold references to the packer's strings, so no text is copied and the packer must
  // outlive the loop.
  for (const auto& [word, text] :
       {std::pair<std::string_view, const std::string&>{"tag", packer.tag},
        {"command", packer.command},
        {"list", packer.list}}) {
    if (!text.empty()) {
      fields += ' ';
      fields += word;
      fields += '=';
      fields += escaped(text, Spaces::InWord);
    }
  }
  if (packer.ratio != 0) {
    // Ratios up to 65535 are decimal and larger ones hex without padding: 65536 prints as 0x10000.
    fields +=
        " ratio=" + (packer.ratio <= 0xFFFF ? std::to_string(packer.ratio) : hex(packer.ratio, 0));
  }
  return fields;
}

void printAkas(Printer& out, const std::vector<Aka>& akas) {
  for (std::size_t i = 0; i < akas.size(); ++i) {
    if (akas[i] != Aka{}) {
      out.line(akaStatement(i, akas[i]));
    }
  }
}

// Statements "word i ..." for each entry that is not empty.
template <typename Entry, typename Fields>
void printNumbered(Printer& out, std::string_view word, const std::vector<Entry>& entries,
                   Fields fields) {
  // The index is part of the statement, so skipping empty entries loses no positions. `fields`
  // must return text that starts with its own space, since none is put after the number.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] != Entry{}) {
      out.line(std::string(word) + " " + std::to_string(i) + fields(entries[i]));
    }
  }
}

// The entries of a block described by its records that are not empty.
void printEntries(Printer& out, const Block6& block) {
  // Here the text runs to the end of the line, so it is escaped with Spaces::AtEnds, as
  // Printer::text does, while the word=value fields use Spaces::InWord.
  const auto text = [](const std::string& text) {
    std::string out(1, ' ');
    out += escaped(text, Spaces::AtEnds);
    return out;
  };
  switch (recordsOf(block.type)) {
    case Records6::Akas:
      printAkas(out, block.akas);
      break;
    case Records6::Origins:
      printNumbered(out, "origin", block.texts, text);
      break;
    case Records6::Groups:
      printNumbered(out, "group", block.texts, text);
      break;
    case Records6::Packers:
      printNumbered(out, "packer", block.packers, packerFields);
      break;
    case Records6::Routes:
      printNumbered(out, "route", block.routes, routeText);
      break;
    case Records6::None:
      break;
  }
}

// Packer blocks come in two types with the same record layout, so the block type picks the
// keyword. The empty result for Records6::None does not reach the text, because printBlock tests
// for that case first.
std::string_view recordsKeyword(const Block6& block) {
  switch (recordsOf(block.type)) {
    case Records6::Akas:
      return "akas";
    case Records6::Origins:
      return "origins";
    case Records6::Packers:
      return block.type == kDosPackersBlock ? "packers" : "os2packers";
    case Records6::Groups:
      return "groups";
    case Records6::Routes:
      return "routes";
    case Records6::None:
      break;
  }
  return "";
}

void printBlock(Printer& out, const Block6& block) {
  // A block marked asRecords whose type has no record form falls through to the raw form below.
  if (block.asRecords && recordsOf(block.type) != Records6::None) {
    out.line(counted(recordsKeyword(block), recordCount(block), block));
    printEntries(out, block);
    // These are the bytes after the records. They keep their trailing zeros, because the statement
    // counts records and not these bytes.
    out.bytes(block.bytes);
    return;
  }
  out.line(counted("block " + hex(block.type, 4), block.bytes.size(), block));
  // The statement gives the number of raw bytes, so zeros at the end can be left out without
  // losing the size.
  out.bytes(withoutTrailingZeros(block.bytes));
}

void printExtension(Printer& out, const Image6& image) {
  for (const Block6& block : image.blocks) {
    printBlock(out, block);
  }
  // Needed when the extension area is not just its blocks: it has a size of its own or loose bytes
  // after them. The number is the size of the whole area, not of the loose bytes.
  if (image.junkSize || !image.junkBytes.empty()) {
    out.line("junk " + std::to_string(extensionSize(image)));
    out.bytes(withoutTrailingZeros(image.junkBytes));
  }
}

std::string nodeFlags(const Node6& node) {
  std::string words;
  if (node.status != ArcmailStatus::Normal) {
    words += ' ';
    // The mask keeps the index between 0 and 3 whatever value the status holds.
    words += kArcmailStatusWords[static_cast<std::size_t>(node.status) & 3];
  }
  for (const auto& [set, word] : {std::pair{node.direct, " direct"},
                                  {node.noFileAttach, " nofileattach"},
                                  {node.passive, " passive"}}) {
    if (set) {
      words += word;
    }
  }
  if (node.packer != 0) {
    words += " packer=" + std::to_string(node.packer);
  }
  if (node.aka != 0) {
    words += " aka=" + std::to_string(node.aka);
  }
  return words;
}

void printNode(Printer& out, const Node6& node) {
  std::string statement = "node " + tolvane::addressText(node.address) + nodeFlags(node);
  if (!node.arcdest.allZero()) {
    statement += " arcdest=" + tolvane::addressText(node.arcdest);
  }
  if (node.otherFlags != 0) {
    // Six digits match the 24 bits that the layout spreads over three bytes of the node record.
    statement += " flags=" + hex(node.otherFlags, 6);
  }
  statement += passwordField("password", node.password);
  statement += passwordField("areafix", node.areafixPassword);
  if (!node.sysop.empty()) {
    statement += " sysop=" + escaped(node.sysop, Spaces::InWord);
  }
  if (!node.areas.empty()) {
    statement += " areas=" + numberList(node.areas);
  }
  out.line(statement);
  // `rest` has no size in the statement, so it is printed whole, trailing zeros included. Dropping
  // them would change the record; the same holds for areas.
  out.bytes(node.rest);
}

void printArea(Printer& out, const Area6& area) {
  std::string statement =
      "area type=" + std::to_string(area.type) + " storage=" + std::to_string(area.storage) +
      " aka=" + std::to_string(area.aka) + " group=" + std::to_string(area.group) +
      " tag=" + escaped(area.tag, Spaces::InWord) + " path=" + escaped(area.path, Spaces::InWord) +
      " description=" + escaped(area.description, Spaces::InWord);
  statement += areaChoices(area.origin, area.board, area.conference);
  out.line(statement);
  out.bytes(area.rest);
}

template <typename Record, typename Print>
void printRecords(Printer& out, const std::vector<Record>& records,
                  const std::vector<std::vector<std::string>>& notes, Print print) {
  // Notes belong to records by index and come right after the record's own lines. A shorter note
  // list leaves the later records without any.
  for (std::size_t i = 0; i < records.size(); ++i) {
    print(out, records[i]);
    if (i < notes.size()) {
      out.notes(notes[i]);
    }
  }
}

// The trailing bytes: what the filler gives on its own is left to it.
void printTail(Printer& out, const Image6& image) {
  // A tail size that is set gets a statement even when it is 0. With no size and no bytes there is
  // nothing to say.
  if (!image.tailSize && image.tail.empty()) {
    return;
  }
  out.tail(image.tail, image.tailSize.value_or(static_cast<std::uint32_t>(image.tail.size())));
}

}  // namespace

std::string printDescription(const Image6& image, const Notes& notes) {
  std::string text;
  Printer out(text);
  printHeader(out, image);
  out.notes(notes.header);

  // section() adds a blank line just when the text does not already end in one, so an empty part
  // leaves no double gap and can be printed without a test.
  out.section();
  printExtension(out, image);
  out.notes(notes.junk);

  out.section();
  // These raw bytes lie before the node records in the layout, so they are printed before them.
  // The stated size covers the zeros dropped from the end.
  if (!image.nodeBytes.empty()) {
    out.line("nodebytes " + std::to_string(image.nodeBytes.size()));
    out.bytes(withoutTrailingZeros(image.nodeBytes));
  }
  printRecords(out, image.nodes, notes.nodes, printNode);
  out.section();
  printRecords(out, image.areas, notes.areas, printArea);

  out.section();
  printTail(out, image);
  if (image.cut) {
    out.line("cut " + std::to_string(*image.cut));
  }
  out.notes(notes.closing);
  // When the last parts are empty, section() has left a blank line at the end. This removes
  // newlines until one remains, which closes the last statement.
  while (text.ends_with("\n\n")) {
    text.pop_back();
  }
  return text;
}

}  // namespace tolvane::description
