// One click's evaluation of a single row whose Buy text is a long run of
// fractions, "0 1/222 1/222 …", from 100 KB to 2.5 MB: every slash yields a
// price and a buy total, so the time per byte should stay flat as the text
// grows. Once by EvaluateRows and once by the reference, write by write for a
// grid whose observer hears every write.
//
// Counters: bytes_per_second of the Buy text, and "slashes" in it.

#include "calc/evaluaterows.h"
#include "calc/numberformatsettings.h"
#include "grid/gridobserver.h"
#include "grid/gridstore.h"
#include "tests/reference/referenceevaluaterows.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const char* const Commission = "     9,99";

std::string ManyFractions(std::size_t bytes) {
    std::string text = "0";
    while (text.size() < bytes) text += " 1/222";
    return text;
}

struct Listener : GridObserver {
    void CellsChanged(const ChangedCells&) override {}
    void RowCountChanged(int, int) override {}
    void ColumnMoved(int, int) override {}
    void RowsShifted(int, int, int, int) override {}
};

void Run(benchmark::State& state, bool heard) {
    ScopedFormatSettings settings(',', '.');
    const std::string buy = ManyFractions(static_cast<std::size_t>(state.range(0)));
    GridStore grid(2);
    grid.SetCell(1, 1, "10");
    grid.SetCell(2, 1, buy);
    grid.SetCell(4, 1, "13");
    Listener listener;
    if (heard) grid.SetObserver(&listener);
    for (auto _ : state) {
        if (heard)
            ReferenceEvaluateRows(grid, Commission);
        else
            EvaluateRows(grid, Commission);
    }
    grid.SetObserver(nullptr);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(buy.size()));
    state.counters["slashes"] = static_cast<double>((buy.size() - 1) / 6);
}

void BM_ManyFractions(benchmark::State& state) { Run(state, false); }
void BM_ManyFractionsWriteByWrite(benchmark::State& state) { Run(state, true); }

}  // namespace

BENCHMARK(BM_ManyFractions)->Arg(100'000)->Arg(2'500'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyFractionsWriteByWrite)->Arg(100'000)->Arg(2'500'000)->Unit(benchmark::kMillisecond);
