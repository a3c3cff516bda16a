/*
 * Checks what DecimalScanner makes of a text under a given grammar and pair of separators. A first
 * table compares whether the text is accepted and the number read: sign, significand, power of ten
 * and whether digits were lost. A second table takes texts that must be accepted and checks the
 * runs of digits as written, then feeds those runs to ReadCSyntax and compares the text it builds.
 * Both tables drive parameterized tests, so a new case is one more row with a name of its own.
 */
#include "calc/decimalscanner.h"

#include "tests/calc/calctesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace {

using calctesting::operator<<;

using Grammar = DecimalScanner::Grammar;

// The core alone, and the core with one rule changed.
constexpr Grammar Core{};
constexpr Grammar Groups{.thousandsGroups = true};
constexpr Grammar LoneSeparator{.loneSeparatorIsZero = true};
// With the digits optional, "5E-" reads as 5 with an exponent of 0, where the core rejects it.
constexpr Grammar OptionalExponentDigits{.exponentNeedsDigits = false};
// The limit applies to the exponent's value, not to its number of digits: "1E499" and
// "1E00000000002" are read, while "1E5000" is rejected because a digit is left over once 500 is
// reached.
constexpr Grammar ExponentLimit{.exponentDigitLimit = 500};
// Matters when the thousands separator is a blank: "1 000 " reads as 1000 here, but Groups rejects
// it, since the last blank is not cut before the grouping.
constexpr Grammar GroupsBlanksCutFirst{.thousandsGroups = true, .trailingBlanksCutFirst = true};

struct Expected {
    bool accepted = false;
    bool negative = false;
    std::uint64_t significand = 0;
    std::int64_t exponent = 0;
    bool truncated = false;
};

// The number is the significand times ten to the exponent, so each fraction digit lowers the
// exponent by one: "2,5E-3" gives 25 and -3 - 1 = -4.
constexpr Expected Reads(std::uint64_t significand, std::int64_t exponent) {
    return {true, false, significand, exponent, false};
}
constexpr Expected ReadsNegative(std::uint64_t significand, std::int64_t exponent) {
    return {true, true, significand, exponent, false};
}
// For a nonzero digit dropped after the nineteenth: "0,12345678901234567891" loses its final 1. A
// dropped zero does not count as truncation: "12345678901234567890" only raises the exponent to 1.
constexpr Expected ReadsTruncated(std::uint64_t significand, std::int64_t exponent) {
    return {true, false, significand, exponent, true};
}
// Only `accepted` counts here; the test stops before it compares the other members.
constexpr Expected Rejected{};

struct ScanCase {
    const char* name;
    Grammar grammar;
    std::string_view text;
    Expected expected;
    char decimal = ',';
    char thousands = '.';
};

const ScanCase ScanCases[] = {
    {"Integer", Core, "12", Reads(12, 0)},
    {"Fraction", Core, "12,375", Reads(12375, -3)},
    {"BlanksAndMinus", Core, "  -9,99  ", ReadsNegative(999, -2)},
    {"Plus", Core, "+5", Reads(5, 0)},
    {"LeadingZerosAreNotSignificant", Core, "000,0015", Reads(15, -4)},
    {"SeparatorWithoutFraction", Core, "5,", Reads(5, 0)},
    {"SeparatorWithoutInteger", Core, ",5", Reads(5, -1)},
    {"Exponent", Core, "2,5E-3", Reads(25, -4)},
    {"LowerCaseExponentWithPlus", Core, "2,5e+3", Reads(25, 2)},
    {"NineteenDigitsStayExact", Core, "1234567890123456789", Reads(1234567890123456789, 0)},
    {"ZerosBeyondNineteenDigitsShiftTheExponent", Core, "12345678901234567890", Reads(1234567890123456789, 1)},
    {"NonZeroBeyondNineteenDigitsTruncates", Core, "0,12345678901234567891", ReadsTruncated(1234567890123456789, -19)},
    {"LeadingZerosBeyondNineteenDigits", Core, "00000000000000000000012,5", Reads(125, -1)},
    {"ManyIntegerDigitsTruncate", Core, "98765432109876543210123", ReadsTruncated(9876543210987654321u, 4)},

    {"Empty", Core, "", Rejected},
    {"OnlyBlanks", Core, "   ", Rejected},
    {"LoneSign", Core, "-", Rejected},
    {"TwoSigns", Core, "+-5", Rejected},
    {"BlankAfterSign", Core, "- 5", Rejected},
    {"BlankInside", Core, "1 000", Rejected},
    {"Tab", Core, "\t5", Rejected},
    {"TrailingLetter", Core, "5a", Rejected},
    {"TwoDecimalSeparators", Core, "1,5,5", Rejected},
    {"ExponentWithoutMantissa", Core, "E5", Rejected},
    {"SeparatorInExponent", Core, "1E2,5", Rejected},

    {"GroupsRead", Groups, "-12.345.678,25", ReadsNegative(1234567825, -2)},
    {"GroupsNotInTheGrammar", Core, "1.000,5", Rejected},
    {"GroupOfFour", Groups, "1.0000", Rejected},
    {"GroupOfTwo", Groups, "1.00", Rejected},
    {"LeadingGroupOfFour", Groups, "1234.567", Rejected},
    {"GroupWithoutLeadingDigits", Groups, ".000", Rejected},
    {"TwoGroupSeparators", Groups, "1..000", Rejected},
    {"TrailingGroupSeparator", Groups, "1.000.", Rejected},
    {"GroupInFraction", Groups, "1,000.000", Rejected},
    {"SameCharacterForBothIsTheDecimalSeparator", Groups, "1,000", Reads(1000, -3), ',', ','},

    {"LoneSeparatorIsZero", LoneSeparator, "-,", ReadsNegative(0, 0)},
    {"LoneSeparatorRejected", Core, ",", Rejected},
    {"LoneSeparatorTakesAnExponent", LoneSeparator, ",E5", Reads(0, 5)},

    {"ExponentDigitsOptional", OptionalExponentDigits, "5E-", Reads(5, 0)},
    {"ExponentDigitsRequired", Core, "5E", Rejected},
    {"ExponentSignWithoutDigits", Core, "5E+", Rejected},

    {"ExponentBelowTheLimit", ExponentLimit, "1E499", Reads(1, 499)},
    {"ExponentLeadingZerosBelowTheLimit", ExponentLimit, "1E00000000002", Reads(1, 2)},
    {"ExponentDigitLeftOverAtTheLimit", ExponentLimit, "1E5000", Rejected},
    {"NegativeExponentDigitLeftOver", ExponentLimit, "1E-5000", Rejected},
    {"ExponentWithoutLimit", Core, "1E5000", Reads(1, 5000)},
    {"HugeExponentStopsCounting", Core, "1E-99999999999999999999", Reads(1, -9999999999)},

    {"TrailingBlanksCutFirst", GroupsBlanksCutFirst, "1 000 ", Reads(1000, 0), ',', ' '},
    {"TrailingBlanksSkippedAfter", Groups, "1 000 ", Rejected, ',', ' '},
    {"BlankDecimalSeparatorAfterTheDigits", Core, "5 ", Reads(5, 0), ' ', '.'},
};

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, Reads) {
    const ScanCase& c = GetParam();
    const DecimalScanner::Result result = DecimalScanner(c.grammar, c.decimal, c.thousands).Scan(c.text);
    // Ends the test on a mismatch, so that a wrong decision is not followed by four more failures
    // about a number nobody expected.
    ASSERT_EQ(result.accepted, c.expected.accepted);
    if (!result.accepted) return;
    EXPECT_EQ(result.negative, c.expected.negative);
    EXPECT_EQ(result.significand, c.expected.significand);
    EXPECT_EQ(result.exponent, c.expected.exponent);
    EXPECT_EQ(result.truncated, c.expected.truncated);
}

// GoogleTest makes test names of these, so they must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(DecimalScanner, ScanTable, ::testing::ValuesIn(ScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every digit, for the conversions that hand a text to a library: the runs as
// written, and the same number in C syntax.
struct RunsCase {
    const char* name;
    std::string_view text;
    // Keeps the group separators of the text, as in "1.000"; ReadCSyntax leaves them out.
    std::string_view integerDigits;
    std::string_view fractionDigits;
    // The exponent after the E alone: "-1.000,50E-3" has -3 here, not lowered by its two fraction
    // digits as Expected::exponent would be.
    std::int64_t writtenExponent;
    // Has no sign. An empty integer run becomes "0", and the exponent is written even when it is
    // zero: ",5" gives "0.5e0".
    const char* cSyntax;
};

const RunsCase RunsCases[] = {
    {"Grouped", "  -1.000,50E-3 ", "1.000", "50", -3, "1000.50e-3"},
    {"BareFraction", ",5", "", "5", 0, "0.5e0"},
    {"Integer", "7", "7", "", 0, "7e0"},
    {"ManyDigits", "0,000000000000000000001797693134862320E329", "0", "000000000000000000001797693134862320", 329,
     "0.000000000000000000001797693134862320e329"},
};

class RunsTable : public ::testing::TestWithParam<RunsCase> {};

TEST_P(RunsTable, KeepsEveryDigit) {
    const RunsCase& c = GetParam();
    const DecimalScanner::Result result = DecimalScanner(Groups, ',', '.').Scan(c.text);
    ASSERT_TRUE(result.accepted);
    EXPECT_EQ(result.integerDigits, c.integerDigits);
    EXPECT_EQ(result.fractionDigits, c.fractionDigits);
    EXPECT_EQ(result.writtenExponent, c.writtenExponent);
    const std::string cSyntax = DecimalScanner::ReadCSyntax(
        result.integerDigits, result.fractionDigits, result.writtenExponent, [](const char* first, const char* last) {
            // The end of the range must point at a terminating zero, so that a C function such as
            // strtod can take `first` alone.
            EXPECT_EQ(*last, '\0');
            return std::string(first, last);
        });
    EXPECT_EQ(cSyntax, c.cSyntax);
}

INSTANTIATE_TEST_SUITE_P(DecimalScanner, RunsTable, ::testing::ValuesIn(RunsCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
