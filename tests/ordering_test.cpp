// The order of the area lines in SQUISH.CFG.

#include "squish/ordering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "base/stop.h"
#include "fastecho/loader.h"
#include "rows.h"
#include "sandbox.h"
#include "squish/config_text.h"

namespace {

using fixture::Area;
using fixture::Image;

// The base system with these areas instead of its own.
Image withAreas(std::vector<Area> areas) {
  Image image = support::baseImage();
  image.areas = std::move(areas);
  return image;
}

// The tags of the area lines of SQUISH.CFG's `text`, in order.
std::vector<std::string> areaTags(const std::string& text) {
  std::vector<std::string> tags;
  std::size_t at = text.find("FastEcho_Netmail_Directory");
  at = text.find("\r\n", at);
  while (at != std::string::npos && at + 2 < text.size()) {
    const std::size_t start = text.find(' ', at + 2) + 1;
    tags.push_back(text.substr(start, text.find(' ', start) - start));
    at = text.find("\r\n", start);
  }
  return tags;
}

// The tags of the area lines of the written SQUISH.CFG, in order.
std::vector<std::string> writtenTags(const Image& image) {
  support::Sandbox box;
  box.input(image);
  const support::Outcome outcome = box.run({"tolvane", "-4d"});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  return areaTags(box.squish().value_or(""));
}

// No area lost or doubled: the tag of each area of `image` (each its own,
// every area written) is on exactly one of the area lines.
void expectEachAreaOnce(const Image& image, const std::vector<std::string>& tags) {
  for (const Area& area : image.areas) {
    EXPECT_EQ(std::count(tags.begin(), tags.end(), area.tag), 1) << area.tag;
  }
  EXPECT_EQ(tags.size(), image.areas.size());
}

Area area(std::string tag, std::uint8_t type, std::uint8_t key = 0, std::string text = "") {
  return Area{.tag = std::move(tag),
              .type = type,
              .orderKey = key,
              .path = "P",
              .orderText = std::move(text)};
}

struct OrderCase : support::Row {
  std::vector<Area> areas;
  std::vector<std::string> expected;
};

class Order : public testing::TestWithParam<OrderCase> {};

TEST_P(Order, AreaLines) {
  const Image image = withAreas(GetParam().areas);
  const std::vector<std::string> tags = writtenTags(image);
  EXPECT_EQ(tags, GetParam().expected);
  expectEachAreaOnce(image, tags);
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
        OrderCase{"LastByteOfAFullFieldDecides",
                  {area("b", 0, 1, std::string(41, 'x') + "b"),
                   area("a", 0, 1, std::string(41, 'X') + "a")},
                  {"a", "b"}},
        OrderCase{"FullFieldAfterItsStart",
                  {area("full", 0, 1, std::string(41, 'x') + "a"),
                   area("start", 0, 1, std::string(41, 'x'))},
                  {"start", "full"}},
        OrderCase{
            "BytesAfterTheNulAreNoPartOfTheText",
            {area("abz", 0, 1, std::string("ab\0zzzzzzzzzzzzzzz", 18)), area("abc", 0, 1, "abc"),
             area("aba", 0, 1, std::string("AB\0aaaaaaaaaaaaaaa", 18))},
            {"abz", "aba", "abc"}},
        OrderCase{"KeyBeforeText", {area("a9", 1, 9, "a"), area("z1", 1, 1, "z")}, {"z1", "a9"}},
        OrderCase{"TypeBeforeKey",
                  {area("bad0", 3, 0, "a"), area("dupe31", 4, 31, "z")},
                  {"dupe31", "bad0"}}),
    support::RowName());

TEST(Ordering, EqualAreasKeepTheirOrder) {
  std::vector<Area> areas;
  for (int i = 0; i < 399; ++i) {
    areas.push_back(area("A" + std::to_string(i), 0, 7, "same"));
  }
  const Image image = withAreas(areas);
  const std::vector<std::string> tags = writtenTags(image);
  expectEachAreaOnce(image, tags);
  ASSERT_EQ(tags.size(), 399u);
  for (int i = 0; i < 399; ++i) {
    EXPECT_EQ(tags[i], "A" + std::to_string(i));
  }
}

// Loads `image` in-process and orders its areas: every pair in the order
// compareAreas gives, areas of one Type that compare equal in file order,
// and the text written from the list holds each area's line once, in the
// list's order.
void expectEveryPairInOrder(const Image& image, int round) {
  const fixture::Bytes bytes = image.bytes();
  tolvane::MemorySource in(bytes);
  tolvane::ConfigImage loaded;
  tolvane::loadImage(in, loaded);
  const tolvane::AreaList alist = tolvane::orderAreas(loaded);
  ASSERT_EQ(alist.size(), image.areas.size());
  for (std::size_t i = 0; i < alist.size(); ++i) {
    for (std::size_t j = i + 1; j < alist.size(); ++j) {
      const tolvane::AreaRecord& first = loaded.areas[alist[i]];
      const tolvane::AreaRecord& second = loaded.areas[alist[j]];
      const int order = tolvane::compareAreas(first, second);
      ASSERT_LE(order, 0) << "round " << round << ": entries " << i << " and " << j;
      if (order == 0 && first.type == second.type) {
        ASSERT_LT(alist[i], alist[j]) << "round " << round << ": entries " << i << " and " << j;
      }
    }
  }
  std::vector<std::string> listed;
  for (std::size_t i = 0; i < alist.size(); ++i) {
    listed.push_back(image.areas[alist[i]].tag);
  }
  tolvane::AddressText addrText;
  const std::vector<std::string> tags =
      areaTags(tolvane::squishText(loaded, alist, addrText, tolvane::AddressMode::FourD));
  EXPECT_EQ(tags, listed) << "round " << round;
  expectEachAreaOnce(image, tags);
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
      image.areas.push_back(area("T" + std::to_string(i), static_cast<std::uint8_t>(random() % 5),
                                 static_cast<std::uint8_t>(random() % 3), texts[random() % 8]));
    }
    ASSERT_NO_FATAL_FAILURE(expectEveryPairInOrder(image, round));
  }
}

// OrderTexts are folded and compared eight and sixteen bytes at a time, and
// the words that all texts of a group share are skipped. Texts that end at
// every place in a word or fill their whole field, carry other bytes after
// their NUL, share all but their last bytes, or differ only in the case of a
// letter or in a code just outside a to z must still come out as
// compareAreas orders them, equal ones in file order.
TEST(Ordering, TextsOfEveryLengthAndEnding) {
  std::mt19937 random(20261223);
  const std::string codes = std::string("aAzZ`{@[_ ~mM") + "\x7f\x80\xe1\xfa\xc1\x01";
  const auto code = [&] { return codes[random() % codes.size()]; };
  for (int round = 0; round < 300; ++round) {
    Image image = withAreas({});
    std::string base(42, ' ');
    for (char& c : base) {
      c = code();
    }
    const bool oneGroup = round % 3 != 0;
    const int count = 2 + static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
      const std::size_t length = random() % 3 == 0 ? 42 - random() % 3 : random() % 43;
      std::string text = base.substr(0, length);
      // Mostly the same text up to its last few bytes, in either case.
      for (std::size_t at = 0; at < text.size(); ++at) {
        const bool nearEnd = at + 3 >= text.size();
        if (random() % (nearEnd ? 2 : 64) == 0) {
          text[at] = code();
        } else if (random() % 4 == 0 && std::isalpha(static_cast<unsigned char>(text[at]))) {
          text[at] = static_cast<char>(text[at] ^ 0x20);
        }
      }
      if (length < 42) {
        text += '\0';
        while (text.size() < 42) {
          text += static_cast<char>(1 + random() % 255);
        }
      }
      const std::uint8_t type = oneGroup ? 0 : static_cast<std::uint8_t>(random() % 5);
      const std::uint8_t key = oneGroup ? 9 : static_cast<std::uint8_t>(random() % 2);
      image.areas.push_back(area("T" + std::to_string(i), type, key, text));
    }
    ASSERT_NO_FATAL_FAILURE(expectEveryPairInOrder(image, round));
  }
}

}  // namespace
