#include "calc/conversionservice.h"

#include "calc/decimalscanner.h"
#include "calc/exception.h"
#include "calc/numberformatsettings.h"
#include "calc/numbertext.h"
#include "calc/powersoften.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

namespace {

[[noreturn]] void ThrowConversionFailure() { throw EVariantError("Invalid variant type conversion"); }

// [blanks] [+|-] digits [decimal separator digits] [E|e [+|-] digits] [blanks],
// with at least one digit before the exponent. The thousands separator may
// stand only between groups of exactly three integer digits, so a text in the
// other locale's notation is rejected rather than misread: with a comma as
// decimal separator "1.000,5" is 1000.5 but "12.5" fails, and with a point
// "9,99" fails instead of reading 999.
constexpr DecimalScanner::Grammar VariantGrammar{
    .thousandsGroups = true,
    .loneSeparatorIsZero = false,
    .exponentNeedsDigits = true,
    .exponentDigitLimit = 0,
    .trailingBlanksCutFirst = true,
};

// Digits and power of ten both exact in a double: one correctly rounded
// operation, the same double from_chars gives. The prices and totals the grid
// holds all take this way.
bool ReadExact(const DecimalScanner::Result& number, double& magnitude) {
    const std::int64_t power = number.exponent;
    if (number.truncated || number.significand > (std::uint64_t{1} << 53) || power < -LargestExactDoublePowerOfTen ||
        power > LargestExactDoublePowerOfTen)
        return false;
    const double digits = static_cast<double>(number.significand);
    magnitude = power >= 0 ? digits * ExactDoublePowersOfTen[power] : digits / ExactDoublePowersOfTen[-power];
    return true;
}

// NumberToText writes the largest double as 1.79769313486232E308, which lies
// above it. So that every written text reads back, significant digits up to
// these (with the power of ten of that text) read as the largest double.
bool AtMostLargestWrittenText(std::uint64_t nineteenDigits, bool truncated) {
    constexpr std::uint64_t limit = 1'797'693'134'862'320'000;
    return truncated ? nineteenDigits < limit : nineteenDigits <= limit;
}

// What the exact way cannot take: from_chars on every digit, in C syntax.
// Nothing where the value lies beyond the double range.
[[gnu::noinline]] std::optional<double> ReadNearest(std::string_view integerDigits, std::string_view fractionDigits,
                                                    std::int64_t writtenExponent) {
    double value = 0;
    const std::errc ec = DecimalScanner::ReadCSyntax(integerDigits, fractionDigits, writtenExponent,
                                                     [&value](const char* first, const char* last) {
                                                         const auto [end, error] = std::from_chars(first, last, value);
                                                         return end == last ? error : std::errc::invalid_argument;
                                                     });
    if (ec == std::errc::result_out_of_range) return std::nullopt;
    if (ec != std::errc()) ThrowConversionFailure();
    return value;
}

// Too small for a double reads as zero, like any underflow here; too large is
// a failure.
[[gnu::cold, gnu::noinline]] double BeyondTheRange(std::uint64_t significand, std::int64_t exponent, bool truncated) {
    // The power of ten of the first digit, and the significand widened to
    // nineteen digits.
    int count = 1;
    while (count < DecimalScanner::SignificandDigits && significand >= IntegerPowersOfTen[count]) ++count;
    const std::int64_t leadingPower = exponent + count - 1;
    const std::uint64_t digits = significand * IntegerPowersOfTen[DecimalScanner::SignificandDigits - count];
    if (leadingPower < 0) return 0;
    if (leadingPower == std::numeric_limits<double>::max_exponent10 && AtMostLargestWrittenText(digits, truncated))
        return std::numeric_limits<double>::max();
    ThrowConversionFailure();
}

}  // namespace

double TextToNumber(const AnsiString& text) { return TextViewToNumber(text.view()); }

double TextViewToNumber(std::string_view text) { return TextViewToNumber(text, NumberFormatSettings::Current()); }

double TextViewToNumber(std::string_view text, const NumberFormatSettings& settings) {
    const DecimalScanner scanner(VariantGrammar, settings.DecimalSeparator, settings.ThousandSeparator);
    const DecimalScanner::Result number = scanner.Scan(text);
    if (!number.accepted) ThrowConversionFailure();
    double magnitude = 0;
    if (!ReadExact(number, magnitude)) [[unlikely]] {
        const std::optional<double> nearest =
            ReadNearest(number.integerDigits, number.fractionDigits, number.writtenExponent);
        magnitude = nearest ? *nearest : BeyondTheRange(number.significand, number.exponent, number.truncated);
    }
    return number.negative ? -magnitude : magnitude;
}

// The layout of FormatGeneralNumber, 15 significant digits. Every total is
// re-read from its text before the profits are computed, so this choice fixes
// their precision: a total enters the profit rounded to 15 digits. Fifteen is
// the most a double holds for every decimal text, so TextToNumber reads each
// text back to a double whose text is the same.
AnsiString NumberToText(double value) {
    if (!std::isfinite(value)) ThrowConversionFailure();
    return FormatGeneralNumber(value);
}

char* NumberToText(double value, char* buffer) { return NumberToText(value, buffer, NumberFormatSettings::Current()); }

char* NumberToText(double value, char* buffer, const NumberFormatSettings& settings) {
    if (!std::isfinite(value)) ThrowConversionFailure();
    return FormatGeneralNumber(value, buffer, settings);
}

namespace {

// What TextToNumber makes of the general layout of `form` without an
// exponent, computed from the form's digits: the same integer of all the
// text's digits divided by the same power of ten. Nothing for the layouts with
// an exponent, and where the separator could be misread as a digit.
std::optional<double> ReadBackPlainLayout(const DecimalForm& form, char separator) {
    constexpr int Precision = 15;
    const int exponent = form.Exponent;
    const int count = form.DigitCount;
    if (count == 0) return 0.0;
    if (exponent > Precision || exponent < -3 || IsDecimalDigit(separator)) return std::nullopt;
    // Fifteen digits and at most fifteen before the separator: below 2^53,
    // and at most 18 places after it.
    std::uint64_t mantissa = 0;
    for (int i = 0; i < count; ++i) mantissa = mantissa * 10 + static_cast<unsigned>(form.Digits[i] - '0');
    int fractionDigits = count - exponent;
    for (; fractionDigits < 0; ++fractionDigits) mantissa *= 10;
    const double magnitude = static_cast<double>(mantissa) / ExactDoublePowersOfTen[fractionDigits];
    return form.Negative ? -magnitude : magnitude;
}

}  // namespace

char* NumberToText(double value, char* buffer, std::optional<double>& readBack) {
    return NumberToText(value, buffer, readBack, NumberFormatSettings::Current());
}

char* NumberToText(double value, char* buffer, std::optional<double>& readBack, const NumberFormatSettings& settings) {
    if (!std::isfinite(value)) ThrowConversionFailure();
    DecimalForm form;
    char* const end = FormatGeneralNumber(value, buffer, form, settings);
    readBack = ReadBackPlainLayout(form, settings.DecimalSeparator);
    return end;
}

float CastToSingle(double value) {
    const float single = static_cast<float>(value);
    if (!std::isfinite(single)) ThrowConversionFailure();
    return single;
}
