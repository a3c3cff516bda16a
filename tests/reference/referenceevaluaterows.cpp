/*
 * Runs one evaluator over the rows from 1 up, so numbers already converted carry over.
 */
#include "tests/reference/referenceevaluaterows.h"

#include "grid/gridstore.h"
#include "tests/reference/referencerowevaluator.h"

void ReferenceEvaluateRows(GridStore& grid, const AnsiString& commission) {
    ReferenceRowEvaluator evaluator(grid, commission);
    for (int row = 1; row < grid.RowCount(); ++row) evaluator.Evaluate(row);
}
