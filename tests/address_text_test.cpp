// Address texts as they appear on the Address and area lines, both modes.

#include <gtest/gtest.h>

#include "rows.h"
#include "sandbox.h"

namespace {

// One AKA and the address text it must give in each mode. The first initializer of a case goes to
// the Row base and is the case's name.
struct AddressCase : support::Row {
  fixture::Aka aka;
  std::string fourD;
  std::string fiveD;
};

class Address : public testing::TestWithParam<AddressCase> {};

// In the base system, entry 0 gives the first Address line and the netmail
// line; entry 1 gives an Address line and the only area line, whose text
// comes after the domain was shortened by the Address line.
TEST_P(Address, TextInBothModes) {
  const AddressCase& c = GetParam();
  fixture::Image image = support::baseImage();
  // Both entries hold the same AKA, so one expected text serves the lines of entry 0 and those of
  // entry 1.
  image.akas[0] = c.aka;
  image.akas[1] = c.aka;
  image.areas = {{.tag = "A", .storage = 1, .akaIndex = 1, .path = "P", .orderText = ""}};
  for (const bool five : {false, true}) {
    // A sandbox for each mode, so the second run cannot pass on the SQUISH.CFG of the first.
    support::Sandbox box;
    box.input(image);
    // ASSERT rather than EXPECT: after a failed run there may be no file, and value() below would
    // throw.
    ASSERT_EQ(box.run({"tolvane", five ? "-5d" : "-4d"}).status, 0);
    const std::string text = box.squish().value();
    const std::string& address = five ? c.fiveD : c.fourD;
    // The 2 takes in the CR LF. Were there none, npos + 2 would wrap to 1 and the single character
    // left would fail the comparison.
    EXPECT_EQ(text.substr(0, text.find("\r\n") + 2), support::line::address(address));
    // Joining the two lines into one search text also demands that the area line come straight
    // after the netmail line.
    EXPECT_NE(
        text.find(support::line::netmail(address) + support::line::echoArea("A", "P", 1, address)),
        std::string::npos)
        << text;
  }
}

// The domain ends at its first dot: alpha.2.3 gives alpha, and .net gives nothing, though -5d
// still writes the "@". The numbers run from one digit to 65535. The last two cases use 34
// characters, the whole domain field, so the text has to stop at the field's end or at a dot in
// its last byte.
INSTANTIATE_TEST_SUITE_P(
    AddressText, Address,
    testing::Values(
        AddressCase{"DomainCutAtFirstDot",
                    {.zone = 2, .net = 240, .node = 1, .point = 0, .domain = "alpha.2"},
                    "2:240/1.0",
                    "2:240/1.0@alpha"},
        AddressCase{"TwoDots",
                    {.zone = 2, .net = 240, .node = 1, .point = 0, .domain = "alpha.2.3"},
                    "2:240/1.0",
                    "2:240/1.0@alpha"},
        AddressCase{"EmptyDomain",
                    {.zone = 1, .net = 2, .node = 3, .point = 4, .domain = ""},
                    "1:2/3.4",
                    "1:2/3.4@"},
        AddressCase{"DomainBeginningWithDot",
                    {.zone = 1, .net = 2, .node = 3, .point = 4, .domain = ".net"},
                    "1:2/3.4",
                    "1:2/3.4@"},
        AddressCase{"PointZeroWritten",
                    {.zone = 0, .net = 1, .node = 0, .point = 0, .domain = "z"},
                    "0:1/0.0",
                    "0:1/0.0@z"},
        AddressCase{"DigitCountsOneToFive",
                    {.zone = 9, .net = 10, .node = 999, .point = 10000, .domain = "z"},
                    "9:10/999.10000",
                    "9:10/999.10000@z"},
        AddressCase{"DigitCountsTwoToFour",
                    {.zone = 99, .net = 100, .node = 1000, .point = 9999, .domain = "z"},
                    "99:100/1000.9999",
                    "99:100/1000.9999@z"},
        AddressCase{
            "LargestNumbers",
            {.zone = 65535, .net = 65535, .node = 65535, .point = 65535, .domain = "fidonet"},
            "65535:65535/65535.65535",
            "65535:65535/65535.65535@fidonet"},
        AddressCase{"DomainFillingItsField",
                    {7, 8, 9, 10, std::string(34, 'w')},
                    "7:8/9.10",
                    "7:8/9.10@" + std::string(34, 'w')},
        AddressCase{"DotAtTheEndOfAFullField",
                    {7, 8, 9, 10, std::string(33, 'w') + "."},
                    "7:8/9.10",
                    "7:8/9.10@" + std::string(33, 'w')}),
    support::RowName());

}  // namespace
