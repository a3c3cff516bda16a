#include "calc/evaluaterows.h"

#include "calc/numberformatsettings.h"
#include "calc/rowevaluator.h"
#include "calc/rowsahead.h"
#include "grid/gridstore.h"

#include <algorithm>
#include <optional>
#include <system_error>

void EvaluateRows(GridStore& grid, const AnsiString& commission) { EvaluateRows(grid, commission, {}); }

void EvaluateRows(GridStore& grid, const AnsiString& commission, const RowsAheadParameters& sharing) {
    // An observer hears the run once, when the outermost batch closes: only
    // the texts a row ends with, or holds at a failure, can be seen, so each
    // row is worked out on its own texts and written at once, and a large
    // grid's rows are shared with a second thread when the process may run on
    // a second CPU.
    GridStore::Batch batch(grid);
    // One step of the history, a failed run's writes included.
    const GridStore::Step step(grid, {StepKind::Evaluation});
    // Read once: both threads work with this copy.
    const NumberFormatSettings settings = NumberFormatSettings::Current();
    RowEvaluator evaluator(grid, commission, settings);
    int row = 1;
    // No observer hears a write inside the batch, so nothing changes the row
    // count meanwhile.
    const int aheadEnd = std::min(grid.RowCount(), grid.StoredRows());
    const long long sharedRows = static_cast<long long>(sharing.minChunks) * sharing.chunkRows;
    if (aheadEnd - row >= sharedRows && (sharing.minCpus <= 1 || RowsAhead::AllowedCpus() >= sharing.minCpus)) {
        std::optional<RowsAhead> ahead;
        try {
            ahead.emplace(grid, commission, settings, row, aheadEnd, sharing);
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
