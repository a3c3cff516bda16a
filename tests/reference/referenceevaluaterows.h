#pragma once

#include "calc/ansistring.h"

class GridStore;

// EvaluateRows as its rules read: every row in order, write by write against
// the grid, with the row count read again before each row, and no batch: an
// observer hears each write as it is made. What EvaluateRows leaves in the
// cells, and the failure it ends in, must be exactly what this leaves.
void ReferenceEvaluateRows(GridStore& grid, const AnsiString& commission);
