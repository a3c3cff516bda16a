#pragma once

// Powers of ten for the number texts. Exact digits times or divided by an
// exact power are rounded once: the correctly rounded value of their text.

#include <cstdint>

// 10^0 .. 10^19, every power a uint64 holds.
// clang-format off
inline constexpr std::uint64_t IntegerPowersOfTen[20] = {
    1u, 10u, 100u, 1'000u, 10'000u,
    100'000u, 1'000'000u, 10'000'000u, 100'000'000u, 1'000'000'000u,
    10'000'000'000u, 100'000'000'000u, 1'000'000'000'000u, 10'000'000'000'000u, 100'000'000'000'000u,
    1'000'000'000'000'000u, 10'000'000'000'000'000u, 100'000'000'000'000'000u, 1'000'000'000'000'000'000u,
    10'000'000'000'000'000'000u,
};
// clang-format on

// 10^0 .. 10^22: 5^22 still fits the 53-bit significand of a double.
inline constexpr int LargestExactDoublePowerOfTen = 22;
inline constexpr double ExactDoublePowersOfTen[23] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

// 10^0 .. 10^31. Through 10^27 each is exact (5^27 still fits the 64-bit
// significand of the x87 extended format); 10^28 .. 10^31 are the nearest
// extended values, for scaling where one more rounding is allowed.
inline constexpr int LargestExactExtendedPowerOfTen = 27;
inline constexpr long double ExtendedPowersOfTen[32] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L,
    1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L,
};
