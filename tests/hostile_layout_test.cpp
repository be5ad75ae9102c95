// FASTECHO.CFG laid out to mislead the loader: cut at every piece boundary
// and one byte either side, counts and offsets at their limits, block heads
// whose lengths point anywhere, several AKA tables. Each case is judged by
// the bytes the program leaves: the error stream, the status, SQUISH.CFG.

#include <gtest/gtest.h>

#include <functional>

#include "fastecho/checks.h"
#include "messages.h"
#include "rows.h"
#include "sandbox.h"

namespace {

namespace checks = tolvane::checks;
using fixture::Bytes;
using fixture::ExtensionBlock;
using fixture::Image;
using support::baseImage;
using support::baseSquish;
using support::kBaseFiveD;
using support::Sandbox;

struct HostileCase : support::Row {
  std::function<Bytes()> bytes;
  std::string err;
  int status;
  std::string squish;  // when converted
};

// A second AKA table, told apart by its address.
std::array<fixture::Aka, 16> otherAkas() {
  std::array<fixture::Aka, 16> akas{};
  akas[0] = {.zone = 3, .net = 633, .node = 2, .point = 0, .domain = "z3"};
  return akas;
}

Bytes withImage(const std::function<void(Image&)>& change) {
  Image image = baseImage();
  change(image);
  return image.bytes();
}

ExtensionBlock block(std::uint16_t type, Bytes body, std::optional<std::uint16_t> length = {}) {
  return ExtensionBlock{type, std::move(body), length};
}

// The five-part text of AKA 0 of otherAkas().
const std::string kZ3 = "3:633/2.0@z3";

HostileCase stops(std::string name, std::function<Bytes()> bytes, int line) {
  return {std::move(name), std::move(bytes), support::assertionStop(line), 3, ""};
}

HostileCase refuses(std::string name, std::function<Bytes()> bytes, const std::string& what) {
  return {std::move(name), std::move(bytes), support::refusal("tolvane", what), 3, ""};
}

HostileCase converts(std::string name, std::function<Bytes()> bytes, std::string squish) {
  return {std::move(name), std::move(bytes), "", 0, std::move(squish)};
}

std::vector<HostileCase> hostileCases() {
  std::vector<HostileCase> cases;

  // Every piece boundary of the base image, and one byte either side.
  const std::size_t header = fixture::kHeaderSize;
  const std::size_t junk = header + fixture::kBlockHeadSize + fixture::kAkaTableSize;
  const std::size_t nodes = junk + fixture::kNodeSize;
  const std::size_t areas = nodes + fixture::kAreaSize;
  const struct {
    std::size_t keep;
    int line;  // 0: converts
  } cuts[] = {{0, checks::kHeaderRead.line},
              {header - 1, checks::kHeaderRead.line},
              {header, checks::kJunkRead.line},
              {header + 1, checks::kJunkRead.line},
              {junk - 1, checks::kJunkRead.line},
              {junk, checks::kNodesRead.line},
              {junk + 1, checks::kNodesRead.line},
              {nodes - 1, checks::kNodesRead.line},
              {nodes, checks::kAreasRead.line},
              {nodes + 1, checks::kAreasRead.line},
              {areas - 1, checks::kAreasRead.line},
              {areas, 0},
              {areas + 1, 0},
              {areas + 2, 0}};
  for (const auto& cut : cuts) {
    auto bytes = [keep = cut.keep] {
      Bytes b = baseImage().bytes();
      b.resize(keep);
      return b;
    };
    const std::string name = "CutAt" + std::to_string(cut.keep);
    cases.push_back(cut.line == 0 ? converts(name, bytes, baseSquish(kBaseFiveD))
                                  : stops(name, bytes, cut.line));
  }

  // Counts at their limits and one past.
  cases.push_back(converts(
      "NodeCnt214", [] { return withImage([](Image& i) { i.nodes = 214; }); },
      baseSquish(kBaseFiveD)));
  cases.push_back(stops(
      "NodeCnt215", [] { return withImage([](Image& i) { i.nodes = 215; }); },
      checks::kNodesGranted.line));
  cases.push_back(converts(
      "AreaCnt399", [] { return withImage([](Image& i) { i.areas.assign(399, i.areas[0]); }); },
      baseSquish(kBaseFiveD, 399)));
  cases.push_back(stops(
      "AreaCnt400", [] { return withImage([](Image& i) { i.areas.assign(400, i.areas[0]); }); },
      checks::kAreasGranted.line));

  // An offset of 1 to 6 leaves no whole head inside junk; 7 holds the head of
  // the AKA block and one byte of its table. The file itself is whole.
  for (std::uint32_t offset = 1; offset <= 7; ++offset) {
    auto bytes = [offset] { return withImage([offset](Image& i) { i.offset = offset; }); };
    const std::string name = "Offset" + std::to_string(offset);
    cases.push_back(offset < 7 ? stops(name, bytes, checks::kAkasFound.line)
                               : refuses(name, bytes, support::cutAkaTable(1, 462)));
  }

  // Junk filled up to the largest block, and offsets past it.
  auto fullJunk = [](std::optional<std::uint32_t> offset) {
    return withImage([offset](Image& i) {
      i.blocksAfter = {
          block(0, Bytes(65535 - 2 * fixture::kBlockHeadSize - fixture::kAkaTableSize, 0))};
      i.offset = offset;
    });
  };
  cases.push_back(converts(
      "Offset65535", [=] { return fullJunk({}); }, baseSquish(kBaseFiveD)));
  cases.push_back(stops(
      "Offset65536", [=] { return fullJunk(65536); }, checks::kJunkGranted.line));
  cases.push_back(stops(
      "Offset65537", [=] { return fullJunk(65537); }, checks::kJunkRead.line));

  // Lengths of a block before the AKA block: onto its head, one short, one
  // past, past the end of junk.
  auto before = [](std::optional<std::uint16_t> length) {
    return [length] {
      return withImage([length](Image& i) { i.blocksBefore = {block(3, Bytes(20, 0), length)}; });
    };
  };
  cases.push_back(converts("LengthOntoAkaHead", before(20), baseSquish(kBaseFiveD)));
  cases.push_back(stops("LengthOneShortOfAkaHead", before(19), checks::kAkasFound.line));
  cases.push_back(stops("LengthOnePastAkaHead", before(21), checks::kAkasFound.line));
  cases.push_back(stops("LengthPastEndOfJunk", before(0xFFFF), checks::kAkasFound.line));
  // A length that jumps over the AKA block lands on the next one.
  cases.push_back(converts(
      "LengthOverAkaBlockOntoNext",
      [] {
        return withImage([](Image& i) {
          i.blocksBefore = {
              block(3, Bytes(20, 0), 20 + fixture::kBlockHeadSize + fixture::kAkaTableSize)};
          i.blocksAfter = {block(7, fixture::akaTable(otherAkas()))};
        });
      },
      baseSquish(kZ3)));
  // A body is skipped by its length; a length of 0 makes its bytes heads:
  // here those of a whole type-7 block.
  auto hidden = [](std::optional<std::uint16_t> length) {
    return [length] {
      return withImage([length](Image& i) {
        i.blocksAfter = {
            block(3, fixture::blockBytes(block(7, fixture::akaTable(otherAkas()))), length)};
      });
    };
  };
  cases.push_back(converts("TableInsideBodyIsSkipped", hidden({}), baseSquish(kBaseFiveD)));
  cases.push_back(converts("LengthZeroOpensBody", hidden(0), baseSquish(kZ3)));

  // Several type-7 blocks: the last whose head lies inside junk wins.
  cases.push_back(converts(
      "TwoTablesLastWins",
      [] {
        return withImage(
            [](Image& i) { i.blocksAfter = {block(7, fixture::akaTable(otherAkas()))}; });
      },
      baseSquish(kZ3)));
  cases.push_back(converts(
      "ShortTableThenWholeOne",
      [] { return withImage([](Image& i) { i.blocksBefore = {block(7, Bytes(100, 0))}; }); },
      baseSquish(kBaseFiveD)));
  // However many records are there, a length past the end of junk is a cut file.
  cases.push_back(refuses(
      "LastLengthPastJunkIsRefused",
      [] {
        return withImage(
            [](Image& i) { i.blocksAfter = {block(7, fixture::akaTable(otherAkas()), 0xFFFF)}; });
      },
      support::cutAkaTable(462, 65535)));
  cases.push_back(refuses(
      "LastTableCutByEndOfJunk",
      [] {
        return withImage([](Image& i) {
          Bytes table = fixture::akaTable(otherAkas());
          table.pop_back();
          i.blocksAfter = {block(7, table, fixture::kAkaTableSize)};
        });
      },
      support::cutAkaTable(461, 462)));
  cases.push_back(converts(
      "ThirdHeadEndingAtEndIsNotVisited",
      [] {
        return withImage([](Image& i) {
          i.blocksAfter = {block(7, fixture::akaTable(otherAkas())), block(7, {})};
        });
      },
      baseSquish(kZ3)));
  return cases;
}

class HostileLayouts : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileLayouts, StopRefuseOrConvertExactly) {
  const HostileCase& c = GetParam();
  Sandbox box;
  box.input(c.bytes());
  const support::Outcome outcome = box.run({"tolvane", "-5d"});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(outcome.status, c.status);
  if (c.status == 0) {
    EXPECT_EQ(box.squish(), c.squish);
  } else {
    EXPECT_FALSE(box.squish().has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Loading, HostileLayouts, testing::ValuesIn(hostileCases()),
                         support::RowName());

}  // namespace
