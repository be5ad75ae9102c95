#include <algorithm>

#include "description/description.h"
#include "description/escapes.h"
#include "description/printing.h"
#include "fastecho/address.h"
#include "fastecho/packet_password.h"

namespace tolvane::description {
namespace {

std::string address(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                    std::uint16_t point) {
  return addressText({zone, net, node, point});
}

// The length the block states wins over the size of its body, and both the printed statement and
// the size sums use it.
std::uint16_t headLength(const ExtensionBlock& block) {
  return block.length.value_or(static_cast<std::uint16_t>(block.body.size()));
}

// The extension data as the blocks lay it out, before junkSize.
std::uint64_t blocksSize(const Image& image) {
  // Each block counts 6 bytes of head plus its stated length, not its actual body size. One block
  // of length 10 and an AKA table of length 462 give 16 + 468 = 484. The sum is 64-bit so that
  // many 16-bit lengths cannot overflow it.
  std::uint64_t size = 0;
  for (const auto* blocks : {&image.blocksBefore, &image.blocksAfter}) {
    for (const ExtensionBlock& block : *blocks) {
      size += 6 + std::uint64_t{headLength(block)};
    }
  }
  return size + (image.akaBlock ? 6 + std::uint64_t{image.akaLength} : 0);
}

void printBlock(Printer& out, const ExtensionBlock& block) {
  out.line("block " + std::to_string(block.type) + " " + std::to_string(headLength(block)));
  Bytes body = block.body;
  // Bytes past the stated length are not printed. Trailing zeros can be dropped as well, because
  // the length in the statement above still tells how long the block is.
  body.resize(std::min<std::size_t>(body.size(), headLength(block)));
  out.bytes(withoutTrailingZeros(std::move(body)));
}

void printNode(Printer& out, const Node& node) {
  std::string statement = "node " + address(node.zone, node.net, node.node, node.point);
  for (const auto& [bit, word] : {std::pair{kDirectFlag, " direct"},
                                  {kCrashFlag, " crash"},
                                  {kHoldFlag, " hold"},
                                  {kPassiveFlag, " passive"}}) {
    if ((node.flags & bit) != 0) {
      statement += word;
    }
  }
  if (const unsigned packer = node.flags >> kPackerShift; packer != 0) {
    statement += " packer=" + std::to_string(packer);
  }
  if (!node.arcdest.allZero()) {
    statement += " arcdest=" + tolvane::addressText(node.arcdest);
  }
  // The bits already expressed by words or by packer= are masked out, so that flags= carries just
  // the remainder and no bit is stated twice.
  constexpr std::uint16_t kNamed =
      kDirectFlag | kCrashFlag | kHoldFlag | kPassiveFlag | (0xF << kPackerShift);
  if ((node.flags & ~kNamed) != 0) {
    statement += " flags=" + hex(node.flags & ~kNamed, 4);
  }
  statement += passwordField("password", node.password);
  if (!node.areas.empty()) {
    statement += " areas=" + numberList(node.areas);
  }
  out.line(statement);
}

// Entry k of the packer table: the fields that hold something and that the
// noarc text does not reach.
void printPacker(Printer& out, const Image& image, std::size_t k) {
  std::string statement;
  for (const PackerField& field : kPackerFields) {
    const std::string& text = image.packers[k].*field.text;
    // A field that the noarc text reaches is left out, since those bytes are already covered by
    // the noarc statement. If no field remains, the entry gets no line.
    if (!text.empty() && !noArcReaches(image, packerFieldInNoArc(k, field))) {
      statement += ' ';
      statement += field.word;
      statement += '=';
      statement += escaped(text, Spaces::InWord);
    }
  }
  if (!statement.empty()) {
    out.line("packer " + std::to_string(k) + statement);
  }
}

void printArea(Printer& out, const Area& area) {
  // These fields are printed even when zero or empty; areaChoices adds the ones that are left out
  // at zero.
  std::string statement =
      "area type=" + std::to_string(area.type) + " storage=" + std::to_string(area.storage) +
      " aka=" + std::to_string(area.akaIndex) + " key=" + std::to_string(area.orderKey) +
      " tag=" + escaped(area.tag, Spaces::InWord) + " path=" + escaped(area.path, Spaces::InWord) +
      " text=" + escaped(area.orderText, Spaces::InWord);
  statement += areaChoices(area.origin, area.board, area.conference);
  out.line(statement);
}

void printTail(Printer& out, const Image& image) {
  const std::size_t size = image.tailSize.value_or(static_cast<std::uint32_t>(image.tail.size()));
  if (size == 0) {
    return;
  }
  out.tail(image.tail, size);
}
}  // namespace

// Classifies a password without giving it away. The result is empty when nothing is held,
// kHiddenPassword when the password fits normally, and otherwise a constant naming the way it does
// not fit. passwordField relies on the empty result to leave the field out.
std::string_view passwordStandIn(std::string_view password) {
  // The password ends at its first NUL or after nine characters. Without a NUL, find gives npos
  // and the minimum becomes 9; "ab", NUL, "cd" holds just "ab".
  const std::string_view held = password.substr(0, std::min(password.find('\0'), std::size_t{9}));
  if (held.empty()) {
    return {};
  }
  const tolvane::PasswordFit fit = tolvane::passwordFit(held);
  if (fit.writable()) {
    return kHiddenPassword;
  }
  // Reached when the password is not writable. No split byte means a full field; a split byte is
  // told apart by whether the field is also filled.
  return !fit.splitByte ? kFullPassword : !fit.fillsField ? kSplitPassword : kFullSplitPassword;
}

std::string printDescription(const Image& image, const Notes& notes) {
  std::string text;
  Printer out(text);

  out.line("revision " + std::to_string(image.revision));
  out.line("flags " + hex(image.flags, 0));
  out.text("netmail", image.netmailPath);
  out.text("netfile", image.netFilePath);
  out.text("outbound", image.outboundPath);
  out.text("origin", image.originText);
  // Starts at 1, so entry 0 of originLines is not printed by this loop.
  for (std::size_t k = 1; k < kOriginLines; ++k) {
    if (!image.originLines[k].empty()) {
      out.text("originline " + std::to_string(k), image.originLines[k]);
    }
  }
  out.text("noarc", image.noArcPath);
  for (std::size_t k = 0; k < kPackers; ++k) {
    printPacker(out, image, k);
  }
  if (image.akaCount) {
    out.line("akacount " + std::to_string(*image.akaCount));
  }
  // The size in effect is the given one or the sum of the blocks. An offset equal to it is
  // redundant and stays out of the text.
  const std::uint64_t junkSize = image.junkSize.value_or(blocksSize(image));
  if (image.offset && *image.offset != junkSize) {
    out.line("offset " + std::to_string(*image.offset));
  }
  // The derived count includes both the plain number of nodes and the nodes described one by one.
  if (image.nodeCnt && *image.nodeCnt != image.nodes + image.nodeRecords.size()) {
    out.line("nodecount " + std::to_string(*image.nodeCnt));
  }
  if (image.areaCnt && *image.areaCnt != image.areas.size()) {
    out.line("areacount " + std::to_string(*image.areaCnt));
  }
  out.notes(notes.header);

  out.blank();
  for (const ExtensionBlock& block : image.blocksBefore) {
    printBlock(out, block);
  }
  // A length of whole records is printed as a record count, so eleven records give "akas 11";
  // other lengths are given in bytes. An empty table that is present prints "akas 0", which is
  // distinct from "akas none".
  if (image.akaBlock && image.akaLength % kAkaRecordSize == 0) {
    out.line("akas " + std::to_string(image.akaLength / kAkaRecordSize));
  } else if (image.akaBlock) {
    out.line("akas length=" + std::to_string(image.akaLength));
  } else {
    out.line("akas none");
  }
  // Entries are printed even when there is no AKA table. Empty ones are skipped, and the index in
  // each statement keeps the position of the rest.
  for (std::size_t i = 0; i < kAkaEntries; ++i) {
    if (image.akas[i] != Aka{}) {
      out.line(akaStatement(i, image.akas[i]));
    }
  }
  if (image.akaBlock) {
    Bytes under = image.akaBytes;
    under.resize(std::min<std::size_t>(under.size(), image.akaLength));
    out.bytes(withoutTrailingZeros(std::move(under)));
  }
  for (const ExtensionBlock& block : image.blocksAfter) {
    printBlock(out, block);
  }
  if (junkSize != blocksSize(image)) {
    out.line("junk " + std::to_string(junkSize));
  }
  out.notes(notes.junk);

  out.blank();
  // With node records present, a zero count is left out; with neither, "nodes 0" is still printed.
  if (image.nodes != 0 || image.nodeRecords.empty()) {
    out.line("nodes " + std::to_string(image.nodes));
  }
  for (std::size_t i = 0; i < image.nodeRecords.size(); ++i) {
    printNode(out, image.nodeRecords[i]);
    // There may be fewer note lists than records, so the index is checked first.
    if (i < notes.nodes.size()) {
      out.notes(notes.nodes[i]);
    }
  }

  for (std::size_t i = 0; i < image.areas.size(); ++i) {
    if (i == 0) {
      out.blank();
    }
    printArea(out, image.areas[i]);
    if (i < notes.areas.size()) {
      out.notes(notes.areas[i]);
    }
  }

  // The blank line is written when a tail, a cut or closing notes follow, so the text does not end
  // in an empty line without need.
  if (image.tailSize.value_or(static_cast<std::uint32_t>(image.tail.size())) != 0 || image.cut ||
      !notes.closing.empty()) {
    out.blank();
  }
  printTail(out, image);
  if (image.cut) {
    out.line("cut " + std::to_string(*image.cut));
  }
  out.notes(notes.closing);
  return text;
}

}  // namespace tolvane::description
