/*
 * Turns the digit runs of a scanned number into two unsigned forms: a significand of at most 19
 * digits with a power of ten, and C syntax text for a standard parser. Both drop the thousands
 * separators from the integer run. WriteCSyntax checks no bounds, so its buffer must hold
 * CSyntaxSize bytes for the same runs.
 */
#include "calc/decimalscanner.h"

#include "calc/powersoften.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace {

// The longest exponent to_chars writes for an int64, sign included.
constexpr std::size_t ExponentSize = std::numeric_limits<std::int64_t>::digits10 + 2;

}  // namespace

DecimalScanner::Significand DecimalScanner::KeepSignificantDigits(std::string_view integerDigits,
                                                                  std::string_view fractionDigits) {
    // Below this the significand takes one more digit and stays exact.
    constexpr std::uint64_t takesAnotherDigit = IntegerPowersOfTen[SignificandDigits - 1];
    Significand kept;
    std::size_t i = 0;
    // Leading zeros keep the value at 0 and so use up none of the 19 digits.
    for (; i < integerDigits.size() && kept.digits < takesAnotherDigit; ++i) {
        if (IsDecimalDigit(integerDigits[i]))
            kept.digits = kept.digits * 10 + static_cast<unsigned>(integerDigits[i] - '0');
    }
    // Integer digits that no longer fit still raise the power of ten, but only a non-zero one
    // makes the significand inexact.
    for (; i < integerDigits.size(); ++i) {
        if (IsDecimalDigit(integerDigits[i])) {
            ++kept.exponent;
            kept.truncated |= integerDigits[i] != '0';
        }
    }
    std::size_t j = 0;
    // Runs 1.000 and 5 end as significand 10005, exponent -1.
    for (; j < fractionDigits.size() && kept.digits < takesAnotherDigit; ++j) {
        kept.digits = kept.digits * 10 + static_cast<unsigned>(fractionDigits[j] - '0');
        --kept.exponent;
    }
    kept.truncated |= fractionDigits.find_first_not_of('0', j) != std::string_view::npos;
    return kept;
}

std::size_t DecimalScanner::CSyntaxSize(std::string_view integerDigits, std::string_view fractionDigits) {
    // A "0" for an empty integer run, the point, the 'e' and the NUL.
    return integerDigits.size() + fractionDigits.size() + 4 + ExponentSize;
}

char* DecimalScanner::WriteCSyntax(std::string_view integerDigits, std::string_view fractionDigits,
                                   std::int64_t writtenExponent, char* out) {
    char* const integerBegin = out;
    for (const char c : integerDigits) {
        if (IsDecimalDigit(c)) *out++ = c;
    }
    // An empty integer run with fraction 5 and exponent 0 gives 0.5e0.
    if (out == integerBegin) *out++ = '0';
    if (!fractionDigits.empty()) {
        *out++ = '.';
        std::memcpy(out, fractionDigits.data(), fractionDigits.size());
        out += fractionDigits.size();
    }
    *out++ = 'e';
    out = std::to_chars(out, out + ExponentSize, writtenExponent).ptr;
    *out = '\0';
    // The end returned is the NUL itself, not past it.
    return out;
}
