// One click's evaluation of 10 thousand to 1 million typical positions, next
// to a floor that evaluates the same rows of the same store with plain
// std::from_chars / std::to_chars double arithmetic.
//
// Counters: items_per_second is rows per second; "x_floor" is the ratio of
// the process's CPU times to the floor benchmark of the same size (run both),
// "x_floor_wall" that of the wall-clock times; "peak_rss_MB"
// is the process's peak resident memory after the run, and "file_MB" the size
// of the evaluated rows as a data file, for comparison.

#include "bench/storage/positions.h"
#include "calc/evaluaterows.h"
#include "calc/numberformatsettings.h"
#include "grid/gridstore.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstddef>
#include <map>
#include <memory>
#include <string_view>

#include <sys/resource.h>
#include <time.h>

namespace {

const char* const Commission = "     9,99";

// Seconds per iteration, the process's CPU time (the evaluation may use a
// second thread) and the wall clock.
struct Times {
    double cpu = 0;
    double wall = 0;
};

std::map<int, Times>& FloorSeconds() {
    static std::map<int, Times> seconds;
    return seconds;
}

double PeakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The rows as the data file holds them: every text followed by ";" or "#".
double FileMegabytes(const GridStore& grid) {
    std::size_t bytes = 0;
    for (int row = 1; row < grid.RowCount(); ++row)
        for (int col = 0; col < GridStore::ColCount; ++col) bytes += grid.Cell(col, row).size() + 1;
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// Rows 1 to `count` holding only what the user types: stock, shares, buy,
// sell; as loaded, with no history yet.
void FillInputs(GridStore& grid, int count) {
    grid.SetRecording(false);
    grid.SetRowCount(count + 1);
    for (int row = 1; row <= count; ++row) {
        const auto texts = positions::TypicalPosition(static_cast<std::uint64_t>(row - 1));
        GridStore::RowTexts views;
        for (int col = 0; col < GridStore::ColCount; ++col) views[col] = texts[col];
        grid.SetCells(row, views, 0b10111);
    }
    grid.SetRecording(true);
}

// Decimal comma or a price like "12 3/8", read with from_chars.
double PlainNumber(std::string_view text) {
    char buffer[64];
    std::size_t n = 0;
    for (char c : text)
        if (n < sizeof buffer) buffer[n++] = c == ',' ? '.' : c;
    std::string_view t(buffer, n);
    double value = 0;
    const std::size_t slash = t.find('/');
    if (slash == std::string_view::npos) {
        std::from_chars(t.data(), t.data() + t.size(), value);
        return value;
    }
    const std::size_t blank = t.rfind(' ', slash);
    double whole = 0, numerator = 0, denominator = 1;
    std::size_t start = 0;
    if (blank != std::string_view::npos) {
        std::from_chars(t.data(), t.data() + blank, whole);
        start = blank + 1;
    }
    std::from_chars(t.data() + start, t.data() + slash, numerator);
    std::from_chars(t.data() + slash + 1, t.data() + t.size(), denominator);
    return whole + numerator / denominator;
}

void WritePlain(GridStore& grid, int col, int row, double value, bool fixed2) {
    char buffer[64];
    char* end = fixed2 ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2).ptr
                       : std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    for (char* p = buffer; p != end; ++p)
        if (*p == '.') *p = ',';
    grid.SetCell(col, row, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

// Kept out of line so a profiler can single it out.
[[gnu::noinline]] void FloorEvaluate(GridStore& grid, double commission) {
    for (int row = 1; row < grid.RowCount(); ++row) {
        const double shares = PlainNumber(grid.Cell(1, row));
        const double buy = PlainNumber(grid.Cell(2, row));
        const double sell = PlainNumber(grid.Cell(4, row));
        const double buyTotal = shares * buy + commission;
        const double sellTotal = shares * sell - commission;
        WritePlain(grid, 3, row, buyTotal, false);
        WritePlain(grid, 5, row, sellTotal, false);
        WritePlain(grid, 6, row, sellTotal - buyTotal, true);
        WritePlain(grid, 7, row, (sellTotal - buyTotal) * 100 / buyTotal, true);
    }
}

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds per iteration of `run`, for the ratios between benchmarks: on a
// shared machine the CPU time moves less than the wall clock.
template <typename Run>
Times TimedLoop(benchmark::State& state, Run run) {
    const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double wall = Seconds(CLOCK_MONOTONIC);
    for (auto _ : state) {
        run();
        benchmark::ClobberMemory();
    }
    const double n = state.iterations() ? static_cast<double>(state.iterations()) : 1;
    return {(Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) / n, (Seconds(CLOCK_MONOTONIC) - wall) / n};
}

void BM_FloorEvaluate(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    GridStore grid;
    positions::FillTypicalPositions(grid, rows);
    FloorSeconds()[rows] = TimedLoop(state, [&] { FloorEvaluate(grid, 9.99); });
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_EvaluateRows(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    ScopedFormatSettings settings(',', '.');
    GridStore grid;
    positions::FillTypicalPositions(grid, rows);
    const Times times = TimedLoop(state, [&] { EvaluateRows(grid, Commission); });
    state.SetItemsProcessed(state.iterations() * rows);
    if (const auto floor = FloorSeconds().find(rows); floor != FloorSeconds().end() && floor->second.cpu > 0) {
        state.counters["x_floor"] = times.cpu / floor->second.cpu;
        state.counters["x_floor_wall"] = times.wall / floor->second.wall;
    }
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
    state.counters["file_MB"] = FileMegabytes(grid);
}

// The first click after loading a file of positions never evaluated: every
// row grows from its four input texts to eight. Reports the peak resident
// memory against the budget of three times the evaluated file plus 64 MB.
void BM_FirstEvaluation(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    ScopedFormatSettings settings(',', '.');
    double file = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<GridStore>();
        FillInputs(*grid, rows);
        state.ResumeTiming();
        EvaluateRows(*grid, Commission);
        state.PauseTiming();
        file = FileMegabytes(*grid);
        grid.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
    state.counters["file_MB"] = file;
    state.counters["budget_MB"] = 3 * file + 64;
}

// Two commissions in turn: each run replaces every result of the run before.
const char* const Commissions[] = {"     9,99", "     4,95"};

double Megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// An evaluation that changes every computed text, with the history off
// (second argument 0) and on (1): the cost of recording the texts each row's
// results replace. The history is emptied between runs, outside the timing.
// "history_MB" is what it held after one run.
void BM_EvaluateRowsHistory(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    ScopedFormatSettings settings(',', '.');
    GridStore grid;
    positions::FillTypicalPositions(grid, rows);
    grid.SetRecording(state.range(1) != 0);
    std::size_t held = 0;
    int run = 0;
    for (auto _ : state) {
        EvaluateRows(grid, Commissions[run++ % 2]);
        state.PauseTiming();
        held = grid.HistoryBytes();
        grid.ClearHistory();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["history_MB"] = Megabytes(held);
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}

// Undoing such an evaluation: every result back to the text it replaced,
// while the history records the results for a redo.
void BM_UndoEvaluation(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    ScopedFormatSettings settings(',', '.');
    GridStore grid;
    positions::FillTypicalPositions(grid, rows);
    std::size_t held = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        grid.ClearHistory();
        EvaluateRows(grid, Commissions[run++ % 2]);
        held = grid.HistoryBytes();
        state.ResumeTiming();
        if (!grid.Undo()) state.SkipWithError("nothing to undo");
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["history_MB"] = Megabytes(held);
    state.counters["redo_MB"] = Megabytes(grid.HistoryBytes());
}

}  // namespace

// First, so that the peak it reports is its own.
BENCHMARK(BM_FirstEvaluation)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
// Each size's floor runs just before its evaluation, for the ratio.
BENCHMARK(BM_FloorEvaluate)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateRows)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorEvaluate)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateRows)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorEvaluate)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateRows)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
// Compare the two in alternation: --benchmark_enable_random_interleaving=true
// with --benchmark_repetitions.
BENCHMARK(BM_EvaluateRowsHistory)
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_UndoEvaluation)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
