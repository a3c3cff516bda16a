#include "calc/numbertext.h"

#include "calc/decimalscanner.h"
#include "calc/exception.h"
#include "calc/numberformatsettings.h"
#include "calc/powersoften.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace {

// No thousands separator, blanks on both sides, a lone separator reads as zero
// (",", "-,"), the exponent's digits are optional ("5E" is 5) and taken only
// while it is below 500, so that a digit left over rejects the text (1E5000).
constexpr DecimalScanner::Grammar StrictGrammar{
    .thousandsGroups = false,
    .loneSeparatorIsZero = true,
    .exponentNeedsDigits = false,
    .exponentDigitLimit = 500,
    .trailingBlanksCutFirst = false,
};

// Enough for every layout (at most a sign, 18 digits, a separator and
// "E-4951", or 15 places before the separator) and for the fixed-width
// copies' overshoot.
constexpr int FormatBufferSize = NumberTextBufferSize;

[[noreturn, gnu::cold]] void Reject(const AnsiString& text) {
    throw EConvertError("'" + text.str() + "' is not a valid floating point value");
}

locale_t ClassicLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

// Both factors exact: one correctly rounded operation.
bool ReadExact(const DecimalScanner::Result& number, long double& magnitude) {
    const std::int64_t power = number.exponent;
    if (number.truncated || power < -LargestExactExtendedPowerOfTen || power > LargestExactExtendedPowerOfTen)
        return false;
    const auto digits = static_cast<long double>(number.significand);
    magnitude = power >= 0 ? digits * ExtendedPowersOfTen[power] : digits / ExtendedPowersOfTen[-power];
    return true;
}

// Correctly rounded conversion for what the exact way cannot do: a non-zero
// digit beyond the 19th significant one, or a power of ten beyond 10^27.
[[gnu::noinline]] long double ReadNearest(std::string_view integerDigits, std::string_view fractionDigits,
                                          std::int64_t writtenExponent) {
    return DecimalScanner::ReadCSyntax(
        integerDigits, fractionDigits, writtenExponent,
        [](const char* first, const char*) { return strtold_l(first, nullptr, ClassicLocale()); });
}

// The form's digits followed by zeros, so that "filled up with 0 where the
// digits run out" is a plain copy. Copies move a fixed CopyWidth bytes and
// then advance by the count: a few register moves instead of a library call
// for a handful of bytes.
constexpr int CopyWidth = 24;

struct PaddedDigits {
    char bytes[48];

    explicit PaddedDigits(const DecimalForm& form) {
        std::memcpy(bytes, form.Digits, sizeof form.Digits);
        std::memset(bytes + sizeof form.Digits, '0', sizeof bytes - sizeof form.Digits);
        std::memset(bytes + form.DigitCount, '0', sizeof form.Digits);
    }
};

// count <= CopyWidth, from + CopyWidth within its array, out + CopyWidth
// within the buffer.
inline char* Copy(char* out, const char* from, int count) {
    std::memcpy(out, from, CopyWidth);
    return out + count;
}

// count <= 4
inline char* Zeros(char* out, int count) {
    std::memcpy(out, "0000", 4);
    return out + count;
}

char* WriteGeneralLayout(const DecimalForm& form, int precision, char separator, char* out) {
    const PaddedDigits digits(form);
    const int exponent = form.Exponent;
    const int count = form.DigitCount;
    if (form.Negative) *out++ = '-';
    if (exponent > precision || exponent < -3) {
        *out++ = digits.bytes[0];  // "0" for the zero form
        if (count > 1) {
            *out++ = separator;
            out = Copy(out, digits.bytes + 1, count - 1);
        }
        *out++ = 'E';
        const int power = count > 0 ? exponent - 1 : 0;
        return std::to_chars(out, out + 8, power).ptr;
    }
    if (exponent > 0) {
        out = Copy(out, digits.bytes, exponent);
        if (count > exponent) {
            *out++ = separator;
            out = Copy(out, digits.bytes + exponent, count - exponent);
        }
        return out;
    }
    *out++ = '0';
    if (count > 0) {
        *out++ = separator;
        out = Zeros(out, -exponent);
        out = Copy(out, digits.bytes, count);
    }
    return out;
}

}  // namespace

long double ParseDecimalText(const AnsiString& text) { return ParseDecimalText(text, NumberFormatSettings::Current()); }

long double ParseDecimalText(const AnsiString& text, const NumberFormatSettings& settings) {
    const DecimalScanner scanner(StrictGrammar, settings.DecimalSeparator, settings.ThousandSeparator);
    const DecimalScanner::Result number = scanner.Scan(text.view());
    if (!number.accepted) Reject(text);
    if (number.significand == 0) return number.negative ? -0.0L : 0.0L;
    long double value = 0;
    if (!ReadExact(number, value)) {
        value = ReadNearest(number.integerDigits, number.fractionDigits, number.writtenExponent);
        // Overflow rejects; underflow reads as zero or a denormal.
        if (__builtin_isinf(value)) Reject(text);
    }
    return number.negative ? -value : value;
}

namespace {

// Not-finite values are written without a sign; null when x is finite.
inline char* WriteSpecial(long double x, char* out) {
    if (__builtin_isnan(x)) [[unlikely]] {
        std::memcpy(out, "NAN", 3);
        return out + 3;
    }
    if (__builtin_isinf(x)) [[unlikely]] {
        std::memcpy(out, "INF", 3);
        return out + 3;
    }
    return nullptr;
}

// Each public form below gets a body of its own: one forwarding to another
// is split by the compiler into a check and a call, which costs the
// evaluation several per cent.
[[gnu::always_inline]] inline char* WriteGeneral(long double x, char* buffer, char separator) {
    if (char* end = WriteSpecial(x, buffer)) return end;
    // Not through the FormatGeneralNumber that hands out its form: a form
    // handed out by reference lives in memory, which costs this, the common
    // way, half as much again.
    const DecimalForm form = MakeDecimalForm(x, 15, 9999);
    return WriteGeneralLayout(form, 15, separator, buffer);
}

[[gnu::always_inline]] inline char* WriteFixed2(long double x, char* buffer, char separator) {
    if (char* end = WriteSpecial(x, buffer)) return end;
    const DecimalForm form = MakeDecimalForm(x, 8, 2);
    char* out = buffer;
    if (form.Exponent > 8) {
        out = WriteGeneralLayout(form, 8, separator, out);
    } else {
        // Here the exponent is at most 8; a value that rounded to zero has
        // no digits and no sign.
        const PaddedDigits digits(form);
        const int exponent = form.Exponent;
        if (form.Negative) *out++ = '-';
        const char* next = digits.bytes;
        if (exponent <= 0) {
            *out++ = '0';
        } else {
            out = Copy(out, next, exponent);
            next += exponent;
        }
        *out++ = separator;
        // One "0" per step below zero, at most two, then the next digits.
        const int leadingZeros = exponent < -2 ? 2 : exponent < 0 ? -exponent : 0;
        out = Zeros(out, leadingZeros);
        out = Copy(out, next, 2 - leadingZeros);
    }
    return out;
}

}  // namespace

char* FormatGeneralNumber(long double x, char* buffer) {
    return WriteGeneral(x, buffer, NumberFormatSettings::Current().DecimalSeparator);
}

char* FormatGeneralNumber(long double x, char* buffer, const NumberFormatSettings& settings) {
    return WriteGeneral(x, buffer, settings.DecimalSeparator);
}

char* FormatGeneralNumber(long double x, char* buffer, DecimalForm& form, const NumberFormatSettings& settings) {
    form = MakeDecimalForm(x, 15, 9999);
    return WriteGeneralLayout(form, 15, settings.DecimalSeparator, buffer);
}

AnsiString FormatGeneralNumber(long double x) { return FormatGeneralNumber(x, NumberFormatSettings::Current()); }

AnsiString FormatGeneralNumber(long double x, const NumberFormatSettings& settings) {
    char buffer[FormatBufferSize];
    const char* end = FormatGeneralNumber(x, buffer, settings);
    return AnsiString(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

char* FormatFixed2(long double x, char* buffer) {
    return WriteFixed2(x, buffer, NumberFormatSettings::Current().DecimalSeparator);
}

char* FormatFixed2(long double x, char* buffer, const NumberFormatSettings& settings) {
    return WriteFixed2(x, buffer, settings.DecimalSeparator);
}

AnsiString FormatFixed2(long double x) {
    char buffer[FormatBufferSize];
    const char* end = FormatFixed2(x, buffer);
    return AnsiString(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}
