// AKA tables of every length FastEcho writes: one 42-byte record per
// configured AKA, 0 to 16 of them. Entries the table does not hold read as
// empty; an exported area on one of them is refused.

#include <gtest/gtest.h>

#include "messages.h"
#include "rows.h"
#include "sandbox.h"

namespace {

using fixture::Bytes;
using fixture::Image;
namespace line = support::line;

// Entry i: zone 1 + i, net 100 + i, node i, domain net<i>.org.
std::array<fixture::Aka, 16> sixteenAkas() {
  std::array<fixture::Aka, 16> akas{};
  for (std::uint16_t i = 0; i < akas.size(); ++i) {
    akas[i] = {.zone = static_cast<std::uint16_t>(1 + i),
               .net = static_cast<std::uint16_t>(100 + i),
               .node = i,
               .point = 0,
               .domain = "net" + std::to_string(i) + ".org"};
  }
  return akas;
}

// The base system whose type-7 block holds the first `body` bytes of a
// sixteen-record table (a 17th record for bodies past 672), followed by a
// block of another type, so that even an empty table's head ends before the
// end of the extension data; an outbound directory for the per-domain lines.
Image withAkaBody(std::size_t body, std::uint8_t akaIndex) {
  Image image = support::baseImage();
  image.akaBlock = false;
  Bytes table = fixture::akaTable(sixteenAkas(), 16);
  table.resize(body, 0x11);
  image.blocksAfter = {{7, table, std::nullopt}, {3, Bytes(4, 0), std::nullopt}};
  image.outboundPath = "C:\\OUT";
  image.areas = {{.tag = "AREA", .akaIndex = akaIndex, .path = "P", .orderText = ""}};
  return image;
}

std::string address(std::size_t i, bool five) {
  std::string text =
      std::to_string(1 + i) + ":" + std::to_string(100 + i) + "/" + std::to_string(i) + ".0";
  return five ? text + "@net" + std::to_string(i) : text;
}

// SQUISH.CFG of withAkaBody() when the table holds `held` entries and the
// area is on entry `akaIndex`.
std::string expected(std::size_t held, std::size_t akaIndex, bool five) {
  std::string text;
  for (std::size_t i = 0; i < held; ++i) {
    text += line::address(address(i, five));
  }
  text += line::compress() + line::netFile("") + line::origin("") + line::outBound("C:\\OUT");
  for (std::size_t i = 1; five && i < held; ++i) {
    text += line::outbound("C:\\net" + std::to_string(i), static_cast<unsigned>(1 + i));
  }
  const std::string netmail = held > 0 ? address(0, five) : (five ? "0:0/0.0@" : "0:0/0.0");
  text += line::netmail(netmail);
  text += line::echoArea("AREA", "P", 2, address(akaIndex, five));
  return text;
}

struct TableCase : support::Row {
  std::size_t body;
  std::size_t held;
};

class AkaTable : public testing::TestWithParam<TableCase> {};

TEST_P(AkaTable, HoldsItsWholeRecordsUpToSixteen) {
  const TableCase& c = GetParam();
  // An exported area on the last entry held converts, in both modes.
  if (c.held > 0) {
    for (const bool five : {false, true}) {
      support::Sandbox box;
      box.input(withAkaBody(c.body, static_cast<std::uint8_t>(c.held - 1)));
      const support::Outcome outcome = box.run({"tolvane", five ? "-5d" : "-4d"});
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(box.squish(), expected(c.held, c.held - 1, five)) << (five ? "-5d" : "-4d");
    }
  }
  // One on the first entry not held is refused, and nothing is written.
  if (c.held < 16) {
    support::Sandbox box;
    box.input(withAkaBody(c.body, static_cast<std::uint8_t>(c.held)));
    const support::Outcome outcome = box.run({"FE2SQ", "-5d"});
    EXPECT_EQ(outcome.err,
              support::refusal(
                  "FE2SQ", support::areaOnAka(1, "AREA", static_cast<unsigned>(c.held), c.held)));
    EXPECT_EQ(outcome.status, 3);
    EXPECT_FALSE(box.squish().has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Loading, AkaTable,
    testing::Values(TableCase{{"Body0"}, 0, 0}, TableCase{{"Body42"}, 42, 1},
                    TableCase{{"Body126"}, 126, 3}, TableCase{{"Body420"}, 420, 10},
                    TableCase{{"Body461"}, 461, 10}, TableCase{{"Body462"}, 462, 11},
                    TableCase{{"Body504"}, 504, 12}, TableCase{{"Body672"}, 672, 16},
                    TableCase{{"Body714"}, 714, 16}),
    support::RowName());

// The head's length decides, not the bytes behind it: a table whose length
// reaches past the end of the extension data is refused as a cut file, even
// with more than eleven records there.
TEST(AkaTable, LengthPastTheExtensionDataIsRefused) {
  Image image = support::baseImage();
  image.akaBlock = false;
  image.blocksAfter = {{7, fixture::akaTable(sixteenAkas(), 12), 600}};
  support::Sandbox box;
  box.input(image);
  const support::Outcome outcome = box.run({"tolvane", "-4d"});
  EXPECT_EQ(outcome.err, support::refusal("tolvane", support::cutAkaTable(504, 600)));
  EXPECT_EQ(outcome.status, 3);
  EXPECT_FALSE(box.squish().has_value());
}

}  // namespace
