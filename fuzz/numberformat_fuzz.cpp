// FormatGeneralNumber and FormatFixed2 for extended, double and single values,
// under a comma and under a point, against the digit rules written out from
// scratch: the 18 significant digits of the exact value (glibc's "%.17Le"
// rounds the exact binary value), rounded half up to the precision and the
// decimals, then laid out. The 18 digits may come out one unit off in the
// last place when they are computed with a 64-bit significand, so a text
// that follows from either neighbour is accepted too.
//
// Input: one byte of mode (bits 0-1: extended from ten bytes, double from
// eight, single from four; bit 2: comma or point), then the value's bytes.

#include "fuzzcheck.h"

#include "calc/numberformatsettings.h"
#include "calc/numbertext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::uint64_t Ten17 = 100000000000000000ULL;
constexpr std::uint64_t Ten18 = 1000000000000000000ULL;

struct Form {
    bool negative = false;
    int exponent = 0;
    std::string digits;
};

// The 18 significant digits of |x| as an integer S and the number N of digits
// before the decimal point: |x| is about S x 10^(N - 18). `offset` moves S by
// one unit in the last place.
void EighteenDigits(long double x, int offset, std::uint64_t& s, int& n) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17Le", std::fabs(x));
    // "d.ddddddddddddddddde+XX"
    std::string digits(1, text[0]);
    digits.append(text + 2, 17);
    s = std::strtoull(digits.c_str(), nullptr, 10) + static_cast<std::uint64_t>(static_cast<std::int64_t>(offset));
    n = std::atoi(std::strchr(text, 'e') + 1) + 1;
    if (s == Ten18) {
        s = Ten17;
        ++n;
    } else if (s < Ten17) {
        s *= 10;
        --n;
    }
}

Form MakeForm(long double x, int precision, int decimals, int offset) {
    Form form;
    if (x == 0) return form;
    std::uint64_t s = 0;
    int n = 0;
    EighteenDigits(x, offset, s, n);
    std::string d = std::to_string(s);
    int keep = n + decimals;
    if (keep < 0) return form;
    keep = std::min(keep, precision);
    if (keep < 18) {
        const bool up = d[static_cast<std::size_t>(keep)] >= '5';
        d.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && d[static_cast<std::size_t>(i)] == '9') d[static_cast<std::size_t>(i--)] = '0';
            if (i < 0) {
                d = "1";
                ++n;
            } else {
                ++d[static_cast<std::size_t>(i)];
            }
        }
    }
    while (!d.empty() && d.back() == '0') d.pop_back();
    form.exponent = n;
    if (d.empty()) return form;
    form.digits = d;
    form.negative = std::signbit(x);
    return form;
}

std::string GeneralLayout(const Form& f, int precision, char separator) {
    std::string out = f.negative ? "-" : "";
    const int count = static_cast<int>(f.digits.size());
    if (f.exponent > precision || f.exponent < -3) {
        out += count > 0 ? f.digits[0] : '0';
        if (count > 1) out += separator + f.digits.substr(1);
        out += 'E';
        out += std::to_string(count > 0 ? f.exponent - 1 : 0);
    } else if (f.exponent > 0) {
        if (count <= f.exponent) {
            out += f.digits + std::string(static_cast<std::size_t>(f.exponent - count), '0');
        } else {
            out += f.digits.substr(0, static_cast<std::size_t>(f.exponent)) + separator +
                   f.digits.substr(static_cast<std::size_t>(f.exponent));
        }
    } else {
        out += '0';
        if (count > 0) out += separator + std::string(static_cast<std::size_t>(-f.exponent), '0') + f.digits;
    }
    return out;
}

std::string ExpectedGeneral(long double x, char separator, int offset) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return "INF";
    return GeneralLayout(MakeForm(x, 15, 9999, offset), 15, separator);
}

std::string ExpectedFixed2(long double x, char separator, int offset) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return "INF";
    const Form f = MakeForm(x, 8, 2, offset);
    if (f.exponent > 8) return GeneralLayout(f, 8, separator);
    std::string out = f.negative ? "-" : "";
    const int count = static_cast<int>(f.digits.size());
    if (f.exponent <= 0) {
        out += '0';
    } else {
        out += f.digits.substr(0, static_cast<std::size_t>(std::min(f.exponent, count)));
        out += std::string(static_cast<std::size_t>(std::max(0, f.exponent - count)), '0');
    }
    out += separator;
    std::string decimals(static_cast<std::size_t>(std::clamp(-f.exponent, 0, 2)), '0');
    if (f.exponent < count) decimals += f.digits.substr(static_cast<std::size_t>(std::max(0, f.exponent)));
    decimals.resize(2, '0');
    return out + decimals.substr(0, 2);
}

std::string Show(long double x) {
    char text[80];
    std::snprintf(text, sizeof text, "%.21Lg (%La)", x, x);
    return text;
}

template <class Expected>
void CheckFormat(const char* name, const std::string& actual, long double x, char separator, Expected expected) {
    std::string candidates;
    for (const int offset : {0, -1, 1}) {
        const std::string text = expected(x, separator, offset);
        if (actual == text) return;
        candidates += " " + fuzzcheck::Escaped(text);
        if (x == 0) break;
    }
    fuzzcheck::Fail(std::string(name) + " of " + Show(x) + " gave " + fuzzcheck::Escaped(actual) + ", expected one of" +
                    candidates + " with '" + std::string(1, separator) + "' as decimal separator");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned mode = data[0];
    std::array<std::uint8_t, 10> bytes{};
    std::memcpy(bytes.data(), data + 1, std::min(size - 1, bytes.size()));

    long double x = 0;
    switch (mode & 3) {
        case 0:
        case 3: {
            // Only the encodings arithmetic produces: the explicit integer bit
            // set exactly when the exponent field is not zero.
            std::uint64_t significand = 0;
            std::uint16_t signExponent = 0;
            std::memcpy(&significand, bytes.data(), 8);
            std::memcpy(&signExponent, bytes.data() + 8, 2);
            const std::uint64_t integerBit = std::uint64_t{1} << 63;
            significand = (signExponent & 0x7FFF) != 0 ? significand | integerBit : significand & ~integerBit;
            std::memcpy(&x, &significand, 8);
            std::memcpy(reinterpret_cast<char*>(&x) + 8, &signExponent, 2);
            break;
        }
        case 1: {
            double d = 0;
            std::memcpy(&d, bytes.data(), sizeof d);
            x = d;
            break;
        }
        case 2: {
            float f = 0;
            std::memcpy(&f, bytes.data(), sizeof f);
            x = f;
            break;
        }
    }

    const char separator = (mode & 4) ? ',' : '.';
    const ScopedFormatSettings settings(separator, separator == ',' ? '.' : ',');
    CheckFormat("FormatGeneralNumber", FormatGeneralNumber(x).str(), x, separator, ExpectedGeneral);
    CheckFormat("FormatFixed2", FormatFixed2(x).str(), x, separator, ExpectedFixed2);
    return 0;
}
