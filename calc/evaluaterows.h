#pragma once

#include "calc/ansistring.h"

class GridStore;

// The program's calculation: fills defaults and computes B.total, S.total,
// Profit $ and Profit % of every position row, writing each result into the
// store as text. Catches nothing: a failure propagates after the writes made
// so far.
void EvaluateRows(GridStore& grid, const AnsiString& commission);
