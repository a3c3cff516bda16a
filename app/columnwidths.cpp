/*
 * Splits a width by whole hundredths: 850 gives 184 and 88.
 */
#include "app/columnwidths.h"

ColumnWidths ColumnWidths::ForGridWidth(int width) {
    const int unit = width > 0 ? width / 100 : 0;
    return {23 * unit, 11 * unit};
}
