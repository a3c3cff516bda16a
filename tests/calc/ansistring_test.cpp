/*
 * Checks how AnsiString cuts out substrings and how it orders texts. Both tests are driven by
 * tables: a row carries the inputs and the expected outcome, and its name becomes part of the
 * test's name. The rows pin down one-based positions, clipping at both ends of the text, and
 * comparison by unsigned bytes in which the length counts too.
 */
#include "calc/ansistring.h"

#include "calctesting.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Test output names a table row by its name.
using calctesting::operator<<;

using namespace std::string_literals;

struct SubStringCase {
    const char* name;
    const char* text;
    // Positions count from one, so start 4 with count 1 picks the 3 out of "12 3/8". A start below
    // one is taken as one without shortening count: -5 with 3 still gives three characters.
    int start;
    int count;
    const char* expected;
};

// "12 3/8" is the price text the scan over a fractional price cuts up.
const SubStringCase SubStringCases[] = {
    {"Middle", "12 3/8", 4, 1, "3"},
    {"CountCutAtEnd", "12 3/8", 6, 3, "8"},
    {"WholeText", "12 3/8", 1, 6, "12 3/8"},
    {"HugeCount", "12 3/8", 2, INT_MAX, "2 3/8"},
    {"StartPastEnd", "12 3/8", 7, 1, ""},
    {"StartFarPastEnd", "12 3/8", INT_MAX, INT_MAX, ""},
    {"ZeroCount", "12 3/8", 1, 0, ""},
    {"NegativeCount", "12 3/8", 2, -1, ""},
    {"StartZeroCountsFromOne", "12 3/8", 0, 2, "12"},
    {"StartNegativeCountsFromOne", "12 3/8", -5, 3, "12 "},
    {"EmptyText", "", 1, 1, ""},
    {"EmptyTextStartZero", "", 0, 5, ""},
};

class SubStringTest : public ::testing::TestWithParam<SubStringCase> {};

TEST_P(SubStringTest, ClipsToTheText) {
    const auto& c = GetParam();
    // In the rows with INT_MAX, start plus count does not fit an int, so the clipping cannot rest
    // on that plain sum.
    EXPECT_EQ(AnsiString(c.text).SubString(c.start, c.count).str(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(AnsiString, SubStringTest, ::testing::ValuesIn(SubStringCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CompareCase {
    const char* name;
    // A std::string keeps a zero byte inside the text; through a C string "a\0b" and "a\0c" would
    // both end after the a and compare equal.
    std::string left;
    std::string right;
    bool less;
    bool equal;
};

const CompareCase CompareCases[] = {
    {"LongerWithGreaterFirstByte", "12 ", "1", false, false},
    {"LeadingBlankIsLess", " 5", "1", true, false},
    {"LeadingZeroIsLess", "0", "1", true, false},
    {"MinusSignIsLess", "-3", "1", true, false},
    {"EmptyIsLess", "", "1", true, false},
    {"PrefixIsLess", "1", "12", true, false},
    {"SameText", "12,5", "12,5", false, true},
    {"BothEmpty", "", "", false, true},
    {"HighByteIsGreaterThanAscii", "\x80", "z", false, false},
    {"AsciiIsLessThanHighByte", "z", "\xE9", true, false},
    {"HighBytesCompareUnsigned", "a\xFF", "a\x80", false, false},
    {"EmbeddedZeroByte", "a\0b"s, "a\0c"s, true, false},
    {"LengthMattersForEquality", "a\0"s, "a", false, false},
};

class CompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTest, ComparesUnsignedBytes) {
    const auto& c = GetParam();
    const AnsiString left(c.left);
    const AnsiString right(c.right);
    EXPECT_EQ(left < right, c.less);
    EXPECT_EQ(left >= right, !c.less);
    EXPECT_EQ(left == right, c.equal);
    // The reverse direction: less one way means not less the other.
    EXPECT_EQ(right < left, !c.less && !c.equal);
}

INSTANTIATE_TEST_SUITE_P(AnsiString, CompareTest, ::testing::ValuesIn(CompareCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
