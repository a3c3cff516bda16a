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
constexpr Grammar kCore{};
constexpr Grammar kGroups{.thousandsGroups = true};
constexpr Grammar kLoneSeparator{.loneSeparatorIsZero = true};
constexpr Grammar kOptionalExponentDigits{.exponentNeedsDigits = false};
constexpr Grammar kExponentLimit{.exponentDigitLimit = 500};
constexpr Grammar kGroupsBlanksCutFirst{.thousandsGroups = true, .trailingBlanksCutFirst = true};

struct Expected {
    bool accepted = false;
    bool negative = false;
    std::uint64_t significand = 0;
    std::int64_t exponent = 0;
    bool truncated = false;
};

constexpr Expected Reads(std::uint64_t significand, std::int64_t exponent) {
    return {true, false, significand, exponent, false};
}
constexpr Expected ReadsNegative(std::uint64_t significand, std::int64_t exponent) {
    return {true, true, significand, exponent, false};
}
constexpr Expected ReadsTruncated(std::uint64_t significand, std::int64_t exponent) {
    return {true, false, significand, exponent, true};
}
constexpr Expected kRejected{};

struct ScanCase {
    const char* name;
    Grammar grammar;
    std::string_view text;
    Expected expected;
    char decimal = ',';
    char thousands = '.';
};

const ScanCase kScanCases[] = {
    {"Integer", kCore, "12", Reads(12, 0)},
    {"Fraction", kCore, "12,375", Reads(12375, -3)},
    {"BlanksAndMinus", kCore, "  -9,99  ", ReadsNegative(999, -2)},
    {"Plus", kCore, "+5", Reads(5, 0)},
    {"LeadingZerosAreNotSignificant", kCore, "000,0015", Reads(15, -4)},
    {"SeparatorWithoutFraction", kCore, "5,", Reads(5, 0)},
    {"SeparatorWithoutInteger", kCore, ",5", Reads(5, -1)},
    {"Exponent", kCore, "2,5E-3", Reads(25, -4)},
    {"LowerCaseExponentWithPlus", kCore, "2,5e+3", Reads(25, 2)},
    {"NineteenDigitsStayExact", kCore, "1234567890123456789", Reads(1234567890123456789, 0)},
    {"ZerosBeyondNineteenDigitsShiftTheExponent", kCore, "12345678901234567890", Reads(1234567890123456789, 1)},
    {"NonZeroBeyondNineteenDigitsTruncates", kCore, "0,12345678901234567891", ReadsTruncated(1234567890123456789, -19)},
    {"LeadingZerosBeyondNineteenDigits", kCore, "00000000000000000000012,5", Reads(125, -1)},
    {"ManyIntegerDigitsTruncate", kCore, "98765432109876543210123", ReadsTruncated(9876543210987654321u, 4)},

    {"Empty", kCore, "", kRejected},
    {"OnlyBlanks", kCore, "   ", kRejected},
    {"LoneSign", kCore, "-", kRejected},
    {"TwoSigns", kCore, "+-5", kRejected},
    {"BlankAfterSign", kCore, "- 5", kRejected},
    {"BlankInside", kCore, "1 000", kRejected},
    {"Tab", kCore, "\t5", kRejected},
    {"TrailingLetter", kCore, "5a", kRejected},
    {"TwoDecimalSeparators", kCore, "1,5,5", kRejected},
    {"ExponentWithoutMantissa", kCore, "E5", kRejected},
    {"SeparatorInExponent", kCore, "1E2,5", kRejected},

    {"GroupsRead", kGroups, "-12.345.678,25", ReadsNegative(1234567825, -2)},
    {"GroupsNotInTheGrammar", kCore, "1.000,5", kRejected},
    {"GroupOfFour", kGroups, "1.0000", kRejected},
    {"GroupOfTwo", kGroups, "1.00", kRejected},
    {"LeadingGroupOfFour", kGroups, "1234.567", kRejected},
    {"GroupWithoutLeadingDigits", kGroups, ".000", kRejected},
    {"TwoGroupSeparators", kGroups, "1..000", kRejected},
    {"TrailingGroupSeparator", kGroups, "1.000.", kRejected},
    {"GroupInFraction", kGroups, "1,000.000", kRejected},
    {"SameCharacterForBothIsTheDecimalSeparator", kGroups, "1,000", Reads(1000, -3), ',', ','},

    {"LoneSeparatorIsZero", kLoneSeparator, "-,", ReadsNegative(0, 0)},
    {"LoneSeparatorRejected", kCore, ",", kRejected},
    {"LoneSeparatorTakesAnExponent", kLoneSeparator, ",E5", Reads(0, 5)},

    {"ExponentDigitsOptional", kOptionalExponentDigits, "5E-", Reads(5, 0)},
    {"ExponentDigitsRequired", kCore, "5E", kRejected},
    {"ExponentSignWithoutDigits", kCore, "5E+", kRejected},

    {"ExponentBelowTheLimit", kExponentLimit, "1E499", Reads(1, 499)},
    {"ExponentLeadingZerosBelowTheLimit", kExponentLimit, "1E00000000002", Reads(1, 2)},
    {"ExponentDigitLeftOverAtTheLimit", kExponentLimit, "1E5000", kRejected},
    {"NegativeExponentDigitLeftOver", kExponentLimit, "1E-5000", kRejected},
    {"ExponentWithoutLimit", kCore, "1E5000", Reads(1, 5000)},
    {"HugeExponentStopsCounting", kCore, "1E-99999999999999999999", Reads(1, -9999999999)},

    {"TrailingBlanksCutFirst", kGroupsBlanksCutFirst, "1 000 ", Reads(1000, 0), ',', ' '},
    {"TrailingBlanksSkippedAfter", kGroups, "1 000 ", kRejected, ',', ' '},
    {"BlankDecimalSeparatorAfterTheDigits", kCore, "5 ", Reads(5, 0), ' ', '.'},
};

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, Reads) {
    const ScanCase& c = GetParam();
    const DecimalScanner::Result result = DecimalScanner(c.grammar, c.decimal, c.thousands).Scan(c.text);
    ASSERT_EQ(result.accepted, c.expected.accepted);
    if (!result.accepted)
        return;
    EXPECT_EQ(result.negative, c.expected.negative);
    EXPECT_EQ(result.significand, c.expected.significand);
    EXPECT_EQ(result.exponent, c.expected.exponent);
    EXPECT_EQ(result.truncated, c.expected.truncated);
}

INSTANTIATE_TEST_SUITE_P(DecimalScanner, ScanTable, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every digit, for the conversions that hand a text to a library: the runs as
// written, and the same number in C syntax.
struct RunsCase {
    const char* name;
    std::string_view text;
    std::string_view integerDigits;
    std::string_view fractionDigits;
    std::int64_t writtenExponent;
    const char* cSyntax;
};

const RunsCase kRunsCases[] = {
    {"Grouped", "  -1.000,50E-3 ", "1.000", "50", -3, "1000.50e-3"},
    {"BareFraction", ",5", "", "5", 0, "0.5e0"},
    {"Integer", "7", "7", "", 0, "7e0"},
    {"ManyDigits", "0,000000000000000000001797693134862320E329", "0", "000000000000000000001797693134862320", 329,
     "0.000000000000000000001797693134862320e329"},
};

class RunsTable : public ::testing::TestWithParam<RunsCase> {};

TEST_P(RunsTable, KeepsEveryDigit) {
    const RunsCase& c = GetParam();
    const DecimalScanner::Result result = DecimalScanner(kGroups, ',', '.').Scan(c.text);
    ASSERT_TRUE(result.accepted);
    EXPECT_EQ(result.integerDigits, c.integerDigits);
    EXPECT_EQ(result.fractionDigits, c.fractionDigits);
    EXPECT_EQ(result.writtenExponent, c.writtenExponent);
    const std::string cSyntax =
        DecimalScanner::ReadCSyntax(result.integerDigits, result.fractionDigits, result.writtenExponent,
                                    [](const char* first, const char* last) {
                                        EXPECT_EQ(*last, '\0');
                                        return std::string(first, last);
                                    });
    EXPECT_EQ(cSyntax, c.cSyntax);
}

INSTANTIATE_TEST_SUITE_P(DecimalScanner, RunsTable, ::testing::ValuesIn(kRunsCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
