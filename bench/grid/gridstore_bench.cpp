// Putting a row in and taking one out near the top of a million stored
// positions: every row below moves.

#include "grid/gridstore.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int Positions = 1'000'000;

std::unique_ptr<GridStore> MillionPositions() {
    auto store = std::make_unique<GridStore>(Positions + 2);
    const GridStore::RowTexts texts{"IBM", "100", "12 3/8", "1247,49", "13", "1290,01", "42,52", "3,41"};
    for (int row = 1; row <= Positions; ++row) store->SetCells(row, texts, 0xFF);
    return store;
}

void BM_DeleteRow(benchmark::State& state) {
    const auto store = MillionPositions();
    for (auto _ : state) {
        store->DeleteRow(1);
        state.PauseTiming();
        // Back to a million rows, so every delete moves as many.
        store->InsertRow(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteRow)->Unit(benchmark::kMillisecond);

void BM_InsertRow(benchmark::State& state) {
    const auto store = MillionPositions();
    for (auto _ : state) {
        store->InsertRow(1);
        state.PauseTiming();
        store->DeleteRow(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertRow)->Unit(benchmark::kMillisecond);

}  // namespace
