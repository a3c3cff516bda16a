// The buy-total step of the reference row evaluation, (Shares × Buy) +
// commission cast to text, against the same work on plain doubles with std::from_chars and
// std::to_chars as the yardstick.

#include "calc/ansistring.h"
#include "calc/numberformatsettings.h"
#include "tests/reference/variant.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace {

// Both benchmarks turn these three texts into one total text per iteration, 10 × 12,375 + 9,99 =
// 133,74, so their times compare directly. The first runs under comma settings held in scope; the
// second swaps comma and point itself.
const AnsiString Shares("10");
const AnsiString Buy("12,375");
const AnsiString Commission("     9,99");

void BM_BuyTotalVariant(benchmark::State& state) {
    ScopedFormatSettings settings(',', '.');
    for (auto _ : state) {
        AnsiString total = ((Variant(Shares) * Variant(Buy)) + Variant(Commission)).ToText();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_BuyTotalVariant);

// std::from_chars takes neither leading blanks nor a decimal comma, so "     9,99" becomes "9.99"
// first.
double ReadCommaDecimal(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    char buffer[32];
    // A longer text is cut to 32 characters, so the copy can't overrun the buffer.
    const std::size_t length = std::min(text.size(), sizeof buffer);
    std::replace_copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), buffer, ',', '.');
    // from_chars leaves this untouched on failure, so an empty text reads as 0.
    double value = 0;
    std::from_chars(buffer, buffer + length, value);
    return value;
}

void BM_BuyTotalCharconv(benchmark::State& state) {
    for (auto _ : state) {
        const double total =
            ReadCommaDecimal(Shares.view()) * ReadCommaDecimal(Buy.view()) + ReadCommaDecimal(Commission.view());
        char buffer[32];
        // Fifteen significant digits round off binary noise; no terminating null is written, so
        // end bounds the text.
        char* const end = std::to_chars(buffer, buffer + sizeof buffer, total, std::chars_format::general, 15).ptr;
        std::replace(buffer, end, '.', ',');
        std::string text(buffer, end);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_BuyTotalCharconv);

}  // namespace
