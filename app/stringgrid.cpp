// Placeholder until the grid widget lands: shows nothing, edits nothing.
#include "app/stringgrid.h"

#include "grid/gridstore.h"

#include <array>

namespace {
// The widths lie outside the class, so all StringGrid objects share them; a column index must be 0
// to 7.
std::array<int, 8> widths{64, 64, 64, 64, 64, 64, 64, 64};
int defaultWidth = 64;
}  // namespace

StringGrid::StringGrid(GridStore& store, QWidget* parent) : QWidget(parent), store_(store) {}
StringGrid::~StringGrid() = default;
int StringGrid::DefaultColWidth() const { return defaultWidth; }
// Overwrites every column, so the width of a single column has to be set after the default.
void StringGrid::SetDefaultColWidth(int width) { defaultWidth = width; widths.fill(width); }
int StringGrid::ColWidth(int col) const { return widths[col]; }
void StringGrid::SetColWidth(int col, int width) { widths[col] = width; }
int StringGrid::Col() const { return 0; }
int StringGrid::Row() const { return 1; }
