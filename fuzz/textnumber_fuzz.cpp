// TextToNumber and NumberToText under a comma and under a point as decimal
// separator.
//
// An accepted text must read as the double nearest to the decimal number it
// shows (strtod_l in the C locale after dropping the thousands separators and
// writing the decimal one as a point); a plain decimal text that fits a double
// must be accepted; the empty and the all-blank text must not. A rejection is
// EVariantError "Invalid variant type conversion" and nothing else. Every text
// NumberToText writes must read back to a double whose text is the same, for
// the values read from the input and for its first eight bytes as a double.

#include "fuzzcheck.h"

#include "calc/conversionservice.h"
#include "calc/exception.h"
#include "calc/numberformatsettings.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <optional>
#include <string>
#include <string_view>

namespace {

using fuzzcheck::Escaped;

const std::string ConversionFailure = "Invalid variant type conversion";

locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

std::string Show(double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g (%a)", x, x);
    return buffer;
}

std::string Context(std::string_view text) {
    return " for " + Escaped(text) + " with '" + std::string(1, NumberFormatSettings::Current().DecimalSeparator) +
           "' as decimal separator";
}

bool Blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// [blanks] [sign] digits [separator digits] [E [sign] digits] [blanks], with
// a digit before the exponent; no thousands separator.
bool PlainDecimal(std::string_view text, char decimal) {
    std::size_t i = 0;
    const auto digits = [&] {
        std::size_t n = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++n;
        return n;
    };
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == decimal) {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    while (i < text.size() && text[i] == ' ') ++i;
    return i == text.size();
}

// The nearest double to what the text shows, with a flag for a value beyond
// the double range; nothing when it is not a decimal number at all.
struct Shown {
    double value;
    bool overflow;
};

std::optional<Shown> ShownValue(std::string_view text) {
    const NumberFormatSettings& settings = NumberFormatSettings::Current();
    std::string c;
    for (const char byte : text) {
        if (byte == settings.ThousandSeparator && settings.ThousandSeparator != settings.DecimalSeparator) continue;
        c += byte == settings.DecimalSeparator ? '.' : byte;
    }
    const std::size_t first = c.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    c = c.substr(first, c.find_last_not_of(' ') - first + 1);
    if (c.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(c.c_str(), &end, CLocale());
    if (end != c.c_str() + c.size()) return std::nullopt;
    return Shown{value, std::isinf(value)};
}

std::optional<double> Convert(std::string_view text) {
    try {
        return TextToNumber(AnsiString(text));
    } catch (const EVariantError& error) {
        FUZZ_CHECK(error.Message() == ConversionFailure, "message " + Escaped(error.Message()) + Context(text));
        return std::nullopt;
    }
}

// A text NumberToText wrote reads back as the value it shows, and that value
// is written as the same text.
void CheckWrittenText(const std::string& text, double from) {
    const std::optional<double> read = Convert(text);
    FUZZ_CHECK(read, "the text " + Escaped(text) + " of " + Show(from) + " does not read back" + Context(text));
    const std::optional<Shown> shown = ShownValue(text);
    FUZZ_CHECK(shown, "NumberToText wrote " + Escaped(text) + " for " + Show(from));
    // The largest double is written rounded up to 15 digits, beyond the range:
    // it must still read as the largest double.
    const double expected = shown->overflow ? std::copysign(DBL_MAX, shown->value) : shown->value;
    FUZZ_CHECK(*read == expected, "read back as " + Show(*read) + ", the text shows " + Show(expected) + Context(text));
    const std::string again = NumberToText(*read).str();
    FUZZ_CHECK(again == text, Show(*read) + " is written " + Escaped(again) + ", it was read from " + Escaped(text));
}

void CheckText(std::string_view input) {
    const std::optional<double> value = Convert(input);
    if (!value) {
        const std::optional<Shown> shown = ShownValue(input);
        FUZZ_CHECK(!PlainDecimal(input, NumberFormatSettings::Current().DecimalSeparator) || (shown && shown->overflow),
                   "a plain decimal text that fits a double is rejected" + Context(input));
        return;
    }
    FUZZ_CHECK(!Blank(input), "the empty or blank text is accepted as " + Show(*value) + Context(input));
    FUZZ_CHECK(std::isfinite(*value), "accepted as " + Show(*value) + Context(input));
    const std::optional<Shown> shown = ShownValue(input);
    FUZZ_CHECK(shown, "accepted as " + Show(*value) + ", not a decimal number" + Context(input));
    FUZZ_CHECK(!shown->overflow || std::fabs(*value) == DBL_MAX,
               "accepted as " + Show(*value) + ", beyond the double range" + Context(input));
    if (!shown->overflow)
        FUZZ_CHECK(*value == shown->value,
                   "read as " + Show(*value) + ", the text shows " + Show(shown->value) + Context(input));
    CheckWrittenText(NumberToText(*value).str(), *value);
}

void CheckDouble(double x) {
    if (!std::isfinite(x)) {
        try {
            const std::string text = NumberToText(x).str();
            fuzzcheck::Fail("NumberToText(" + Show(x) + ") wrote " + Escaped(text));
        } catch (const EVariantError& error) {
            FUZZ_CHECK(error.Message() == ConversionFailure, "message " + Escaped(error.Message()));
        }
        return;
    }
    CheckWrittenText(NumberToText(x).str(), x);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    double raw = 0;
    if (size >= sizeof raw) std::memcpy(&raw, data, sizeof raw);
    for (const char decimal : {',', '.'}) {
        const ScopedFormatSettings settings(decimal, decimal == ',' ? '.' : ',');
        CheckText(input);
        if (size >= sizeof raw) CheckDouble(raw);
    }
    return 0;
}
