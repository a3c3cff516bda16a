// TextToNumber, the conversion inside Variant arithmetic, on the texts the
// cells hold and on the rarer forms that leave its exact path.
//
// Every benchmark runs over the whole input list per iteration; the
// "per_number" counter is the time for one text.

#include "calc/conversionservice.h"
#include "calc/numberformatsettings.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

// Prices, totals and the commission as the cells hold them under a comma.
const std::array<const char*, 8> PlainTexts = {
    "12,375", "     9,99", "1234567,89", "-13,73", "133,74", "-10,27", "130", "0,5",
};

// Grouped, with an exponent, more digits than one exact operation takes, and
// the largest text NumberToText writes.
const std::array<const char*, 6> OtherTexts = {
    "1.234.567,89", "6,103515625E-5", "1,5E20", "0,1000000000000000000001", "1,79769313486232E308", "1E-400",
};

void PerNumber(benchmark::State& state, std::size_t count) {
    state.counters["per_number"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <std::size_t N>
void ReadAll(benchmark::State& state, const std::array<const char*, N>& list) {
    ScopedFormatSettings comma(',', '.');
    const std::vector<AnsiString> texts(list.begin(), list.end());
    for (auto _ : state) {
        for (const AnsiString& text : texts) benchmark::DoNotOptimize(TextToNumber(text));
    }
    PerNumber(state, texts.size());
}

void BM_TextToNumberPlain(benchmark::State& state) { ReadAll(state, PlainTexts); }
BENCHMARK(BM_TextToNumberPlain);

void BM_TextToNumberOtherForms(benchmark::State& state) { ReadAll(state, OtherTexts); }
BENCHMARK(BM_TextToNumberOtherForms);

}  // namespace
