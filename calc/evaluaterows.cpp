#include "calc/evaluaterows.h"

#include "calc/quietrowevaluator.h"
#include "calc/rowevaluator.h"
#include "calc/rowsahead.h"
#include "grid/gridstore.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace {

// Rows that nobody hears written one by one: each is worked out on its own
// texts and written at once, and a large grid's rows are shared with a second
// thread when the process may run on a second CPU.
void EvaluateQuietly(GridStore& grid, const AnsiString& commission) {
    QuietRowEvaluator evaluator(grid, commission);
    int row = 1;
    // No observer hears a write, so nothing changes the row count meanwhile.
    const int aheadEnd = std::min(grid.RowCount(), grid.StoredRows());
    if (aheadEnd - row >= RowsAhead::MinChunks * RowsAhead::ChunkRows && RowsAhead::AllowedCpus() > 1) {
        std::optional<RowsAhead> ahead;
        try {
            ahead.emplace(grid, commission, row, aheadEnd);
        } catch (const std::system_error&) {
            // No thread to be had: one does all the rows.
        }
        if (ahead) {
            ahead->WriteAll(grid, evaluator);
            row = aheadEnd;
        }
    }
    for (; row < grid.RowCount(); ++row) EvaluateAndWrite(grid, evaluator, row);
}

}  // namespace

void EvaluateRows(GridStore& grid, const AnsiString& commission) {
    if (grid.HearsEachWrite()) {
        // An observer may read or change the grid at every write: the steps
        // run against the grid itself.
        RowEvaluator evaluator(grid, commission);
        for (int row = 1; row < grid.RowCount(); ++row) evaluator.Evaluate(row);
        return;
    }
    EvaluateQuietly(grid, commission);
}
