// ParseDecimalText under a comma and under a point as decimal separator,
// against an independent reading of its grammar and strtold_l in the C locale
// as the correctly rounded value: an accepted text must give exactly that
// value, a rejected one EConvertError with the whole text in its message.

#include "fuzzcheck.h"

#include "calc/exception.h"
#include "calc/numberformatsettings.h"
#include "calc/numbertext.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>
#include <string_view>

namespace {

using fuzzcheck::Escaped;

// The text in C syntax ("-12.5e3"), or nothing when the grammar rejects it:
// blanks, an optional sign, digits, the decimal separator and digits, at
// least one digit or the separator, "E" or "e" with an optional sign and
// digits taken while the exponent is below 500, blanks, the end.
struct Reading {
    bool negative = false;
    bool anyDigit = false;
    std::string cText;
};

std::optional<Reading> Read(std::string_view text, char separator) {
    Reading reading;
    std::size_t i = 0;
    const auto at = [&](char c) { return i < text.size() && text[i] == c; };
    const auto digit = [&] { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };

    while (at(' ')) ++i;
    if (at('+') || at('-')) {
        reading.negative = text[i] == '-';
        reading.cText += text[i++];
    }
    bool any = false;
    while (digit()) {
        reading.cText += text[i++];
        reading.anyDigit = any = true;
    }
    if (at(separator)) {
        ++i;
        reading.cText += '.';
        any = true;
        while (digit()) {
            reading.cText += text[i++];
            reading.anyDigit = true;
        }
    }
    if (!any) return std::nullopt;
    if (at('E') || at('e')) {
        ++i;
        bool negativeExponent = false;
        if (at('+') || at('-')) negativeExponent = text[i++] == '-';
        int exponent = 0;
        while (digit() && exponent < 500) exponent = exponent * 10 + (text[i++] - '0');
        reading.cText += negativeExponent ? "e-" : "e";
        reading.cText += std::to_string(exponent);
    }
    while (at(' ')) ++i;
    if (i != text.size()) return std::nullopt;
    return reading;
}

locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

std::string Show(long double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.21Lg (%La)", x, x);
    return buffer;
}

void Check(std::string_view input, char decimal, char thousands) {
    const ScopedFormatSettings settings(decimal, thousands);
    const std::string context =
        " for " + Escaped(input) + " with '" + std::string(1, decimal) + "' as decimal separator";

    // Nothing: the text must be rejected; otherwise the value it must read as.
    std::optional<long double> expected;
    if (const std::optional<Reading> reading = Read(input, decimal)) {
        long double value = reading->negative ? -0.0L : 0.0L;
        if (reading->anyDigit) value = strtold_l(reading->cText.c_str(), nullptr, CLocale());
        if (!std::isinf(value)) expected = value;
    }

    long double parsed = 0;
    try {
        parsed = ParseDecimalText(AnsiString(input));
    } catch (const EConvertError& error) {
        const std::string message = "'" + std::string(input) + "' is not a valid floating point value";
        FUZZ_CHECK(error.Message() == message, "message " + Escaped(error.Message()) + context);
        FUZZ_CHECK(!expected, "rejected, expected " + Show(*expected) + context);
        return;
    }
    FUZZ_CHECK(expected, "accepted as " + Show(parsed) + ", expected a rejection" + context);
    FUZZ_CHECK(parsed == *expected && std::signbit(parsed) == std::signbit(*expected),
               "read as " + Show(parsed) + ", expected " + Show(*expected) + context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Check(input, ',', '.');
    Check(input, '.', ',');
    return 0;
}
