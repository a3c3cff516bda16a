// The number text routines against the standard library's conversions on the
// same numbers: typical prices and totals as the evaluation meets them.
//
// Every benchmark runs over the whole input list per iteration; the
// "per_number" counter is the time for one text or one number.

#include "calc/numberformatsettings.h"
#include "calc/numbertext.h"

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <string>
#include <vector>

namespace {

// As the cells hold them under a comma setting.
const std::array<const char*, 8> Texts = {
    "12,375", "     9,99", "1234567,89", "-13,73", "133,74", "-10,27", "130", "0,5",
};

// The same numbers for std::from_chars, which takes a point and no blanks.
const std::array<const char*, 8> PlainTexts = {
    "12.375", "9.99", "1234567.89", "-13.73", "133.74", "-10.27", "130", "0.5",
};

// Totals, profits and prices as the formats get them (the profit and the
// percent arrive as singles).
const std::array<double, 8> Numbers = {
    12.375, 133.74, 120.01, static_cast<double>(-13.73f), static_cast<double>(-10.265356f), 1234567.891, 9.99, 0.375,
};

void PerNumber(benchmark::State& state, std::size_t count) {
    state.counters["per_number"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseDecimalText(benchmark::State& state) {
    ScopedFormatSettings comma(',', '.');
    std::vector<AnsiString> texts(Texts.begin(), Texts.end());
    for (auto _ : state) {
        for (const AnsiString& text : texts) benchmark::DoNotOptimize(ParseDecimalText(text));
    }
    PerNumber(state, texts.size());
}
BENCHMARK(BM_ParseDecimalText);

void BM_FromCharsDouble(benchmark::State& state) {
    std::vector<std::string> texts(PlainTexts.begin(), PlainTexts.end());
    for (auto _ : state) {
        for (const std::string& text : texts) {
            double value;
            std::from_chars(text.data(), text.data() + text.size(), value);
            benchmark::DoNotOptimize(value);
        }
    }
    PerNumber(state, texts.size());
}
BENCHMARK(BM_FromCharsDouble);

void BM_FormatFixed2(benchmark::State& state) {
    ScopedFormatSettings comma(',', '.');
    for (auto _ : state) {
        for (const double number : Numbers) benchmark::DoNotOptimize(FormatFixed2(number));
    }
    PerNumber(state, Numbers.size());
}
BENCHMARK(BM_FormatFixed2);

void BM_ToCharsFixed2(benchmark::State& state) {
    char buffer[64];
    for (auto _ : state) {
        for (const double number : Numbers) {
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 2);
            benchmark::DoNotOptimize(result.ptr);
            benchmark::ClobberMemory();
        }
    }
    PerNumber(state, Numbers.size());
}
BENCHMARK(BM_ToCharsFixed2);

void BM_FormatGeneralNumber(benchmark::State& state) {
    ScopedFormatSettings comma(',', '.');
    for (auto _ : state) {
        for (const double number : Numbers) benchmark::DoNotOptimize(FormatGeneralNumber(number));
    }
    PerNumber(state, Numbers.size());
}
BENCHMARK(BM_FormatGeneralNumber);

void BM_ToCharsGeneral15(benchmark::State& state) {
    char buffer[64];
    for (auto _ : state) {
        for (const double number : Numbers) {
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 15);
            benchmark::DoNotOptimize(result.ptr);
            benchmark::ClobberMemory();
        }
    }
    PerNumber(state, Numbers.size());
}
BENCHMARK(BM_ToCharsGeneral15);

}  // namespace
