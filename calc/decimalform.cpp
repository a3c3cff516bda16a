#include "calc/decimalform.h"

#include "calc/powersoften.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// 10^(32 q), nearest extended value, up to the largest that stays finite.
// Kept out of calc/powersoften.h: cppcheck cannot read long double literals
// beyond the double range and gives up on any file that has them.
// clang-format off
constexpr long double Pow10By32[155] = {
    1e0L, 1e32L, 1e64L, 1e96L, 1e128L, 1e160L, 1e192L, 1e224L,
    1e256L, 1e288L, 1e320L, 1e352L, 1e384L, 1e416L, 1e448L, 1e480L,
    1e512L, 1e544L, 1e576L, 1e608L, 1e640L, 1e672L, 1e704L, 1e736L,
    1e768L, 1e800L, 1e832L, 1e864L, 1e896L, 1e928L, 1e960L, 1e992L,
    1e1024L, 1e1056L, 1e1088L, 1e1120L, 1e1152L, 1e1184L, 1e1216L, 1e1248L,
    1e1280L, 1e1312L, 1e1344L, 1e1376L, 1e1408L, 1e1440L, 1e1472L, 1e1504L,
    1e1536L, 1e1568L, 1e1600L, 1e1632L, 1e1664L, 1e1696L, 1e1728L, 1e1760L,
    1e1792L, 1e1824L, 1e1856L, 1e1888L, 1e1920L, 1e1952L, 1e1984L, 1e2016L,
    1e2048L, 1e2080L, 1e2112L, 1e2144L, 1e2176L, 1e2208L, 1e2240L, 1e2272L,
    1e2304L, 1e2336L, 1e2368L, 1e2400L, 1e2432L, 1e2464L, 1e2496L, 1e2528L,
    1e2560L, 1e2592L, 1e2624L, 1e2656L, 1e2688L, 1e2720L, 1e2752L, 1e2784L,
    1e2816L, 1e2848L, 1e2880L, 1e2912L, 1e2944L, 1e2976L, 1e3008L, 1e3040L,
    1e3072L, 1e3104L, 1e3136L, 1e3168L, 1e3200L, 1e3232L, 1e3264L, 1e3296L,
    1e3328L, 1e3360L, 1e3392L, 1e3424L, 1e3456L, 1e3488L, 1e3520L, 1e3552L,
    1e3584L, 1e3616L, 1e3648L, 1e3680L, 1e3712L, 1e3744L, 1e3776L, 1e3808L,
    1e3840L, 1e3872L, 1e3904L, 1e3936L, 1e3968L, 1e4000L, 1e4032L, 1e4064L,
    1e4096L, 1e4128L, 1e4160L, 1e4192L, 1e4224L, 1e4256L, 1e4288L, 1e4320L,
    1e4352L, 1e4384L, 1e4416L, 1e4448L, 1e4480L, 1e4512L, 1e4544L, 1e4576L,
    1e4608L, 1e4640L, 1e4672L, 1e4704L, 1e4736L, 1e4768L, 1e4800L, 1e4832L,
    1e4864L, 1e4896L, 1e4928L,
};
// clang-format on

struct ExtendedParts {
    std::uint64_t significand;  // explicit integer bit included
    int biasedExponent;
};

inline ExtendedParts Decompose(long double x) {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &x, sizeof x);
    ExtendedParts parts;
    std::uint16_t signAndExponent;
    std::memcpy(&parts.significand, bytes, sizeof parts.significand);
    std::memcpy(&signAndExponent, bytes + 8, sizeof signAndExponent);
    parts.biasedExponent = signAndExponent & 0x7FFF;
    return parts;
}

// |x| = 1.f x 2^e, also for denormals.
inline int BinaryExponent(long double x) {
    // Within the double range the exponent is read from the double: an
    // 8-byte store and load, where the extended format's 10-byte store stalls
    // the load of its exponent. Rounding up to the next power of two can make
    // it one too high, which the caller's check for 17 digits absorbs.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(static_cast<double>(x));
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    if (field != 0 && field != 0x7FF) [[likely]]
        return field - 1023;
    const ExtendedParts parts = Decompose(x);
    if (parts.biasedExponent == 0) return -16382 - __builtin_clzll(parts.significand);
    return parts.biasedExponent - 16383;
}

// ax x 10^k in extended. Within +-27 the power is exact, so the common range
// gets one rounding; beyond it at most four, well inside one unit of the
// 18th digit.
long double ScaleByPowerOfTen(long double ax, int k) {
    if (k >= 0) {
        if (k <= LargestExactExtendedPowerOfTen) return ax * ExtendedPowersOfTen[k];
        if (k > 4928) {  // only the smallest denormals need more than the table
            ax *= Pow10By32[154];
            k -= 4928;
        }
        return ax * Pow10By32[k >> 5] * ExtendedPowersOfTen[k & 31];
    }
    k = -k;
    if (k <= LargestExactExtendedPowerOfTen) return ax / ExtendedPowersOfTen[k];
    return ax / (Pow10By32[k >> 5] * ExtendedPowersOfTen[k & 31]);
}

constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The eight digits of v < 10^8 as ASCII bytes, first digit in the lowest
// byte, computed in parallel lanes of one register: 10000, 100 and 10 split
// by multiply-and-shift, exact for every v below 10^8.
inline std::uint64_t EightDigits(std::uint32_t v) {
    const std::uint64_t fours = (v / 10000) | (std::uint64_t{v % 10000} << 32);
    const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007F0000007FULL;
    const std::uint64_t twos = hundreds | ((fours - 100 * hundreds) << 16);
    const std::uint64_t tens = ((twos * 103) >> 10) & 0x000F000F000F000FULL;
    const std::uint64_t ones = twos - 10 * tens;
    return (tens | (ones << 8)) + 0x3030303030303030ULL;
}

// 10^17 <= s < 10^18 as its 18 digits, in three stores.
inline void WriteEighteenDigits(std::uint64_t s, char* out) {
    const std::uint64_t firstTen = s / 100000000;
    const std::uint32_t firstTwo = static_cast<std::uint32_t>(firstTen / 100000000);
    std::memcpy(out, DigitPairs + 2 * std::size_t{firstTwo}, 2);
    const std::uint64_t middle = EightDigits(static_cast<std::uint32_t>(firstTen % 100000000));
    std::memcpy(out + 2, &middle, 8);
    const std::uint64_t last = EightDigits(static_cast<std::uint32_t>(s % 100000000));
    std::memcpy(out + 10, &last, 8);
}

// The integer nearest to t, ties to even (the rounding in force): one x87
// integer store, as the calc library is built without errno for maths.
inline std::int64_t RoundToInt64(long double t) { return std::llrint(t); }

// Scaled values at or above this round to 19 digits: the estimate was one
// too low. Below the other bound they round to 17: one too high.
constexpr long double NineteenDigits = 999999999999999999.5L;
constexpr long double SeventeenDigits = 99999999999999999.5L;

// The integer nearest to t, ties to even, for 0 <= t < 2^64.
inline std::uint64_t RoundToInteger(long double t) {
    if (t < 0x1p63L) return static_cast<std::uint64_t>(RoundToInt64(t));
    // From 2^63 on every extended value is an integer.
    return static_cast<std::uint64_t>(RoundToInt64(t - 0x1p63L)) + (std::uint64_t{1} << 63);
}

// The digit count once trailing zeros are dropped, eight digits at a time:
// a '0' byte is the only one that vanishes under the xor, and the string's
// last digits are the high bytes of a little-endian load.
inline int WithoutTrailingZeros(const char* digits, int count) {
    while (count >= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, digits + count - 8, sizeof chunk);
        chunk ^= 0x3030303030303030ULL;
        if (chunk != 0) return count - (std::countl_zero(chunk) >> 3);
        count -= 8;
    }
    while (count > 0 && digits[count - 1] == '0') --count;
    return count;
}

}  // namespace

DecimalForm MakeDecimalForm(long double x, int precision, int decimals) {
    // One object for every way out, built in the caller's slot.
    DecimalForm form;
    if (x == 0) return form;
    if (!__builtin_isfinite(x)) {
        form.Exponent = __builtin_isnan(x) ? DecimalForm::NotANumberExponent : DecimalForm::InfinityExponent;
        form.Negative = !__builtin_isnan(x) && x < 0;
        return form;
    }
    const long double ax = x < 0 ? -x : x;

    // Digits before the point, estimated from the binary exponent; 19728/65536
    // is just below log10(2), so for |x| >= 1 the estimate is never too high.
    int n = ((BinaryExponent(ax) * 19728) >> 16) + 1;
    long double scaled = ScaleByPowerOfTen(ax, 18 - n);
    while (scaled < SeventeenDigits) {
        // Below about 1e-205 the estimate's error outgrows the gap to the
        // next power of ten and it can be one too high (so can the exponent
        // read through a double).
        --n;
        scaled = ScaleByPowerOfTen(ax, 18 - n);
    }
    std::uint64_t s;
    if (scaled < NineteenDigits) [[likely]] {
        s = static_cast<std::uint64_t>(RoundToInt64(scaled));
    } else {
        // One too low: round, then drop the 19th digit, rounding again (ties
        // to even).
        s = RoundToInteger(scaled);
        const std::uint64_t last = s % 10;
        s /= 10;
        if (last > 5 || (last == 5 && (s & 1))) ++s;
        ++n;
        if (s == IntegerPowersOfTen[18]) {  // 999...9.5 carried into a 19th digit
            s = IntegerPowersOfTen[17];
            ++n;
        }
    }

    int keep = n + decimals;
    if (keep < 0) return form;
    if (keep > precision) keep = precision;

    char* digits = form.Digits;
    WriteEighteenDigits(s, digits);
    int count = 18;
    if (keep < 18) {
        count = keep;
        if (digits[keep] >= '5') {
            // Half up on the decimal digits: the nines the carry passes
            // become trailing zeros and are cut below.
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9') --i;
            if (i < 0) {
                digits[0] = '1';
                count = 1;
                ++n;
            } else {
                ++digits[i];
                count = i + 1;
            }
        }
    }
    count = WithoutTrailingZeros(digits, count);
    form.Exponent = static_cast<std::int16_t>(n);
    if (count == 0)  // rounded to zero: no digits, no sign
        return form;
    form.Negative = x < 0;
    form.DigitCount = static_cast<std::uint8_t>(count);
    return form;
}
