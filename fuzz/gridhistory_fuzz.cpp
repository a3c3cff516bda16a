// GridStore's history under a random sequence of changes (cell and row
// writes, texts taken from the store itself, row counts, rows put in and
// taken out, column moves), steps nested and merged, undos and redos, against
// a plain model of the grid and its history: after every operation each cell,
// the row count, the next steps to undo and redo and what a view heard must
// agree. Half the inputs run under a bound of a few kilobytes, where steps are
// dropped and given up all the time.

#include "fuzzcheck.h"

#include "grid/gridjournal.h"
#include "tests/grid/historymodel.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    auto pick = [&input](int lo, int hi) { return input.ConsumeIntegralInRange(lo, hi); };
    const bool bounded = input.ConsumeBool();
    const std::size_t limit =
        bounded ? input.ConsumeIntegralInRange<std::size_t>(200, 20000) : GridJournal::DefaultLimit;
    historymodel::HistoryDriver driver(pick(1, historymodel::Rows), limit, bounded);
    for (int operation = 0; input.remaining_bytes() > 0 && operation < 300; ++operation) {
        historymodel::RandomOperation(driver, pick);
        const std::string mismatch = driver.Mismatch();
        FUZZ_CHECK(mismatch.empty(), "operation " + std::to_string(operation) + ": " + mismatch);
    }
    // Back to the start and forward again, as far as the history goes.
    const std::string mismatch = driver.UndoAndRedoAll();
    FUZZ_CHECK(mismatch.empty(), mismatch);
    return 0;
}
