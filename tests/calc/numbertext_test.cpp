/*
 * Tests the conversions between decimal text and extended floating-point numbers in both
 * directions. ParseDecimalText is checked against tables of accepted and rejected texts and
 * against strtold on generated ones. MakeDecimalForm, which gives rounded digits and an exponent,
 * is checked on chosen values, on integers and over the whole exponent range; FormatGeneralNumber
 * and FormatFixed2 are checked by the text they write. The parsing and formatting tables run under
 * both separator settings, which the fixtures install for the length of one test.
 */
#include "calc/numbertext.h"

#include "calc/decimalform.h"
#include "calctesting.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <random>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Test output names a table row by its name.
using calctesting::operator<<;

using namespace std::string_literals;
using calctesting::CatchFailure;
using calctesting::InCurrentSeparators;
using calctesting::Separators;
using calctesting::TypeName;

constexpr long double Inf = std::numeric_limits<long double>::infinity();
constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();

const auto BothSeparators = ::testing::Values(calctesting::CommaDecimal, calctesting::PointDecimal);

// Every table runs once per separator setting; texts are written for the
// comma setting and swapped for the other (calctesting::InCurrentSeparators).
template <class Case>
class UnderBothSeparators : public ::testing::TestWithParam<std::tuple<Case, Separators>> {
protected:
    // The base class depends on Case, so GetParam is found only through this->.
    const Case& Row() const { return std::get<0>(this->GetParam()); }

private:
    // Set while the fixture is constructed, before the test body runs, so InCurrentSeparators and
    // the conversion called there see the same separators. Destroying the fixture restores the
    // earlier ones.
    ScopedFormatSettings settings_{std::get<1>(this->GetParam()).decimal, std::get<1>(this->GetParam()).thousands};
};

// Each row runs twice, and test names within a suite must be unique, so the name of the separator
// setting is appended to that of the row.
template <class Info>
std::string CaseName(const Info& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

// --- ParseDecimalText ------------------------------------------------------

struct ParseCase {
    const char* name;
    std::string text;
    long double value;
};

// Some rows sit on exact limits. 18446744073709551617 is 2^64 + 1, halfway between the
// neighbouring extended values 2^64 and 2^64 + 2, and goes to the even one, 2^64. An exponent
// letter with no digits after it is accepted and ignored, so "5E+" reads as 5. A result too small
// for a denormal is zero, not a failure.
const ParseCase ParseCases[] = {
    {"Integer", "12", 12},
    {"Decimal", "12,375", 12.375L},
    {"Commission", "     9,99", 9.99L},
    {"Negative", "-13,73", -13.73L},
    {"PlusSign", "+7", 7},
    {"BlanksAround", "  12,5  ", 12.5L},
    {"LoneSeparator", ",", 0},
    {"SeparatorThenDigit", ",5", 0.5L},
    {"DigitThenSeparator", "5,", 5},
    {"SignedLoneSeparator", "-,", 0},
    {"LeadingZeros", "0000000000000000000000012,5", 12.5L},
    {"LowerCaseExponent", "1,5e3", 1500},
    {"UpperCaseNegativeExponent", "2,5E-3", 0.0025L},
    {"ExponentLetterAlone", "5E", 5},
    {"ExponentAndPlusAlone", "5E+", 5},
    {"ExponentAndMinusAlone", "5e-", 5},
    {"BlankAfterExponent", "1E2 ", 100},
    {"ExponentLeadingZerosKeepReading", "1E00000000002", 100},
    {"LargeExponentWithinCap", "1E499", 1e499L},
    {"UnderflowReadsZero", "1E-4999", 0},
    {"UnderflowToDenormal", "3,6E-4951", 3.6e-4951L},
    {"ZeroWithHugeExponent", "0E4999", 0},
    {"LargestFinite", "1,18973149535723176502E4932", LDBL_MAX},
    {"NineteenDigits", "9999999999999999999", 9999999999999999999.0L},
    {"TwentyDigitsRoundToEven", "18446744073709551617", 18446744073709551616.0L},
    {"ThirtyDigits", "123456789012345678901234567890", 123456789012345678901234567890.0L},
    {"LongFraction", "0,1000000000000000000000000000001", 0.1000000000000000000000000000001L},
    {"TinyFraction", "0,000000000000000000000000000001", 1e-30L},
    {"PowerBeyondExactRange", "7E28", 7e28L},
};

using ParseTest = UnderBothSeparators<ParseCase>;

TEST_P(ParseTest, ReadsTheValue) {
    // The comparison is exact, without a tolerance, so an error in the last bit fails. It does not
    // tell -0 from 0, which matters for the row "-,".
    const long double value = ParseDecimalText(InCurrentSeparators(Row().text));
    EXPECT_EQ(value, Row().value);
}

INSTANTIATE_TEST_SUITE_P(ParseDecimalText, ParseTest,
                         ::testing::Combine(::testing::ValuesIn(ParseCases), BothSeparators),
                         [](const auto& info) { return CaseName(info); });

struct RejectCase {
    const char* name;
    // A std::string rather than a character pointer, because the ZeroByte row holds a zero byte in
    // its text and a pointer would lose everything from there on.
    std::string text;
};

// Out-of-range numbers fail just as bad syntax does. The exponent is capped: 1E-4999 still reads
// as zero in the table above, but 1E-5000 is rejected because a digit is left over, although its
// value would also round to zero. Rows with the wrong separator stay wrong under the point
// setting, since both separators are swapped: "12.5" becomes "12,5".
const RejectCase RejectCases[] = {
    {"Empty", ""},
    {"OnlyBlanks", "   "},
    {"LoneMinus", "-"},
    {"LonePlus", " + "},
    {"TwoSigns", "--5"},
    {"TabBefore", "\t12,5"},
    {"TabAfter", "12,5\t"},
    {"BlankAfterSign", "- 5"},
    {"BlankInside", "12 5"},
    {"OtherSeparator", "12.5"},
    {"Grouping", "1.000,5"},
    {"TwoSeparators", "1,2,3"},
    {"Currency", "$5"},
    {"Letters", "abc"},
    {"TrailingLetter", "5x"},
    {"ExponentWithoutMantissa", "E5"},
    {"SignedExponentWithoutMantissa", "-e5"},
    {"SeparatorInExponent", "1E2,5"},
    {"BlankInExponent", "1E 2"},
    {"ExponentCapLeavesADigit", "1E5000"},
    {"NegativeExponentCapLeavesADigit", "1E-5000"},
    {"Overflow", "1E4999"},
    {"OverflowJustAboveLargest", "1,2E4932"},
    {"OverflowFromManyDigits", "9" + std::string(5000, '9')},
    {"FractionNotation", "12 3/8"},
    {"HexNotation", "0x10"},
    {"InfinityWord", "INF"},
    {"NotANumberWord", "NAN"},
    {"ZeroByte", "5\0"s},
};

using RejectTest = UnderBothSeparators<RejectCase>;

TEST_P(RejectTest, FailsWithTheWholeTextInTheMessage) {
    const std::string text = InCurrentSeparators(Row().text);
    const auto thrown = CatchFailure([&] { ParseDecimalText(text); });
    EXPECT_EQ(TypeName(thrown.type), TypeName(&typeid(EConvertError)));
    // The quoted text is the one after the swap, so the row "1.000,5" must appear as "1,000.5"
    // under the point setting.
    EXPECT_EQ(thrown.message, "'" + text + "' is not a valid floating point value");
}

INSTANTIATE_TEST_SUITE_P(ParseDecimalText, RejectTest,
                         ::testing::Combine(::testing::ValuesIn(RejectCases), BothSeparators),
                         [](const auto& info) { return CaseName(info); });

TEST(ParseDecimalText, RejectionMessageQuotesTheTextAsGiven) {
    ScopedFormatSettings comma(',', '.');
    const auto thrown = CatchFailure([] { ParseDecimalText("abc"); });
    EXPECT_EQ(thrown.message, "'abc' is not a valid floating point value");
    // Blanks around a number are skipped when it is read, but the message must still show them.
    const auto blanks = CatchFailure([] { ParseDecimalText("  1 2  "); });
    EXPECT_EQ(blanks.message, "'  1 2  ' is not a valid floating point value");
}

// The result must be the decimal text's correctly rounded extended value;
// glibc's strtold in the C locale is the reference.
class ParsePropertyTest : public ::testing::TestWithParam<Separators> {
protected:
    ScopedFormatSettings settings{GetParam().decimal, GetParam().thousands};
};

TEST_P(ParsePropertyTest, MatchesCorrectlyRoundedConversion) {
    // A locale object of its own keeps the reference on the decimal point, whatever locale the
    // process has set.
    const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
    // The fixed seed gives the same texts on every run, so a failure can be repeated. Adding or
    // moving a call to random changes all texts after it.
    std::mt19937_64 random(20240611);
    // Yields 0 to bound - 1; the bound must be positive, as zero would divide by zero.
    auto below = [&](int bound) { return static_cast<int>(random() % static_cast<std::uint64_t>(bound)); };
    auto digits = [&](int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s.push_back(static_cast<char>('0' + below(10)));
        return s;
    };
    for (int i = 0; i < 4000; ++i) {
        // Half of the texts are prices and totals, half anything the syntax
        // allows: long digit strings, exponents up to the cap's edge.
        const bool typical = i % 2 == 0;
        // The count itself may be 0, which gives texts such as ",25" with no integer part; an
        // empty fraction likewise gives "12,".
        const std::string integer = digits(typical ? below(9) : below(30));
        const bool separator = below(3) != 0;
        std::string fraction = separator ? digits(typical ? below(4) : below(30)) : "";
        std::string mantissa = integer + (separator ? "." : "") + fraction;
        // Without a digit on either side the mantissa would be empty or a lone separator, which
        // strtold does not take as a number.
        if (integer.empty() && fraction.empty()) mantissa = "7";
        std::string exponent;
        if (!typical && below(2)) {
            // One exponent in four ranges up to 4999, the largest magnitude the parser reads; 5000
            // would be rejected for its syntax and no longer match strtold. The others stay below
            // 40, where results are mostly finite and nonzero.
            const int magnitude = below(4) == 0 ? below(5000) : below(40);
            exponent = (below(2) ? "e-" : "E") + std::to_string(magnitude);
        }
        const std::string sign = below(4) == 0 ? "-" : "";
        const std::string reference = sign + mantissa + exponent;
        const long double expected = strtold_l(reference.c_str(), nullptr, classic);

        std::string text = reference;
        // The reference holds no grouping, so replacing the point is enough and no swap is needed.
        for (char& c : text)
            if (c == '.') c = GetParam().decimal;
        // On overflow strtold returns infinity while ParseDecimalText throws, so the two outcomes
        // are matched here. Underflow needs no case of its own: both must give the same denormal
        // or zero.
        if (__builtin_isinf(expected)) {
            EXPECT_THROW(ParseDecimalText(text), EConvertError) << text;
        } else {
            long double value = 0;
            EXPECT_NO_THROW(value = ParseDecimalText(text)) << text;
            EXPECT_EQ(value, expected) << text;
        }
    }
    // Reached even after mismatches, because the EXPECT checks in the loop do not leave the test.
    freelocale(classic);
}

INSTANTIATE_TEST_SUITE_P(ParseDecimalText, ParsePropertyTest, BothSeparators,
                         [](const auto& info) { return std::string(info.param.name); });

// --- MakeDecimalForm -------------------------------------------------------

struct FormCase {
    const char* name;
    long double value;
    // The most significant digits to keep, while decimals limits the digits after the point; the
    // stricter limit wins. With 8 and 2, 123456789 is cut to eight digits and 1.995 to three. A
    // decimals value of 9999 is large enough to have no effect in these rows.
    int precision;
    int decimals;
    const char* digits;
    // Places the point before the first digit: the value is 0.DIGITS times ten to this power.
    // 12.375 has the digits 12375 and exponent 2, since 0.12375 * 10^2 = 12.375.
    int exponent;
    bool negative;
};

const FormCase FormCases[] = {
    {"Price", 12.375L, 15, 9999, "12375", 2, false},
    {"Zero", 0.0L, 15, 9999, "", 0, false},
    {"NegativeZero", -0.0L, 15, 9999, "", 0, false},
    {"Negative", -2.5L, 18, 9999, "25", 1, true},
    {"AllEighteenDigits", 1.0L / 3, 18, 9999, "333333333333333333", 0, false},
    {"EighteenDigitsRoundedUp", 2.0L / 3, 18, 9999, "666666666666666667", 0, false},
    {"PrecisionRoundsHalfUp", 2.0L / 3, 17, 9999, "66666666666666667", 0, false},
    {"DecimalsRoundHalfUp", 0.125L, 8, 2, "13", 0, false},
    // Half up on the 18-digit expansion, not the binary value: 0.125 - 2^-67
    // expands to 0.125000000000000000 and rounds up.
    {"EighteenDigitsDecideTheTie", 0.125L - 0x1p-67L, 8, 2, "13", 0, false},
    {"SingleNearestToHalfCentRoundsToZero", 0.005f, 8, 2, "", -2, false},
    {"DoubleNearestToHalfCentRoundsUp", 0.005, 8, 2, "1", -1, false},
    {"NegativeRoundingToZeroLosesSign", -0.004L, 8, 2, "", -2, false},
    {"BelowAllDecimals", 1e-20L, 8, 2, "", 0, false},
    {"CarryOutOfTheFirstDigit", 99999999.5L, 8, 2, "1", 9, false},
    {"CarryIntoEarlierDigit", 1.995L, 8, 2, "2", 1, false},
    {"PrecisionBeforeDecimals", 123456789.0L, 8, 2, "12345679", 9, false},
    {"NoDecimals", 9.5L, 2, 0, "1", 2, false},
    {"HalfWithoutDecimalsRoundsToOne", 0.5L, 8, 0, "1", 1, false},
    {"EstimateTooLow", 12.375L, 18, 9999, "12375", 2, false},
    {"PowerOfTen", 1e15L, 15, 9999, "1", 16, false},
    {"EstimateTooHigh", 0x1p-681, 15, 9999, "996719495109757", -205, false},
    {"LargestExtended", LDBL_MAX, 15, 9999, "118973149535723", 4933, false},
    {"SmallestDenormalExtended", std::numeric_limits<long double>::denorm_min(), 15, 9999, "364519953188247", -4950,
     false},
};

class FormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(FormTest, GivesDigitsAndExponent) {
    const auto& c = GetParam();
    const DecimalForm form = MakeDecimalForm(c.value, c.precision, c.decimals);
    // The text is built from DigitCount, so the check does not rely on a terminating zero after
    // the digits.
    EXPECT_EQ(std::string(form.Digits, form.DigitCount), c.digits);
    EXPECT_EQ(form.Exponent, c.exponent);
    EXPECT_EQ(form.Negative, c.negative);
}

INSTANTIATE_TEST_SUITE_P(MakeDecimalForm, FormTest, ::testing::ValuesIn(FormCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both special values have no digits, just like zero, so Exponent has to be looked at before an
// empty digit string is taken to mean zero. The sign is checked for infinity only.
TEST(MakeDecimalForm, MarksInfinityAndNotANumber) {
    const DecimalForm negativeInfinity = MakeDecimalForm(-Inf, 15, 9999);
    EXPECT_EQ(negativeInfinity.Exponent, DecimalForm::InfinityExponent);
    EXPECT_TRUE(negativeInfinity.Negative);
    EXPECT_EQ(negativeInfinity.DigitCount, 0);
    const DecimalForm notANumber = MakeDecimalForm(NaN, 15, 9999);
    EXPECT_EQ(notANumber.Exponent, DecimalForm::NotANumberExponent);
    EXPECT_EQ(notANumber.DigitCount, 0);
}

// Integers below 10^18 are exact in extended and scale exactly, so all their
// digits must come out unchanged, also around powers of two and of ten where
// the digit-count estimate is off.
TEST(MakeDecimalForm, KeepsEveryDigitOfIntegersBelowTenToTheEighteen) {
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> values;
    // The values lie on and beside each power of ten, where the number of digits changes. For p =
    // 1 the term p - 1 + (p == 1) gives 1 instead of 0.
    for (std::uint64_t p = 1; p < 1000000000000000000ULL; p *= 10)
        values.insert(values.end(), {p, p - 1 + (p == 1), p + 1, 9 * p, 9 * p + 1});
    // The last value of the final round, 2^60 - 1, is already above 10^18 and is dropped by the
    // range check in the loop below.
    for (int bit = 0; bit < 60; ++bit)
        values.insert(values.end(),
                      {std::uint64_t{1} << bit, (std::uint64_t{1} << bit) + 1, (std::uint64_t{2} << bit) - 1});
    // The remainder is taken before the shift. Shifting by up to 59 bits spreads the values over
    // all lengths; without it nearly all would have 17 or 18 digits.
    for (int i = 0; i < 3000; ++i) values.push_back(random() % 1000000000000000000ULL >> (random() % 60));
    for (const std::uint64_t value : values) {
        // Zero can come from the shift above and has to be skipped: its text would be stripped to
        // nothing and back() called on an empty string.
        if (value == 0 || value >= 1000000000000000000ULL) continue;
        std::string expected = std::to_string(value);
        // Taken before the trailing zeros go, because they still count for the exponent: 1200 is
        // expected as digits 12 with exponent 4.
        const int length = static_cast<int>(expected.size());
        while (expected.back() == '0') expected.pop_back();
        const DecimalForm form = MakeDecimalForm(static_cast<long double>(value), 18, 9999);
        EXPECT_EQ(std::string(form.Digits, form.DigitCount), expected) << value;
        EXPECT_EQ(form.Exponent, length) << value;
    }
}

// Over the whole extended range, the 18 digits lie within one unit of the
// exact expansion's (the tolerance of scaling with rounded powers of ten).
TEST(MakeDecimalForm, EighteenDigitsWithinOneUnitOverTheWholeRange) {
    std::mt19937_64 random(11);
    for (int i = 0; i < 4000; ++i) {
        // Random significand with the integer bit set (or clear, for the
        // denormals at exponent field 0) and a random exponent field.
        const int field = static_cast<int>(random() % 0x7FFF);
        // The field drawn above stops at 0x7FFE, as 0x7FFF is the exponent of infinities and NaNs.
        std::uint64_t significand = random();
        // The extended format stores its integer bit, bit 63, explicitly, so normal numbers need
        // it set. For denormals the first shift clears it and the second, by up to 62 more, also
        // reaches the smallest ones; that can leave zero, which is skipped.
        significand = field == 0 ? (significand >> 1) >> (random() % 63) : significand | (std::uint64_t{1} << 63);
        if (significand == 0) continue;
        unsigned char bytes[sizeof(long double)] = {};
        // Relies on the x87 layout in little-endian order: eight bytes of significand, then two
        // with the sign and exponent. The sign bit stays clear, so all values are positive.
        std::memcpy(bytes, &significand, 8);
        const std::uint16_t signAndExponent = static_cast<std::uint16_t>(field);
        std::memcpy(bytes + 8, &signAndExponent, 2);
        long double x;
        std::memcpy(&x, bytes, sizeof x);

        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 17).ptr;
        const std::string exact(buffer, end);  // d.ddddddddddddddddde±ppp
        // Joins the digit before the point with the 17 after it into one 18-digit integer, which
        // fits 64 bits.
        std::uint64_t expectedDigits = std::stoull(exact.substr(0, 1) + exact.substr(2, 17));
        // Index 19 is the 'e', so the exponent starts at 20. One is added because scientific form
        // puts the point after the first digit and DecimalForm before it: 1.2375e+01 corresponds
        // to exponent 2.
        int expectedExponent = std::stoi(exact.substr(20)) + 1;

        const DecimalForm form = MakeDecimalForm(x, 18, 9999);
        std::string padded(form.Digits, form.DigitCount);
        // Puts back the trailing zeros that the form leaves out, so that both integers count units
        // of the 18th digit.
        padded.resize(18, '0');
        std::uint64_t digits = std::stoull(padded);
        int exponent = form.Exponent;
        // 999...9 against 100...0 one exponent higher is a difference of one unit.
        if (exponent == expectedExponent + 1 && digits == 100000000000000000ULL) {
            // The same value on the lower exponent's scale: 10^17 with exponent e + 1 equals 10^18
            // with exponent e, one unit above 999999999999999999.
            digits = 1000000000000000000ULL;
            exponent = expectedExponent;
        } else if (expectedExponent == exponent + 1 && expectedDigits == 100000000000000000ULL) {
            expectedDigits = 1000000000000000000ULL;
            expectedExponent = exponent;
        }
        // Stops the test on a mismatch, since digits at different exponents cannot be compared by
        // subtraction.
        ASSERT_EQ(exponent, expectedExponent) << exact;
        // The integers are unsigned, so the smaller is taken from the larger; the other way round
        // would wrap to a huge number.
        const std::uint64_t difference = digits > expectedDigits ? digits - expectedDigits : expectedDigits - digits;
        EXPECT_LE(difference, 1u) << exact << " got " << padded;
    }
}

// --- FormatGeneralNumber ---------------------------------------------------

struct FormatCase {
    const char* name;
    // Literals of type double or float keep their own rounding error when widened, and the
    // expected text shows it: -13.73f is written as -13,7299995422363.
    long double value;
    const char* text;
};

// Fifteen significant digits are kept, and the rounded result decides the notation:
// 999999999999999.9 rounds up to 10^15, which no longer fits fifteen integer digits and becomes
// 1E15. On the small side 0.0001 is still written out and 0.00001 is not. Infinity loses its sign.
const FormatCase GeneralCases[] = {
    {"Price", 12.375L, "12,375"},
    {"OneThird", 1.0 / 3, "0,333333333333333"},
    {"TwoThirdsRoundsUp", 2.0 / 3, "0,666666666666667"},
    {"Hundred", 100, "100"},
    {"FifteenDigitInteger", 123456789012345.0L, "123456789012345"},
    {"NegativeFifteenNines", -999999999999999.0L, "-999999999999999"},
    {"TenToTheFifteen", 1e15L, "1E15"},
    {"FifteenNinesPointNineRoundsUp", 999999999999999.9L, "1E15"},
    {"LargeWithFraction", 1.5e20L, "1,5E20"},
    {"TenThousandth", 0.0001L, "0,0001"},
    {"HundredThousandth", 0.00001L, "1E-5"},
    {"NegativeSmall", -0.00000025L, "-2,5E-7"},
    {"Zero", 0.0L, "0"},
    {"NegativeZero", -0.0L, "0"},
    {"DoubleTotal", 133.74, "133,74"},
    {"DoubleTenth", 0.1, "0,1"},
    {"SingleProfit", -13.73f, "-13,7299995422363"},
    {"FifteenSignificantDigits", 1.23456789012345678L, "1,23456789012346"},
    {"EstimateTooHigh", 0x1p-681, "9,96719495109757E-206"},
    {"EstimateTooHighAgain", 0x1p-877, "9,9241610332961E-265"},
    {"LargestDouble", DBL_MAX, "1,79769313486232E308"},
    {"SmallestDouble", std::numeric_limits<double>::denorm_min(), "4,94065645841247E-324"},
    {"LargestExtended", LDBL_MAX, "1,18973149535723E4932"},
    {"SmallestExtended", std::numeric_limits<long double>::denorm_min(), "3,64519953188247E-4951"},
    {"Infinity", Inf, "INF"},
    {"NegativeInfinity", -Inf, "INF"},
    {"NotANumber", NaN, "NAN"},
};

using GeneralTest = UnderBothSeparators<FormatCase>;

TEST_P(GeneralTest, WritesTheText) {
    EXPECT_EQ(FormatGeneralNumber(Row().value).str(), InCurrentSeparators(Row().text));
}

INSTANTIATE_TEST_SUITE_P(FormatGeneralNumber, GeneralTest,
                         ::testing::Combine(::testing::ValuesIn(GeneralCases), BothSeparators),
                         [](const auto& info) { return CaseName(info); });

// --- FormatFixed2 ----------------------------------------------------------

const FormatCase FixedCases[] = {
    {"RoundsHalfUp", 0.125L, "0,13"},
    {"NegativeRoundsHalfUp", -0.125L, "-0,13"},
    {"ThreeEighths", 0.375L, "0,38"},
    {"PadsDecimals", 2.5L, "2,50"},
    {"NegativeInteger", -200, "-200,00"},
    {"Zero", 0.0L, "0,00"},
    {"NegativeZero", -0.0L, "0,00"},
    {"EightSignificantDigits", 1234567.891, "1234567,90"},
    {"EightDigitInteger", 12345678, "12345678,00"},
    {"NegativeEightDigitInteger", -12345678, "-12345678,00"},
    {"EightDigitsRoundUpTheLast", 12345678.9, "12345679,00"},
    {"EightNinesStay", 99999999.4, "99999999,00"},
    {"EightNinesPointFiveGoExponent", 99999999.5, "1E8"},
    {"NegativeEightNinesPointFive", -99999999.5, "-1E8"},
    {"NineDigitInteger", 123456789, "1,2345679E8"},
    {"NegativeNineDigitInteger", -123456789, "-1,2345679E8"},
    {"TenToTheEight", 1e8, "1E8"},
    {"Large", 1.5e15, "1,5E15"},
    {"BelowHalfCent", 0.004, "0,00"},
    {"NegativeBelowHalfCent", -0.004, "0,00"},
    {"NegativeAboveHalfCent", -0.006, "-0,01"},
    {"DoubleHalfCent", 0.005, "0,01"},
    {"SingleHalfCent", 0.005f, "0,00"},
    {"OneCent", 0.01, "0,01"},
    {"FiveCents", 0.05, "0,05"},
    {"TenToTheMinusTwenty", 1e-20L, "0,00"},
    {"DoubleJustBelowTie", 9.995, "9,99"},
    {"EighteenDigitsDecideTheTie", 0.125L - 0x1p-67L, "0,13"},
    {"SingleProfit", -13.73f, "-13,73"},
    {"SinglePercent", -10.2654f, "-10,27"},
    {"Infinity", Inf, "INF"},
    {"NegativeInfinity", -Inf, "INF"},
    {"NotANumber", -NaN, "NAN"},
};

using FixedTest = UnderBothSeparators<FormatCase>;

TEST_P(FixedTest, WritesTheText) { EXPECT_EQ(FormatFixed2(Row().value).str(), InCurrentSeparators(Row().text)); }

INSTANTIATE_TEST_SUITE_P(FormatFixed2, FixedTest, ::testing::Combine(::testing::ValuesIn(FixedCases), BothSeparators),
                         [](const auto& info) { return CaseName(info); });

}  // namespace
