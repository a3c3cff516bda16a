#include "calc/conversionservice.h"

#include "calc/exception.h"
#include "calc/numberformatsettings.h"
#include "calc/numbertext.h"
#include "calc/powersoften.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

[[noreturn]] void ThrowConversionFailure() { throw EVariantError("Invalid variant type conversion"); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Longer texts are rare; shorter ones are normalised on the stack.
constexpr std::size_t StackBufferSize = 64;

// NumberToText writes the largest double as 1.79769313486232E308, which lies
// above it. So that every written text reads back, significant digits up to
// these (with the power of ten of that text) read as the largest double.
bool AtMostLargestWrittenText(std::string_view mantissa) {
    constexpr std::string_view limit = "179769313486232";
    std::size_t matched = 0;
    bool leadingZero = true;
    for (const char c : mantissa) {
        if (!IsDigit(c) || (leadingZero && c == '0'))
            continue;
        leadingZero = false;
        if (matched < limit.size()) {
            if (c != limit[matched])
                return c < limit[matched];
            ++matched;
        } else if (c != '0') {
            return false;
        }
    }
    return true;
}

// The common texts, prices and totals as the grid holds them: [blanks]
// [sign] digits [decimal separator digits] [blanks], with few enough digits
// for one exact operation. Tests the characters in the order TextToNumber
// does and yields the double it would; false leaves every other text, valid
// or not, to it.
bool ReadPlainDecimal(std::string_view t, char decimal, char thousands, bool grouping, double& value) {
    std::size_t i = 0;
    std::size_t end = t.size();
    while (i < end && t[i] == ' ')
        ++i;
    while (end > i && t[end - 1] == ' ')
        --end;
    bool negative = false;
    if (i < end && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    for (; i < end && IsDigit(t[i]); ++i, ++digits)
        mantissa = mantissa * 10 + static_cast<unsigned>(t[i] - '0');
    std::size_t fractionDigits = 0;
    if (i < end) {
        if ((grouping && t[i] == thousands) || t[i] != decimal)
            return false;
        for (++i; i < end && IsDigit(t[i]); ++i, ++fractionDigits)
            mantissa = mantissa * 10 + static_cast<unsigned>(t[i] - '0');
        digits += fractionDigits;
    }
    // Nineteen digits, leading zeros included, cannot overflow the
    // accumulator.
    if (i != end || digits == 0 || digits > 19 || fractionDigits > 22 || mantissa > (std::uint64_t{1} << 53))
        return false;
    const double magnitude = static_cast<double>(mantissa) / kExactDoublePowersOfTen[fractionDigits];
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

// Accepted: [blanks] [+|-] digits [decimal separator digits] [E|e [+|-] digits] [blanks],
// with at least one digit before the exponent. The thousands separator may
// stand only between groups of exactly three integer digits, so a text in the
// other locale's notation is rejected rather than misread: with a comma as
// decimal separator "1.000,5" is 1000.5 but "12.5" fails, and with a point
// "9,99" fails instead of reading 999.
double TextToNumber(const AnsiString& text) { return TextViewToNumber(text.view()); }

double TextViewToNumber(std::string_view t) {
    const NumberFormatSettings& settings = NumberFormatSettings::Current();
    const char decimal = settings.DecimalSeparator;
    const char thousands = settings.ThousandSeparator;
    // A locale may fall back to the same character for both; it can then
    // only be the decimal separator.
    const bool grouping = thousands != decimal;

    if (double value; ReadPlainDecimal(t, decimal, thousands, grouping, value)) [[likely]]
        return value;
    std::size_t i = 0;
    std::size_t end = t.size();
    while (i < end && t[i] == ' ')
        ++i;
    while (end > i && t[end - 1] == ' ')
        --end;

    // The normalised C-syntax text is never longer than the trimmed one plus
    // the "0" put before a bare fraction.
    char stack[StackBufferSize];
    std::string heap;
    char* const buffer = end - i + 1 <= StackBufferSize ? stack : (heap.resize(end - i + 1), heap.data());
    char* out = buffer;

    bool negative = false;
    if (i < end && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        if (negative)
            *out++ = '-';
        ++i;
    }

    // Decimal magnitude of the first non-zero digit, counted as the power of
    // ten it stands for; only its sign matters, to tell an overflow from an
    // underflow when the value leaves the double range.
    std::int64_t leadingPower = 0;
    bool seenNonZero = false;
    // The digits as an integer while they fit, for the exact path below.
    std::uint64_t mantissa = 0;
    std::size_t significantDigits = 0;
    std::size_t integerDigits = 0;
    std::size_t groupLength = 0;
    bool grouped = false;
    for (; i < end; ++i) {
        const char c = t[i];
        if (IsDigit(c)) {
            *out++ = c;
            ++integerDigits;
            ++groupLength;
            if (mantissa != 0 || c != '0') {
                mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
                ++significantDigits;
            }
            if (seenNonZero)
                ++leadingPower;
            else if (c != '0')
                seenNonZero = true;
        } else if (grouping && c == thousands) {
            if (groupLength == 0 || groupLength > 3 || (grouped && groupLength != 3))
                ThrowConversionFailure();
            grouped = true;
            groupLength = 0;
        } else {
            break;
        }
    }
    if (grouped && groupLength != 3)
        ThrowConversionFailure();

    std::size_t fractionDigits = 0;
    if (i < end && t[i] == decimal) {
        ++i;
        if (integerDigits == 0)
            *out++ = '0';
        *out++ = '.';
        for (; i < end && IsDigit(t[i]); ++i) {
            *out++ = t[i];
            ++fractionDigits;
            if (mantissa != 0 || t[i] != '0') {
                mantissa = mantissa * 10 + static_cast<unsigned>(t[i] - '0');
                ++significantDigits;
            }
            if (!seenNonZero) {
                --leadingPower;
                seenNonZero = t[i] != '0';
            }
        }
    }
    if (integerDigits + fractionDigits == 0)
        ThrowConversionFailure();

    const char* const mantissaEnd = out;
    std::int64_t exponent = 0;
    if (i < end && (t[i] == 'E' || t[i] == 'e')) {
        ++i;
        *out++ = 'e';
        bool exponentNegative = false;
        if (i < end && (t[i] == '+' || t[i] == '-')) {
            exponentNegative = t[i] == '-';
            if (exponentNegative)
                *out++ = '-';
            ++i;
        }
        std::size_t exponentDigits = 0;
        for (; i < end && IsDigit(t[i]); ++i) {
            *out++ = t[i];
            ++exponentDigits;
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (t[i] - '0');
        }
        if (exponentDigits == 0)
            ThrowConversionFailure();
        if (exponentNegative)
            exponent = -exponent;
        leadingPower += exponent;
    }
    if (i != end)
        ThrowConversionFailure();

    // Digits and power of ten both exact in a double: one correctly rounded
    // operation, the same double from_chars gives. Nineteen digits cannot
    // overflow the accumulator; more may have, so they take the long way.
    const std::int64_t power = exponent - static_cast<std::int64_t>(fractionDigits);
    if (significantDigits <= 19 && mantissa <= (std::uint64_t{1} << 53) && power >= -22 && power <= 22) {
        const double digits = static_cast<double>(mantissa);
        const double magnitude =
            power >= 0 ? digits * kExactDoublePowersOfTen[power] : digits / kExactDoublePowersOfTen[-power];
        return negative ? -magnitude : magnitude;
    }

    double value = 0;
    const auto [ptr, ec] = std::from_chars(buffer, out, value);
    if (ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero, like any underflow here;
        // too large is a failure.
        if (leadingPower < 0)
            return negative ? -0.0 : 0.0;
        if (leadingPower == std::numeric_limits<double>::max_exponent10 &&
            AtMostLargestWrittenText(std::string_view(buffer, mantissaEnd - buffer)))
            return negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
        ThrowConversionFailure();
    }
    if (ec != std::errc() || ptr != out)
        ThrowConversionFailure();
    return value;
}

// The layout of FormatGeneralNumber, 15 significant digits. Every total is
// re-read from its text before the profits are computed, so this choice fixes
// their precision: a total enters the profit rounded to 15 digits. Fifteen is
// the most a double holds for every decimal text, so TextToNumber reads each
// text back to a double whose text is the same.
AnsiString NumberToText(double value) {
    if (!std::isfinite(value))
        ThrowConversionFailure();
    return FormatGeneralNumber(value);
}

char* NumberToText(double value, char* buffer) {
    if (!std::isfinite(value))
        ThrowConversionFailure();
    return FormatGeneralNumber(value, buffer);
}

namespace {

// What ReadPlainDecimal makes of the general layout of `form` without an
// exponent, computed from the form's digits: the same integer of all the
// text's digits divided by the same power of ten. False for the layouts with
// an exponent, and where the separator could be misread as a digit.
bool ReadBackPlainLayout(const DecimalForm& form, char separator, double& value) {
    constexpr int Precision = 15;
    const int exponent = form.Exponent;
    const int count = form.DigitCount;
    if (count == 0) {
        value = 0;
        return true;
    }
    if (exponent > Precision || exponent < -3 || IsDigit(separator))
        return false;
    std::uint64_t digits = 0;
    for (int i = 0; i < count; ++i)
        digits = digits * 10 + static_cast<unsigned>(form.Digits[i] - '0');
    // Fifteen digits and at most fifteen before the separator: below 2^53,
    // and at most 18 places after it.
    std::uint64_t mantissa = digits;
    int fractionDigits = count - exponent;
    for (; fractionDigits < 0; ++fractionDigits)
        mantissa *= 10;
    const double magnitude = static_cast<double>(mantissa) / kExactDoublePowersOfTen[fractionDigits];
    value = form.Negative ? -magnitude : magnitude;
    return true;
}

} // namespace

char* NumberToText(double value, char* buffer, std::optional<double>& readBack) {
    if (!std::isfinite(value))
        ThrowConversionFailure();
    DecimalForm form;
    char* const end = FormatGeneralNumber(value, buffer, form);
    double plain = 0;
    if (ReadBackPlainLayout(form, NumberFormatSettings::Current().DecimalSeparator, plain)) {
        readBack = plain;
    } else {
        readBack.reset();
    }
    return end;
}

float CastToSingle(double value) {
    const float single = static_cast<float>(value);
    if (!std::isfinite(single))
        ThrowConversionFailure();
    return single;
}
