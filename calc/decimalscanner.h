#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal text into its sign, significant digits and power of ten,
// leaving range and rounding to the conversion that asked. Every conversion
// takes the same core,
//
//   [blanks] [+|-] digits [decimal separator [digits]] [E|e [+|-] [digits]] [blanks]
//
// where blanks are 0x20 only, and sets in a Grammar the few rules in which
// the conversions differ. The examples below take a comma as decimal and a
// point as thousands separator.
class DecimalScanner {
public:
    struct Grammar {
        // The thousands separator between groups of exactly three integer
        // digits; never when both separators are the same character, which
        // can then only be the decimal one.
        //   true:  "1.000,5" -> 1000.5   "12.5" -> rejected   "1.0000" -> rejected
        //   false: "1.000,5" -> rejected
        bool thousandsGroups = false;
        // A decimal separator without a digit on either side.
        //   true:  "," -> 0   "-," -> -0
        //   false: "," -> rejected
        bool loneSeparatorIsZero = false;
        // Digits after the exponent's letter and sign.
        //   true:  "5E" -> rejected   "5E+" -> rejected
        //   false: "5E" -> 5          "5E-" -> 5
        bool exponentNeedsDigits = true;
        // Exponent digits are taken only while the exponent read so far is
        // below this; the digit left over then rejects the text. 0 takes
        // every digit.
        //   500: "1E499" -> 1e499   "1E00002" -> 100   "1E5000" -> rejected
        //   0:   "1E5000" -> 1e5000
        int exponentDigitLimit = 0;
        // Trailing blanks cut off before the scan rather than skipped after
        // it; the two differ only where a separator is itself a blank, here
        // a blank thousands separator with thousandsGroups.
        //   true:  "1 000 " -> 1000
        //   false: "1 000 " -> rejected
        bool trailingBlanksCutFirst = false;
    };

    // The number of an accepted text is significand × 10^exponent, exactly
    // unless `truncated`; the rest of a rejected one means nothing.
    struct Result {
        bool accepted = false;
        bool negative = false;
        // The first SignificandDigits significant digits at most: exact in
        // a uint64 however many the text has.
        std::uint64_t significand = 0;
        // A non-zero digit followed those in the significand.
        bool truncated = false;
        std::int64_t exponent = 0;
        // For the conversions that need every digit: the runs as written,
        // the integer one with its thousands separators, and the number
        // after the exponent's letter. Without a digit limit that one stops
        // counting once past 10^9, out of range for any text shorter than a
        // gigabyte.
        std::string_view integerDigits;
        std::string_view fractionDigits;
        std::int64_t writtenExponent = 0;
    };

    static constexpr int SignificandDigits = 19;

    constexpr DecimalScanner(Grammar grammar, char decimalSeparator, char thousandsSeparator)
        : grammar_(grammar),
          decimal_(decimalSeparator),
          thousands_(thousandsSeparator),
          groups_(grammar.thousandsGroups && thousandsSeparator != decimalSeparator) {}

    // Inline, so that each conversion's grammar folds into its own copy of
    // the loops: the scan is most of the work for the texts the grid holds.
    [[gnu::always_inline]] inline Result Scan(std::string_view text) const;

    // Returns read(first, last) of an accepted number in C syntax without its
    // sign, every digit kept, for a correctly rounding library conversion:
    // "1.000,5E3" -> "1000.5e3". A NUL follows `last`. Takes the parts of a
    // Result it needs, not the Result: one whose address is taken is kept in
    // memory rather than in registers on the common way too.
    template <class Read>
    static auto ReadCSyntax(std::string_view integerDigits, std::string_view fractionDigits,
                            std::int64_t writtenExponent, Read read);

private:
    // Room for the C syntax in CSyntaxSize bytes, NUL included; WriteCSyntax
    // returns the end before the NUL.
    static std::size_t CSyntaxSize(std::string_view integerDigits, std::string_view fractionDigits);
    static char* WriteCSyntax(std::string_view integerDigits, std::string_view fractionDigits,
                              std::int64_t writtenExponent, char* out);

    // The first SignificandDigits significant digits of the runs, and the
    // power of ten they stand for without the written exponent.
    struct Significand {
        std::uint64_t digits = 0;
        std::int64_t exponent = 0;
        bool truncated = false;
    };
    // Nineteen digits cannot overflow the accumulator; a text with more has
    // them worked out again.
    [[gnu::cold, gnu::noinline]] static Significand KeepSignificantDigits(std::string_view integerDigits,
                                                                          std::string_view fractionDigits);
    // The scan's steps take the text from p to end and return where they
    // stopped; null rejects the text.
    static const char* SkipBlanks(const char* p, const char* end);
    static const char* CutBlanks(const char* p, const char* end);
    static const char* ReadDigits(const char* p, const char* end, std::uint64_t& value);
    const char* ReadInteger(const char* p, const char* end, std::uint64_t& value) const;
    const char* ReadExponent(const char* p, const char* end, std::int64_t& exponent) const;
    static Result Accepted(bool negative, std::uint64_t significand, std::string_view integerDigits,
                           std::string_view fractionDigits, std::int64_t writtenExponent);

    // Beyond this an exponent without a digit limit stops counting.
    static constexpr std::int64_t ExponentSaturation = 1'000'000'000;

    Grammar grammar_;
    char decimal_;
    char thousands_;
    bool groups_;
};

template <class Read>
auto DecimalScanner::ReadCSyntax(std::string_view integerDigits, std::string_view fractionDigits,
                                 std::int64_t writtenExponent, Read read) {
    // Longer texts are rare; shorter ones are written on the stack.
    char stack[64];
    std::string heap;
    const std::size_t size = CSyntaxSize(integerDigits, fractionDigits);
    char* const first = size <= sizeof stack ? stack : (heap.resize(size), heap.data());
    const char* const last = WriteCSyntax(integerDigits, fractionDigits, writtenExponent, first);
    return read(static_cast<const char*>(first), last);
}

inline const char* DecimalScanner::SkipBlanks(const char* p, const char* end) {
    while (p != end && *p == ' ') ++p;
    return p;
}

// The new end, before the trailing blanks.
inline const char* DecimalScanner::CutBlanks(const char* p, const char* end) {
    while (end != p && end[-1] == ' ') --end;
    return end;
}

inline const char* DecimalScanner::ReadDigits(const char* p, const char* end, std::uint64_t& value) {
    // In a local: the text's chars may alias `value`, which would be stored
    // and loaded again at every digit. The digit's value doubles as the test.
    std::uint64_t digits = value;
    for (; p != end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9) break;
        digits = digits * 10 + digit;
    }
    value = digits;
    return p;
}

// Where the grammar has thousands groups, the first has 1 to 3 digits and
// every later one exactly 3.
inline const char* DecimalScanner::ReadInteger(const char* p, const char* end, std::uint64_t& value) const {
    const char* const begin = p;
    p = ReadDigits(p, end, value);
    if (!groups_ || p == end || *p != thousands_) return p;
    if (p == begin || p - begin > 3) return nullptr;
    while (p != end && *p == thousands_) {
        const char* const group = ++p;
        p = ReadDigits(p, end, value);
        if (p - group != 3) return nullptr;
    }
    return p;
}

// From the exponent's letter on.
inline const char* DecimalScanner::ReadExponent(const char* p, const char* end, std::int64_t& exponent) const {
    ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* const digits = p;
    std::int64_t value = 0;
    for (; p != end && IsDecimalDigit(*p); ++p) {
        if (grammar_.exponentDigitLimit != 0 && value >= grammar_.exponentDigitLimit) break;
        if (value < ExponentSaturation) value = value * 10 + (*p - '0');
    }
    if (p == digits && grammar_.exponentNeedsDigits) return nullptr;
    exponent = negative ? -value : value;
    return p;
}

// Built only at the end, from locals: a Result whose parts are handed to a
// call while it is filled in is kept in memory rather than in registers.
inline DecimalScanner::Result DecimalScanner::Accepted(bool negative, std::uint64_t significand,
                                                       std::string_view integerDigits, std::string_view fractionDigits,
                                                       std::int64_t writtenExponent) {
    Significand kept{significand, -static_cast<std::int64_t>(fractionDigits.size()), false};
    // Counting leading zeros and thousands separators too keeps the test cheap.
    if (integerDigits.size() + fractionDigits.size() > SignificandDigits) [[unlikely]]
        kept = KeepSignificantDigits(integerDigits, fractionDigits);
    return {
        .accepted = true,
        .negative = negative,
        .significand = kept.digits,
        .truncated = kept.truncated,
        .exponent = writtenExponent + kept.exponent,
        .integerDigits = integerDigits,
        .fractionDigits = fractionDigits,
        .writtenExponent = writtenExponent,
    };
}

inline DecimalScanner::Result DecimalScanner::Scan(std::string_view text) const {
    const char* end = text.data() + text.size();
    const char* p = SkipBlanks(text.data(), end);
    if (grammar_.trailingBlanksCutFirst) end = CutBlanks(p, end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    std::uint64_t significand = 0;
    const char* const integerBegin = p;
    p = ReadInteger(p, end, significand);
    if (p == nullptr) return {};
    const std::string_view integerDigits(integerBegin, static_cast<std::size_t>(p - integerBegin));

    const char* fractionBegin = p;
    const bool separator = p != end && *p == decimal_;
    if (separator) p = ReadDigits(++fractionBegin, end, significand);
    const std::string_view fractionDigits(fractionBegin, static_cast<std::size_t>(p - fractionBegin));
    if (integerDigits.empty() && fractionDigits.empty() && !(separator && grammar_.loneSeparatorIsZero)) return {};

    std::int64_t writtenExponent = 0;
    if (p != end && (*p == 'E' || *p == 'e')) p = ReadExponent(p, end, writtenExponent);
    if (p == nullptr || SkipBlanks(p, end) != end) return {};
    return Accepted(negative, significand, integerDigits, fractionDigits, writtenExponent);
}
