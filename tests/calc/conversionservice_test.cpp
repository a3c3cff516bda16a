/*
 * Checks the conversions between text, double and single: reading a number under the current
 * separators, writing one with up to 15 significant digits, and casting to single. Tables fix the
 * accepted and rejected forms, and most of them run under both separator settings. Generated
 * values then test properties no table can cover: a written text reads back to a double that
 * writes the same text, reading agrees bit for bit with std::from_chars, and the read-back offered
 * by NumberToText equals a real read. The separators are shared state, so each test that reads or
 * writes text sets them before its first conversion.
 */
#include "calc/conversionservice.h"

#include "calc/exception.h"
#include "calc/numberformatsettings.h"
#include "calc/numbertext.h"
#include "tests/calc/calctesting.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdlib>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>
#include <ostream>
#include <string>
#include <tuple>

namespace {

using namespace calctesting;

// ---------------------------------------------------------------------------
// TextToNumber. Texts in comma form; under the point setting the two
// separators swap.

struct ReadCase {
    const char* name;
    // Not owned: the text must outlive the table, which string literals do and the two long
    // strings below do as well.
    const char* text;
    double value;
    // False means the read must fail with EVariantError; value is then unused.
    bool accepted;
};

// GoogleTest finds PrintTo through the namespace of the row type. The operator<< of calctesting
// would not be found that way, because such a lookup ignores using directives.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

ReadCase Reads(const char* name, const char* text, double value) { return {name, text, value, true}; }
ReadCase Rejects(const char* name, const char* text) { return {name, text, 0, false}; }

// One after 80 zeros is the 81st decimal place, hence 1e-81. Both strings must be defined above
// the table, which keeps pointers into them and is initialised after them in file order.
const std::string LongFraction = "0," + std::string(80, '0') + "1";
const std::string ManyDigits = std::string(70, '9');

// The largest double needs care: cut to 15 digits it is written 1,79769313486232E308, which is
// slightly more than DBL_MAX and would normally round to infinity. That text must still read as
// DBL_MAX, or a written number could not be read back, while 1,797693134862321E308, just above it,
// is rejected. Too small a number gives zero instead of a failure. 9007199254740993 is 2^53 + 1,
// halfway between two doubles, and goes to the even one.
const ReadCase ReadCases[] = {
    Reads("Zero", "0", 0),
    Reads("Integer", "12", 12),
    Reads("Decimal", "12,375", 12.375),
    Reads("DefaultCommission", "     9,99", 9.99),
    Reads("TrailingBlanks", "9,99   ", 9.99),
    Reads("PlusSign", "+5", 5),
    Reads("MinusSign", "  -12,375 ", -12.375),
    Reads("NearestDouble", "0,1", 0.1),
    Reads("BareFraction", ",5", 0.5),
    Reads("NoFractionDigits", "5,", 5),
    Reads("LeadingZeros", "007", 7),
    Reads("OneGroup", "1.000", 1000),
    Reads("GroupsAndFraction", "1.000,5", 1000.5),
    Reads("SeveralGroups", "-12.345.678,25", -12345678.25),
    Reads("ZeroGroups", "0.000", 0),
    Reads("ExponentAsWritten", "6,103515625E-5", 6.103515625e-5),
    Reads("ExponentLargeAsWritten", "1,5E20", 1.5e20),
    Reads("ExponentLowerCase", "2,5e3", 2500),
    Reads("ExponentPlus", "2,5E+3", 2500),
    Reads("ExponentOfGroupedNumber", "1.000E3", 1e6),
    Reads("FifteenDigitTotal", "133,74", 133.74),
    Reads("LargestDouble", "1,7976931348623157E308", DBL_MAX),
    Reads("LargestWrittenText", "1,79769313486232E308", DBL_MAX),
    Reads("LargestWrittenTextNegative", "-1,79769313486232E308", -DBL_MAX),
    Reads("SmallestDenormal", "4,94065645841247E-324", 0x1p-1074),
    Reads("BelowDenormalsIsZero", "1E-400", 0),
    Reads("HugeNegativeExponentIsZero", "5E-99999999999999999999", 0),
    Reads("ManyDigitsRoundCorrectly", "9007199254740993", 9007199254740992.0),
    Reads("LongText", LongFraction.c_str(), 1e-81),
    Reads("LongInteger", ManyDigits.c_str(), 1e70),

    Rejects("Empty", ""),
    Rejects("OneBlank", " "),
    Rejects("Blanks", "     "),
    Rejects("LoneMinus", "-"),
    Rejects("LonePlus", " + "),
    Rejects("LoneDecimalSeparator", ","),
    Rejects("OtherNotation", "12.5"),
    Rejects("OtherNotationCommission", "9.99"),
    Rejects("GroupOfFour", "1.0000"),
    Rejects("GroupOfTwo", "1.00"),
    Rejects("LeadingGroupTooLong", "1234.567"),
    Rejects("GroupWithoutLeadingDigits", ".000"),
    Rejects("TwoGroupSeparators", "1..000"),
    Rejects("TrailingGroupSeparator", "1.000."),
    Rejects("GroupInFraction", "1,000.000"),
    Rejects("TwoDecimalSeparators", "1,5,5"),
    Rejects("BlankInside", "1 000"),
    Rejects("BlankAfterSign", "- 5"),
    Rejects("TwoSigns", "+-5"),
    Rejects("Tab", "\t5"),
    Rejects("TrailingTab", "5\t"),
    Rejects("Word", "abc"),
    Rejects("TrailingLetter", "5a"),
    Rejects("Currency", "$5"),
    Rejects("Parentheses", "(5)"),
    Rejects("ExponentWithoutDigits", "5E"),
    Rejects("ExponentSignWithoutDigits", "5E+"),
    Rejects("ExponentOnly", "E5"),
    Rejects("ExponentWithFraction", "1E1,5"),
    Rejects("Fraction", "1/2"),
    Rejects("BeyondDouble", "1E309"),
    Rejects("JustAboveLargestWrittenText", "1,797693134862321E308"),
    Rejects("HugeExponent", "1E99999999999999999999"),
    Rejects("Infinity", "INF"),
    Rejects("NotANumber", "NAN"),
};

// Each row runs once for each separator setting, so a rule that holds for only one of them shows
// up under its own test name.
class TextToNumberTable : public ::testing::TestWithParam<std::tuple<ReadCase, Separators>> {};

TEST_P(TextToNumberTable, Reads) {
    const auto& [c, separators] = GetParam();
    // Must come before InCurrentSeparators, which looks at the current decimal separator to decide
    // whether to swap: "12,375" stays as it is here or becomes "12.375".
    ScopedFormatSettings settings(separators.decimal, separators.thousands);
    const AnsiString text(InCurrentSeparators(c.text));
    if (!c.accepted) {
        const Thrown thrown = CatchFailure([&] { TextToNumber(text); });
        // If the text is wrongly accepted, the type is null and shows as "nothing" in the failure
        // output.
        EXPECT_EQ(TypeName(thrown.type), TypeName(&typeid(EVariantError)));
        EXPECT_EQ(thrown.message, "Invalid variant type conversion");
        return;
    }
    EXPECT_EQ(TextToNumber(text), c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextToNumberTable,
                         ::testing::Combine(::testing::ValuesIn(ReadCases),
                                            ::testing::Values(CommaDecimal, PointDecimal)),
                         [](const auto& info) {
                             // Joins both names, as in Decimal_PointDecimal, because test names
                             // within a suite must be unique and every row occurs twice.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// When both separators are the same character it can only be the decimal one.
TEST(TextToNumber, SameCharacterForBothSeparatorsGroupsNothing) {
    ScopedFormatSettings settings(',', ',');
    EXPECT_EQ(TextToNumber(AnsiString("1,5")), 1.5);
    // With two different separators a comma for thousands would make this 1000; here it is one
    // with three zero decimals.
    EXPECT_EQ(TextToNumber(AnsiString("1,000")), 1.0);
    // The second comma is a second decimal separator, not a group, so the text is rejected.
    EXPECT_THROW(TextToNumber(AnsiString("1,000,5")), EVariantError);
}

TEST(TextToNumber, FollowsAChangeOfTheSeparators) {
    // The text object is shared by both reads, so a number remembered from the first read must not
    // answer the second.
    const AnsiString text("1,5");
    {
        ScopedFormatSettings settings(',', '.');
        EXPECT_EQ(TextToNumber(text), 1.5);
    }
    ScopedFormatSettings settings('.', ',');
    // The comma now separates thousands, and a single digit after it is no full group of three.
    EXPECT_THROW(TextToNumber(text), EVariantError);
}

// ---------------------------------------------------------------------------
// NumberToText and the round trip through it.

struct WriteCase {
    const char* name;
    double value;
    const char* text;  // comma form; null for a failure
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// Fifteen digits is the limit, and 1e15 would need sixteen, so it is written with an exponent. The
// sign of negative zero is dropped in the text. Infinities and NaN have no text and must fail.
const WriteCase WriteCases[] = {
    {"Total", 133.74, "133,74"},
    {"Negative", -0.5, "-0,5"},
    {"Integral", 120, "120"},
    {"Zero", 0, "0"},
    {"NegativeZero", -0.0, "0"},
    {"FifteenDigits", 1.0 / 3, "0,333333333333333"},
    {"ExponentLarge", 1e15, "1E15"},
    {"ExponentSmall", 1e-5, "1E-5"},
    {"ExponentNegative", -2.5e-7, "-2,5E-7"},
    {"Infinite", HUGE_VAL, nullptr},
    {"NegativeInfinite", -HUGE_VAL, nullptr},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(), nullptr},
};

class NumberToTextTable : public ::testing::TestWithParam<std::tuple<WriteCase, Separators>> {};

TEST_P(NumberToTextTable, Writes) {
    const auto& [c, separators] = GetParam();
    ScopedFormatSettings settings(separators.decimal, separators.thousands);
    if (!c.text) {
        // The failure is the same as for an unreadable text, in both type and message.
        const Thrown thrown = CatchFailure([&] { NumberToText(c.value); });
        EXPECT_EQ(TypeName(thrown.type), TypeName(&typeid(EVariantError)));
        EXPECT_EQ(thrown.message, "Invalid variant type conversion");
        return;
    }
    EXPECT_EQ(NumberToText(c.value).str(), InCurrentSeparators(c.text));
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberToTextTable,
                         ::testing::Combine(::testing::ValuesIn(WriteCases),
                                            ::testing::Values(CommaDecimal, PointDecimal)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Half a unit of the 15th significant digit of x.
long double HalfUnitOf15thDigit(double x) {
    // For 133.74 the logarithm is about 2.13, so power is 2, the 15th digit stands for 1e-12, and
    // the result is 5e-13. x must not be zero: its logarithm is minus infinity, which has no int
    // value.
    const int power = static_cast<int>(std::floor(std::log10(std::fabs(static_cast<long double>(x)))));
    return 0.5L * std::pow(10.0L, power - 14);
}

void ExpectRoundTrip(double x) {
    const AnsiString text = NumberToText(x);
    const double back = TextToNumber(text);
    // Writing again must give the same text, even where back differs from x in its last bits.
    // ASSERT leaves only this helper, so a caller in a loop has to ask for the failure itself.
    ASSERT_EQ(NumberToText(back).str(), text.str()) << "x = " << std::hexfloat << x;
    // Zero has no 15th significant digit to measure by, so it returns before HalfUnitOf15thDigit.
    // Negative zero takes this path too, since its text is "0".
    if (x == 0) {
        EXPECT_EQ(back, 0);
        return;
    }
    // The text is within half a unit of its last digit; the double read from
    // it adds at most half a unit in its own last place.
    const long double error = std::fabs(static_cast<long double>(back) - x);
    // The factor just above one absorbs rounding in the logarithm and power. The second term
    // covers half a unit in the last place of a normal double; for denormals, whose spacing no
    // longer shrinks with the value, it would be too small.
    const long double allowed = HalfUnitOf15thDigit(x) * (1 + 1e-12L) + std::fabs(back) * 0x1p-53L;
    EXPECT_LE(error, allowed) << text.str() << " from x = " << std::hexfloat << x;
}

class RoundTrip : public ::testing::TestWithParam<Separators> {};

TEST_P(RoundTrip, EdgeValues) {
    ScopedFormatSettings settings(GetParam().decimal, GetParam().thousands);
    // Rounded to 15 digits, 999999999999999.9 carries into a sixteenth and so crosses into the
    // exponent form; 1e-5 and 0.0001 lie around the lower change of layout.
    const double values[] = {0.0,  -0.0, DBL_MAX, -DBL_MAX,          DBL_MIN, -DBL_MIN, 999999999999999.9,
                             1e15, 1e-5, 0.0001,  123456789012345.0, 0.1,     133.74,   -19.98};
    for (const double x : values) ExpectRoundTrip(x);
}

TEST_P(RoundTrip, GeneratedDoubles) {
    ScopedFormatSettings settings(GetParam().decimal, GetParam().thousands);
    // A fixed seed makes a failure repeatable.
    std::mt19937_64 random(20240611);
    // Any normal double, by its bits; and prices and totals as the grid holds them.
    std::uniform_int_distribution<std::uint64_t> exponent(1, 2046);
    // Together with exponents 1 to 2046 this covers normal doubles only: exponent 0 would give
    // zero and denormals, 2047 infinities and NaN.
    std::uniform_int_distribution<std::uint64_t> fraction(0, (std::uint64_t{1} << 52) - 1);
    std::uniform_real_distribution<double> amount(-1e7, 1e7);
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t sign = static_cast<std::uint64_t>(i & 1) << 63;
        // The shift binds tighter than the bitwise or, so the three parts land in bit 63, bits 52
        // to 62 and bits 0 to 51. The sign alternates with i.
        ExpectRoundTrip(std::bit_cast<double>(sign | exponent(random) << 52 | fraction(random)));
        ExpectRoundTrip(amount(random));
        // Ends the run at the first unstable text instead of reporting thousands of them.
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(BothSeparators, RoundTrip, ::testing::Values(CommaDecimal, PointDecimal),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// CastToSingle.

struct SingleCase {
    const char* name;
    double value;
    // Unused when accepted is false.
    float single;
    bool accepted;
};

void PrintTo(const SingleCase& c, std::ostream* os) { *os << c.name; }

// Halfway between the largest single and the next power of two: ties to even
// round it up, beyond the single range.
const double HalfwayAboveLargestSingle = static_cast<double>(FLT_MAX) + 0x1p103;

// 16777217 is 2^24 + 1, halfway between the singles 16777216 and 16777218, and goes to the even
// one. At the top, the double just below the halfway point still rounds down to FLT_MAX, while the
// halfway point itself fails.
const SingleCase SingleCases[] = {
    {"OneTenth", 0.1, 0.1f, true},
    {"Exact", -13.75, -13.75f, true},
    {"TieToEven", 16777217.0, 16777216.0f, true},
    {"LargestSingle", FLT_MAX, FLT_MAX, true},
    {"JustBelowHalfwayRoundsDown", std::nextafter(HalfwayAboveLargestSingle, 0.0), FLT_MAX, true},
    {"SmallestDenormal", 0x1p-149, 0x1p-149f, true},
    {"TooSmallIsZero", 1e-50, 0.0f, true},
    {"HalfwayRoundsToInfinity", HalfwayAboveLargestSingle, 0, false},
    {"TenToThe39", 1e39, 0, false},
    {"NegativeTenToThe39", -1e39, 0, false},
    {"Infinite", HUGE_VAL, 0, false},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(), 0, false},
};

class CastToSingleTable : public ::testing::TestWithParam<SingleCase> {};

TEST_P(CastToSingleTable, Casts) {
    const SingleCase& c = GetParam();
    if (!c.accepted) {
        const Thrown thrown = CatchFailure([&] { CastToSingle(c.value); });
        // Out of range is a conversion failure here, whereas NarrowToSingle raises EOverflow for
        // the same kind of value.
        EXPECT_EQ(TypeName(thrown.type), TypeName(&typeid(EVariantError)));
        EXPECT_EQ(thrown.message, "Invalid variant type conversion");
        return;
    }
    EXPECT_EQ(CastToSingle(c.value), c.single);
}

INSTANTIATE_TEST_SUITE_P(Cases, CastToSingleTable, ::testing::ValuesIn(SingleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// TextToNumber against std::from_chars on the same number written in C
// syntax, over seeded random decimal texts: short and long digit strings,
// leading zeros, fractions, exponents, signs, blanks. The count can be raised
// through QUILLBARN_DIFFERENTIAL_COUNT for a longer run.

int DifferentialCount() {
    // atoi gives 0 for a text that is no number, and the loop then generates nothing.
    if (const char* count = std::getenv("QUILLBARN_DIFFERENTIAL_COUNT")) return std::atoi(count);
    return 200'000;
}

// Builds each number twice from the same digits, as text in comma form and as c in C syntax, and
// compares the two reads. The comma form adds what from_chars does not take: blanks around the
// number and a plus sign. Thousands separators are never generated, so grouping is left to the
// tables.
TEST(TextToNumber, AgreesWithFromCharsOnGeneratedTexts) {
    ScopedFormatSettings settings(',', '.');
    std::mt19937_64 random(20261215);
    // Gives 0 to n - 1; n must be positive.
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
    // Without leadingZeros the first of several digits is 1 to 9, but a single digit may still be
    // 0. A count of 0 gives an empty string.
    auto digits = [&](int count, bool leadingZeros) {
        std::string s;
        for (int k = 0; k < count; ++k)
            s.push_back(static_cast<char>('0' + (k == 0 && !leadingZeros && count > 1 ? 1 + below(9) : below(10))));
        return s;
    };
    const int count = DifferentialCount();
    for (int i = 0; i < count; ++i) {
        // Mostly the lengths of prices and totals, sometimes beyond 19 digits.
        const int longest = below(8) == 0 ? 26 : 10;
        std::string whole = digits(below(longest + 1), below(6) == 0);
        std::string fraction = below(3) == 0 ? std::string() : digits(below(longest + 1), true);
        // Now and then the separator stands without a fraction, as in "5,", which must read as 5.
        const bool point = !fraction.empty() || below(4) == 0;
        // At least one digit is needed, as a bare sign or separator is rejected and there would be
        // no number to compare.
        if (whole.empty() && fraction.empty()) whole = digits(1 + below(3), true);
        const int sign = below(3);
        std::string exponent;
        if (below(4) == 0) {
            // Mostly small exponents; those up to 339 can leave the double range, and such texts
            // are skipped further down.
            exponent = std::to_string(below(5) == 0 ? below(340) : below(40));
            if (below(2) == 0) exponent.insert(0, "-");
        }

        std::string text(static_cast<std::size_t>(below(3)), ' ');
        std::string c = sign == 1 ? "-" : "";
        // Sign 1 is minus and 2 is plus; the plus goes into the text only.
        if (sign == 1)
            text += "-";
        else if (sign == 2)
            text += "+";
        text += whole;
        // An empty whole part becomes 0 in the C form, so ",5" is compared with "0.5".
        c += whole.empty() ? "0" : whole;
        if (point) {
            text += ",";
            c += ".";
        }
        text += fraction;
        c += fraction;
        if (!exponent.empty()) {
            text += (below(2) ? "E" : "e") + exponent;
            c += "e" + exponent;
        }
        text.append(static_cast<std::size_t>(below(3)), ' ');

        double expected = 0;
        const auto [ptr, ec] = std::from_chars(c.data(), c.data() + c.size(), expected);
        // Makes sure from_chars used the whole string; stopping early would give an expected value
        // for another number.
        ASSERT_EQ(ptr, c.data() + c.size()) << c;
        if (ec != std::errc()) continue;  // beyond the double range: rules of their own, tested above
        const double read = TextToNumber(text);
        // Comparing bits also tells -0 from 0, which == would not: "-0" must read as negative
        // zero.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(expected))
            << "'" << text << "' read as " << std::hexfloat << read << ", expected " << expected;
    }
}

// NumberToText's read-back, worked out from the digits, must be bit for bit
// what TextToNumber reads from the text: for totals and profits, the edges of
// the layout without an exponent, and random doubles of every size, under
// separators that read as such and under one that is a digit (then it is not
// worked out).
TEST(NumberToText, ReadBackIsWhatTheTextReadsAs) {
    std::mt19937_64 random(20241216);
    std::vector<double> values = {0.0,   -0.0,     1247.49,    -13.73,  133.74, 1e15,     999999999999999.0, 1e16,
                                  0.001, 0.000999, -0.0012345, 1.0 / 3, 2e-5,   123456.0, 1e14 + 0.5,        -9.99};
    for (int i = 0; i < 3000; ++i) {
        // Any 64 bits, so infinities and NaN occur too; the loop below passes over them, because
        // they cannot be written.
        values.push_back(std::bit_cast<double>(random()));
        // Mostly the sizes of prices and totals, with their long tails of digits.
        values.push_back(static_cast<double>(random() % 100000000) / 100.0 * (i % 2 ? 1 : -1) + 9.99);
        // An integer below 2^30 divided by a power of two up to 2^59, which gives small values
        // with long decimal tails.
        values.push_back(std::ldexp(static_cast<double>(random() % (1u << 30)), -static_cast<int>(random() % 60)));
    }
    const struct {
        char decimal;
        char thousands;
        bool workedOut;
    } settings[] = {{',', '.', true}, {'.', ',', true}, {' ', '.', true}, {'7', ',', false}};
    for (const auto& setting : settings) {
        ScopedFormatSettings scoped(setting.decimal, setting.thousands);
        int workedOut = 0;
        for (const double value : values) {
            if (!std::isfinite(value)) continue;
            char buffer[NumberTextBufferSize];
            // Fresh for each value, so a result left from the one before cannot be mistaken for
            // this one's.
            std::optional<double> readBack;
            const char* end = NumberToText(value, buffer, readBack);
            // The text ends at the returned pointer; the test relies on no terminating zero.
            const std::string text(static_cast<const char*>(buffer), end);
            // Both overloads must write the same text, whether or not a read-back was worked out.
            ASSERT_EQ(text, NumberToText(value).str());
            // An empty read-back is permitted for a single value; how many there are is judged
            // after the loop.
            if (!readBack) continue;
            // Counted so that leaving the read-back empty throughout cannot pass unnoticed: of 16
            // fixed and 9000 generated values, more than 4000 must be worked out under ordinary
            // separators.
            ++workedOut;
            const double read = TextToNumber(AnsiString(text));
            ASSERT_EQ(std::bit_cast<std::uint64_t>(*readBack), std::bit_cast<std::uint64_t>(read))
                << "'" << text << "' worked out as " << std::hexfloat << *readBack << ", reads as " << read;
        }
        // The common sizes are worked out, never where a digit separates.
        EXPECT_EQ(workedOut > 4000, setting.workedOut) << "separator '" << setting.decimal << "': " << workedOut;
    }
}

}  // namespace
