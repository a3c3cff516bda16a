#pragma once

#include "calc/ansistring.h"
#include "calc/rowsaheadparameters.h"

class GridStore;

// The program's calculation: fills defaults and computes B.total, S.total,
// Profit $ and Profit % of every position row, writing each result into the
// store as text. Catches nothing: a failure propagates after the writes made
// so far. The writes go inside a batch of its own, so an observer hears them
// once, when the outermost batch closes. A large grid is shared with a second
// thread for the time of the call; the texts written and the failure are
// those of one thread evaluating row after row, write by write.
void EvaluateRows(GridStore& grid, const AnsiString& commission);
// The same, sharing the rows with the second thread as `sharing` says.
void EvaluateRows(GridStore& grid, const AnsiString& commission, const RowsAheadParameters& sharing);
