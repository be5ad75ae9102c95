// describeRevision6: any bytes as the revision-6 layout lays them out. On a
// laid-out system it gives the system back; on any file, laid out again,
// it gives the file back but for the bits no field names (which come back
// as 0), describes that again the same, and prints a text that reads back
// to it. Held on hostile files, each named for what misleads, and on a seeded
// run of damaged and random ones.

#include "description/describe6.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "description/image_builder.h"
#include "images6.h"
#include "rows.h"

namespace {

using fixture::Bytes;
using tolvane::describeRevision6;
using tolvane::description::Block6;
using tolvane::description::Image6;
using tolvane::description::printDescription;

// The image as it reads back once printed: passwords are stand-ins.
Image6 asReadBack(Image6 image) {
  // The two passwords are the fields that may differ after printing. Everything else in the image
  // must read back as it was described, so a further field changed here would loosen the
  // comparison in brokenBy.
  for (auto& node : image.nodes) {
    node.password = tolvane::description::passwordStandIn(node.password);
    node.areafixPassword = tolvane::description::passwordStandIn(node.areafixPassword);
  }
  return image;
}

// What breaks describeRevision6's promises on `file`, in words; empty when
// they hold.
std::string brokenBy(const Bytes& file) {
  const Image6 described = describeRevision6(file);
  const Bytes again = fixture::Image6(described).bytes();
  // The sizes are compared first because the loop below indexes `again` by the length of `file`.
  if (again.size() != file.size()) {
    return "laid out again, the file holds " + std::to_string(again.size()) + " bytes, not " +
           std::to_string(file.size());
  }
  for (std::size_t i = 0; i < file.size(); ++i) {
    // One-sided on purpose: a bit may get lost but not appear. With 0xFF in the file, 0x0F passes,
    // since 0x0F & 0x00 is 0; with 0x0F in the file, 0x1F fails on 0x10. Bytes behind a text's
    // ending zero are such bits that may come back as 0.
    if ((again[i] & ~file[i]) != 0) {
      return "laid out again, byte " + std::to_string(i) + " is " + std::to_string(again[i]) +
             ", not " + std::to_string(file[i]);
    }
  }
  // This catches what the one-sided test lets pass: if laying out dropped a bit that belongs to a
  // field, the second description would differ from the first.
  const Image6 describedAgain = describeRevision6(again);
  if (describedAgain != described) {
    return "laid out and described again, it differs:\n" + printDescription(described) + "---\n" +
           printDescription(describedAgain);
  }
  const std::string text = printDescription(described);
  // A text that cannot be parsed is turned into a message, so the caller sees the whole text
  // beside the reason instead of a bare exception.
  try {
    const Image6 back = tolvane::description::readDescription6(text);
    if (back != asReadBack(described)) {
      return "printed and read back, it differs:\n" + text + "---\n" + printDescription(back);
    }
  } catch (const tolvane::description::DescriptionError& error) {
    return std::string("the description does not read back: ") + error.what() + "\n" + text;
  }
  return {};
}

TEST(Description6Describe, GivesALaidOutSystemBack) {
  const fixture::Image6 system = support::everyField6();
  const Image6 described = describeRevision6(system.bytes());
  // The cast compares the system as the plain description type, which is what describeRevision6
  // returns; fixture::Image6 is the one that lays out bytes.
  EXPECT_EQ(described, static_cast<const Image6&>(system)) << printDescription(described);
  EXPECT_EQ(brokenBy(system.bytes()), "");
}

// The header's values that the pieces give are left unset; the others are
// kept as the file has them.
TEST(Description6Describe, LeavesToThePiecesWhatTheyGive) {
  fixture::Image6 system = support::everyField6();
  system.maxAreas = std::nullopt;
  system.nodeRecSize = std::nullopt;
  // Set by hand, but equal to what the one AKA record gives. The bytes cannot show whether a value
  // was set or worked out, so it must come back unset, unlike routeCount, which is kept.
  system.akaCount = 1;
  const Image6 described = describeRevision6(system.bytes());
  EXPECT_EQ(described.maxAreas, std::nullopt);
  EXPECT_EQ(described.nodeRecSize, std::nullopt);
  EXPECT_EQ(described.akaCount, std::nullopt) << "the AKA block's one record";
  EXPECT_EQ(described.routeCount, 0x0304);
  EXPECT_EQ(described.offset, std::nullopt);
}

// `bytes` is a function, so a file is built when its test runs. `expect` looks at one description
// in detail, where brokenBy knows just the general promises.
struct HostileCase : support::Row {
  std::function<Bytes()> bytes;
  std::function<void(const Image6&)> expect;  // what is kept as bytes, and where
};

class HostileFiles : public testing::TestWithParam<HostileCase> {};

// EXPECT lets the row's own checks run even when a promise is broken. An ASSERT inside a row's
// lambda leaves that lambda alone; the rows use it to guard the indexing that follows.
TEST_P(HostileFiles, AreDescribedSoThatTheyComeBack) {
  const Bytes file = GetParam().bytes();
  EXPECT_EQ(brokenBy(file), "");
  GetParam().expect(describeRevision6(file));
}

Bytes systemBytes() {
  return support::everyField6().bytes();
}

// Edits the pieces before they are laid out, so lengths and counts not set by hand follow the
// change. To make the header contradict what stands behind it, patch the finished bytes with
// patched16 or patched32 instead.
Bytes changed(const std::function<void(fixture::Image6&)>& change) {
  fixture::Image6 image = support::everyField6();
  change(image);
  return image.bytes();
}

// The minimum keeps resize from growing the file with zeros when `keep` is past its end.
Bytes cut(std::size_t keep) {
  Bytes bytes = systemBytes();
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

// Writes the lowest byte first, so 381 becomes 7D 01 00 00. The default argument builds a fresh
// system for each call; pass the result of one patch as `bytes` to add another. An offset past the
// end throws from at().
Bytes patched32(std::size_t at, std::uint32_t value, Bytes bytes = systemBytes()) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
  }
  return bytes;
}

Bytes patched16(std::size_t at, std::uint16_t value, Bytes bytes = systemBytes()) {
  bytes.at(at) = static_cast<std::uint8_t>(value);
  bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
  return bytes;
}

// Seeded, so a row such as Garbage gets the same bytes on each run; the low 8 bits of each number
// drawn are kept.
Bytes randomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) {
    byte = static_cast<std::uint8_t>(rng());
  }
  return bytes;
}

// Offsets in the system's file: its extension area, node and area records.
constexpr std::size_t kArea = 4644;
// Six blocks, each a head of 6 bytes (type in 2, length in 4) and its body: 48 + 68 + 80 + 42 +
// 134 + 9 = 381. That is 0x017D, which fits the low two bytes of the offset field, so a file cut
// at 4642, halfway through that field, still gives it. A block added to the system must be added
// here too.
constexpr std::size_t kExtension = (6 + 42) + (6 + 62) + (6 + 74) + (6 + 36) + (6 + 128) + (6 + 3);
constexpr std::size_t kNodes = kArea + kExtension;

// For rows of random bytes, where no field can be foretold and the promises in brokenBy are the
// whole test.
const auto nothing = [](const Image6&) {};

// A tailSize that is set takes precedence over the number of bytes kept in `tail`, so the rows can
// check the length whichever way it is held.
std::size_t tailLength(const Image6& image) {
  return image.tailSize.value_or(static_cast<std::uint32_t>(image.tail.size()));
}

// The rows go from cut files through misleading offsets, block heads and record sizes to files of
// one byte value or random ones. The row's name becomes part of the test's name, so a new row
// needs one of its own, in letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Description6Describe, HostileFiles,
    testing::Values(
        HostileCase{
            {"Empty"}, [] { return Bytes{}; }, [](const Image6& d) { EXPECT_EQ(d.cut, 0u); }},
        HostileCase{{"CutInTheHeader"},
                    [] { return cut(3000); },
                    [](const Image6& d) {
                      EXPECT_EQ(d.cut, 3000u);
                      EXPECT_EQ(d.netmailPath, "C:\\NET");
                      EXPECT_TRUE(d.blocks.empty());
                    }},
        HostileCase{{"CutInTheOffset"},
                    [] { return cut(4642); },
                    [](const Image6& d) { EXPECT_EQ(d.offset, kExtension); }},
        HostileCase{{"HeaderOnly"},
                    [] { return cut(kArea); },
                    [](const Image6& d) {
                      // No blocks would give an offset of 0, but the header says 381, so the value
                      // has to stay set or its bytes would change when laid out again.
                      EXPECT_EQ(d.offset, kExtension) << "kept: the area holds nothing";
                      EXPECT_TRUE(d.blocks.empty());
                    }},
        // The file ends inside the origins block: its body to the end, raw,
        // with the length its head gives.
        HostileCase{{"CutInABlock"},
                    [] { return cut(kArea + 100); },
                    [](const Image6& d) {
                      // Of the 100 bytes behind the header, the first block takes 48 and the next
                      // head 6, which leaves 46 of the 62 bytes that head promises.
                      ASSERT_EQ(d.blocks.size(), 2u);
                      EXPECT_TRUE(d.blocks[0].asRecords);
                      EXPECT_FALSE(d.blocks[1].asRecords);
                      EXPECT_EQ(d.blocks[1].length, 62u);
                      EXPECT_EQ(d.blocks[1].bytes.size(), 100u - 48 - 6);
                    }},
        HostileCase{{"CutInAHead"},
                    [] { return cut(kArea + 48 + 3); },
                    [](const Image6& d) {
                      EXPECT_EQ(d.blocks.size(), 1u);
                      // Half a head: the type 8 in two bytes and the first byte of the length 62.
                      // Too short for a block, it is kept as junk.
                      EXPECT_EQ(d.junkBytes, (Bytes{8, 0, 62}));
                      EXPECT_EQ(d.junkSize, std::nullopt) << "the bytes give it";
                    }},
        HostileCase{{"OffsetOf4GiB"},
                    [] { return patched32(4640, 0xFFFFFFFF); },
                    [](const Image6& d) {
                      // The area swallows all that follows the header. Added to 4644 in 32 bits,
                      // this offset would wrap round to 4643, in front of the area.
                      EXPECT_EQ(d.offset, 0xFFFFFFFFu);
                      EXPECT_TRUE(d.nodes.empty() && d.areas.empty() && d.tail.empty());
                    }},
        HostileCase{{"OffsetZero"},
                    [] { return patched32(4640, 0); },
                    [](const Image6& d) {
                      EXPECT_TRUE(d.blocks.empty());
                      EXPECT_EQ(d.offset, std::nullopt) << "what an empty area gives";
                      EXPECT_EQ(d.nodes.size(), 1u) << "read from the blocks' bytes";
                    }},
        HostileCase{{"HeadLengthPastTheArea"},
                    [] { return patched32(kArea + 2, 0xFFFFFFF0); },
                    [](const Image6& d) {
                      ASSERT_EQ(d.blocks.size(), 1u);
                      EXPECT_FALSE(d.blocks[0].asRecords);
                      EXPECT_EQ(d.blocks[0].length, 0xFFFFFFF0u);
                      // The body stops at the end of the area, 381 - 6 = 375 bytes, not at the end
                      // of the file, so the node behind it is still found.
                      EXPECT_EQ(d.blocks[0].bytes.size(), kExtension - 6);
                      EXPECT_EQ(d.nodes.size(), 1u) << "the area ends where offset says";
                    }},
        HostileCase{{"LastBlockOneBytePastTheArea"},
                    [] { return patched32(4640, kExtension - 1); },
                    [](const Image6& d) {
                      ASSERT_EQ(d.blocks.size(), 6u);
                      EXPECT_EQ(d.blocks[5].length, 3u);
                      // The area is now 380 bytes long, so the last block keeps two of its three
                      // bytes and the third is read as the start of the nodes.
                      EXPECT_EQ(d.blocks[5].bytes, (Bytes{1, 2}));
                    }},
        HostileCase{{"PartRecordInABlock"},
                    [] {
                      return changed([](fixture::Image6& i) {
                        Bytes body(2 * 62 + 5, 'O');
                        body[5] = 0;
                        i.blocks[1] = {.type = 8, .bytes = body};
                      });
                    },
                    [](const Image6& d) {
                      // The body is 129 bytes: two records of 62 and 5 left over. The zero at
                      // index 5 ends the first text; the second fills its record without one, and
                      // the 5 spare bytes stay raw.
                      EXPECT_EQ(d.blocks[1].texts,
                                (std::vector<std::string>{"OOOOO", std::string(62, 'O')}));
                      EXPECT_EQ(d.blocks[1].bytes, Bytes(5, 'O'));
                    }},
        HostileCase{{"AkasPast32"},
                    [] {
                      return changed([](fixture::Image6& i) {
                        i.blocks[0] = {.type = 7, .bytes = Bytes(40 * 42, 'A')};
                      });
                    },
                    [](const Image6& d) {
                      // 40 records are laid out, 32 are read as AKAs and the other 8, 336 bytes,
                      // are kept raw in the same block.
                      EXPECT_EQ(d.blocks[0].akas.size(), 32u);
                      EXPECT_EQ(d.blocks[0].bytes, Bytes(8 * 42, 'A'));
                    }},
        HostileCase{{"BlocksOfNothing"},
                    [] {
                      return changed([](fixture::Image6& i) {
                        i.blocks.clear();
                        // 600 zero bytes read as 100 heads of type 0 and length 0. Reading still
                        // moves on, as each head takes 6 bytes.
                        i.junkBytes = Bytes(600, 0);
                      });
                    },
                    [](const Image6& d) { EXPECT_EQ(d.blocks.size(), 100u); }},
        HostileCase{{"NodeRecordsBelowTheirFixedPart"},
                    [] { return changed([](fixture::Image6& i) { i.nodeRecSize = 50; }); },
                    [](const Image6& d) {
                      EXPECT_TRUE(d.nodes.empty());
                      // One record of 50 bytes is too short for the 95 fixed ones, so it is kept
                      // raw; the areas are still looked for 1 * 50 bytes further on.
                      EXPECT_EQ(d.nodeBytes.size(), 50u);
                      EXPECT_EQ(d.areas.size(), 1u) << "the areas behind them";
                      EXPECT_EQ(d.nodeCnt, 1);
                    }},
        HostileCase{{"NodeRecordsOfNoBytes"},
                    [] {
                      return changed([](fixture::Image6& i) {
                        i.nodeRecSize = 0;
                        i.nodeCnt = 5;
                      });
                    },
                    [](const Image6& d) {
                      // Five records of 0 bytes take no room, so the count of 5 must not yield
                      // nodes, and the areas start where the nodes would.
                      EXPECT_TRUE(d.nodes.empty() && d.nodeBytes.empty());
                      EXPECT_EQ(d.areas.size(), 1u);
                    }},
        HostileCase{{"MaxAreasZero"},
                    [] {
                      return changed([](fixture::Image6& i) {
                        i.maxAreas = 0;
                        i.nodeRecSize = 95;
                        i.nodes[0].rest.clear();
                      });
                    },
                    [](const Image6& d) {
                      ASSERT_EQ(d.nodes.size(), 1u);
                      EXPECT_TRUE(d.nodes[0].areas.empty());
                      EXPECT_EQ(d.maxAreas, 0);
                    }},
        HostileCase{{"MaxAreasAtItsLargest"},
                    [] {
                      return changed([](fixture::Image6& i) {
                        i.maxAreas = 0xFFFF;
                        // 65535 areas at one bit each need 8192 bytes behind the 95 fixed ones;
                        // the highest area, 65534, has its bit in the last of them.
                        i.nodeRecSize = 95 + 8192;
                        i.nodes[0].areas = {0, 40000, 65534};
                        i.nodes[0].rest.clear();
                      });
                    },
                    [](const Image6& d) {
                      EXPECT_EQ(d.nodes.at(0).areas, (std::vector<std::uint16_t>{0, 40000, 65534}));
                    }},
        HostileCase{{"MoreNodesThanTheFileHolds"},
                    [] { return patched16(6, 0xFFFF); },
                    [](const Image6& d) {
                      // 313 bytes follow the area, room for two records of 112. The second is made
                      // of what were area bytes, and the 89 left over become the tail.
                      EXPECT_EQ(d.nodes.size(), 2u) << "the whole records the file holds";
                      EXPECT_TRUE(d.areas.empty());
                      EXPECT_EQ(tailLength(d), 313u - 2 * 112);
                    }},
        HostileCase{{"AreaRecordsBelow190"},
                    [] { return patched16(4630, 189); },
                    [](const Image6& d) {
                      EXPECT_TRUE(d.areas.empty());
                      // The 313 bytes less one node of 112 leave 201, all of them tail once the
                      // area records are too short to be read.
                      EXPECT_EQ(tailLength(d), 201u);
                    }},
        HostileCase{{"MoreAreasThanTheFileHolds"},
                    [] { return patched16(8, 0xFFFF); },
                    [](const Image6& d) {
                      EXPECT_EQ(d.areas.size(), 1u);
                      // One area record takes 200 of the 201 bytes behind the node; the last byte
                      // is no whole record.
                      EXPECT_EQ(tailLength(d), 1u);
                    }},
        HostileCase{{"NodeCountOnTheLastByte"},
                    [] { return patched16(6, 2, patched16(4638, 111)); },
                    [](const Image6& d) { EXPECT_EQ(d.nodes.size(), 2u); }},
        HostileCase{{"TextsFillingTheirFields"},
                    [] {
                      return changed([](fixture::Image6& i) {
                        // These texts fill their fields or overrun them, so no zero ends them and
                        // reading must stop at the field's width: 60 letters come back as the 56
                        // the path field holds.
                        i.netmailPath = i.noArcPath = std::string(60, 'P');
                        i.nodes[0].password = i.nodes[0].areafixPassword = "NINECHARS";
                        i.nodes[0].sysop = std::string(36, 'S');
                        i.areas[0].tag = std::string(52, 'T');
                        i.areas[0].description = std::string(52, 'D');
                        i.blocks[1].texts = {std::string(62, 'O')};
                      });
                    },
                    [](const Image6& d) {
                      EXPECT_EQ(d.netmailPath, std::string(56, 'P'));
                      EXPECT_EQ(d.areas.at(0).tag, std::string(52, 'T'));
                    }},
        HostileCase{{"EveryByteFF"},
                    [] { return Bytes(6000, 0xFF); },
                    [](const Image6& d) {
                      ASSERT_EQ(d.blocks.size(), 1u);
                      // The offset is all ones as well, so the 1356 bytes behind the header are
                      // one area, and its first head claims more than the file has.
                      EXPECT_EQ(d.blocks[0].length, 0xFFFFFFFFu);
                      EXPECT_EQ(d.nodes.size(), 0u);
                    }},
        HostileCase{{"Garbage"}, [] { return randomBytes(20000, 6); }, nothing},
        HostileCase{{"GarbageBehindASaneHeader"},
                    [] {
                      Bytes bytes = randomBytes(30000, 7);
                      const Bytes header = systemBytes();
                      std::copy_n(header.begin(), kArea, bytes.begin());
                      // With the system's record sizes, 40 nodes take 4480 bytes and 40 areas
                      // 8000. Both fit in the random bytes behind the extension area, so all these
                      // records are read from garbage.
                      return patched16(6, 40, patched16(8, 40, bytes));
                    },
                    nothing}),
    support::RowName());

// Damaged and random files: fields overwritten at the header's offsets and
// anywhere, cut anywhere, or random bytes behind a header or without one.
class RandomFiles {
 public:
  explicit RandomFiles(std::uint32_t seed) : rng_(seed) {}

  // About a quarter of the files are random throughout, a quarter random behind a real header, and
  // half are damaged systems. The first kind may be shorter than the header, even empty, and so
  // does not go through damaged().
  Bytes next() {
    switch (pick(4)) {
      case 0:
        return randomBytes(pick(9000), static_cast<std::uint32_t>(rng_()));
      case 1: {
        Bytes bytes = randomBytes(kArea + pick(6000), static_cast<std::uint32_t>(rng_()));
        const Bytes header = systemBytes();
        std::copy_n(header.begin(), kArea, bytes.begin());
        return damaged(std::move(bytes));
      }
      default:
        return damaged(systemBytes());
    }
  }

 private:
  // `n` must not be 0; the callers that pick from a file's size rule that out or add 1.
  std::size_t pick(std::size_t n) { return rng_() % n; }

  // A few of the header's values, small or any, a few bytes anywhere, and
  // now and then a cut.
  Bytes damaged(Bytes bytes) {
    // Offsets of 16-bit values in the header, and at 4640 the low half of the offset. `bytes` must
    // reach past 4641, or patched16 throws, which is why the cut comes last.
    static constexpr std::size_t kValues[] = {6, 8, 3250, 3810, 4630, 4632, 4634, 4636, 4638, 4640};
    for (std::size_t n = pick(4); n > 0; --n) {
      const std::size_t at = kValues[pick(std::size(kValues))];
      // Two times in three the value is below 300, near what a real file may hold, so that records
      // are still read instead of the whole file falling into the tail.
      const std::uint32_t value =
          pick(3) == 0 ? static_cast<std::uint32_t>(rng_()) : static_cast<std::uint32_t>(pick(300));
      bytes = patched16(at, static_cast<std::uint16_t>(value), std::move(bytes));
    }
    for (std::size_t n = pick(6); n > 0 && !bytes.empty(); --n) {
      bytes[pick(bytes.size())] = static_cast<std::uint8_t>(rng_());
    }
    if (pick(4) == 0) {
      // The added 1 lets the cut keep the whole file as well as nothing at all.
      bytes.resize(pick(bytes.size() + 1));
    }
    return bytes;
  }

  std::mt19937 rng_;
};

TEST(Description6Describe, RandomFilesComeBack) {
  RandomFiles files(20260101);
  for (int i = 0; i < 400; ++i) {
    const Bytes file = files.next();
    // ASSERT stops at the first broken file. The generator runs on from one file to the next, so
    // file `i` is reached again by drawing all those before it from the same seed.
    ASSERT_EQ(brokenBy(file), "") << "random file " << i;
  }
}

}  // namespace
