// The order of the area lines in SQUISH.CFG.

#include "squish/ordering.h"

#include <gtest/gtest.h>

#include <random>

#include "fastecho/loader.h"
#include "frame/stop.h"
#include "sandbox.h"

namespace {

using fixture::Area;
using fixture::Image;

Image withAreas(std::vector<Area> areas) {
  Image image;
  image.akas[0] = {1, 1, 1, 0, ""};
  image.areas = std::move(areas);
  return image;
}

// The tags of the area lines of the written SQUISH.CFG, in order.
std::vector<std::string> writtenTags(const Image& image) {
  support::Sandbox box;
  box.input(image);
  const support::Outcome outcome = box.run({"tolvane", "-4d"});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  std::vector<std::string> tags;
  const std::string text = box.squish().value_or("");
  std::size_t at = text.find("FastEcho_Netmail_Directory");
  at = text.find("\r\n", at);
  while (at != std::string::npos && at + 2 < text.size()) {
    const std::size_t start = text.find(' ', at + 2) + 1;
    tags.push_back(text.substr(start, text.find(' ', start) - start));
    at = text.find("\r\n", start);
  }
  return tags;
}

Area area(std::string tag, std::uint8_t type, std::uint8_t key = 0, std::string text = "") {
  return Area{std::move(tag), type, key, 2, 0, "P", std::move(text)};
}

struct OrderCase {
  const char* name;
  std::vector<Area> areas;
  std::vector<std::string> expected;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.name;
}

class Order : public testing::TestWithParam<OrderCase> {};

TEST_P(Order, AreaLines) {
  EXPECT_EQ(writtenTags(withAreas(GetParam().areas)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ordering, Order,
    testing::Values(
        OrderCase{"NetEchoDupeBad",
                  {area("bad", 3), area("echo", 0), area("net", 1), area("dupe", 4)},
                  {"net", "echo", "dupe", "bad"}},
        OrderCase{"OrderKeyWithinType", {area("k5", 0, 5), area("k2", 0, 2)}, {"k2", "k5"}},
        OrderCase{"OrderKeyAcrossAType2Area",
                  {area("k5", 0, 5), area("two", 2, 0), area("k2", 0, 2)},
                  {"k2", "k5", "two"}},
        OrderCase{"OrderTextIgnoresCaseOfLetters",
                  {area("beta", 0, 1, "beta"), area("ALPHA", 0, 1, "ALPHA")},
                  {"ALPHA", "beta"}},
        OrderCase{"PrefixFirst", {area("abc", 0, 1, "ABC"), area("ab", 0, 1, "AB")}, {"ab", "abc"}},
        OrderCase{"BracketAfterFoldedLetter",
                  {area("bracket", 0, 1, "[x"), area("ax", 0, 1, "ax")},
                  {"ax", "bracket"}},
        OrderCase{"UnderscoreAfterFoldedLetter",
                  {area("under", 0, 1, "_"), area("z", 0, 1, "z")},
                  {"z", "under"}},
        OrderCase{"HighBytesAfterEveryLetter",
                  {area("high", 0, 1, "\xe4"), area("zz", 0, 1, "zz"), area("ZZ", 0, 1, "ZZ")},
                  {"zz", "ZZ", "high"}},
        OrderCase{"KeyBeforeText", {area("a9", 1, 9, "a"), area("z1", 1, 1, "z")}, {"z1", "a9"}},
        OrderCase{"TypeBeforeKey",
                  {area("bad0", 3, 0, "a"), area("dupe31", 4, 31, "z")},
                  {"dupe31", "bad0"}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST(Ordering, EqualAreasKeepTheirOrder) {
  std::vector<Area> areas;
  for (int i = 0; i < 399; ++i) {
    areas.push_back(area("A" + std::to_string(i), 0, 7, "same"));
  }
  const std::vector<std::string> tags = writtenTags(withAreas(areas));
  ASSERT_EQ(tags.size(), 399u);
  for (int i = 0; i < 399; ++i) {
    EXPECT_EQ(tags[i], "A" + std::to_string(i));
  }
}

// Echo areas of types 0 and 2 compare equal to each other whatever their
// keys, so the comparison is no strict ordering; the sorted list must still
// satisfy it for every pair, not only for neighbours.
TEST(Ordering, EveryPairInOrderForAnyMix) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 200; ++round) {
    Image image = withAreas({});
    const int count = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
      const char* texts[] = {"", "a", "A", "ab", "B", "[", "\xe9", "b"};
      image.areas.push_back(area("T", static_cast<std::uint8_t>(random() % 5),
                                 static_cast<std::uint8_t>(random() % 3), texts[random() % 8]));
    }
    const fixture::Bytes bytes = image.bytes();
    tolvane::MemorySource in(bytes);
    tolvane::ConfigImage loaded;
    tolvane::loadImage(in, "tolvane", loaded);
    tolvane::AreaList alist;
    tolvane::orderAreas(loaded, alist);
    ASSERT_EQ(alist.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      for (int j = i + 1; j < count; ++j) {
        ASSERT_LE(tolvane::compareAreas(loaded.area(alist[i]), loaded.area(alist[j])), 0)
            << "round " << round << ": entries " << i << " and " << j;
      }
    }
  }
}

}  // namespace
