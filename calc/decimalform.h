#pragma once

#include <cstdint>

// A number as up to 18 decimal digits: 0.d1d2...dn x 10^Exponent, negated
// when Negative. Digits never end in '0'; zero has no digits. Only the first
// DigitCount bytes of Digits are meaningful.
struct DecimalForm {
    // Exponent of an infinity (Negative gives its sign) and of a NaN; both
    // have no digits.
    static constexpr std::int16_t InfinityExponent = 0x7FFF;
    static constexpr std::int16_t NotANumberExponent = -0x8000;

    std::int16_t Exponent = 0;
    bool Negative = false;
    std::uint8_t DigitCount = 0;
    char Digits[18] = {};
};

// precision: most significant digits kept (2..18); decimals: most digits after
// the decimal point (9999: no limit). Rounds half up on the 18-digit expansion.
DecimalForm MakeDecimalForm(long double x, int precision, int decimals);
