#pragma once

#include <QString>

#include <array>

#include "grid/gridstore.h"

// Texts the main window is made with that a run without it shares: the
// grid's header row, which names a failed cell's column, and the commission
// box's caption and default text.
class FormTexts {
public:
    static constexpr std::array<const char*, GridStore::ColCount> Headers{
        " Stock", " Shares", " Buy ", " B.total", " Sell", " S.total", " Profit $", " Profit %",
    };

    // Into row 0, columns 0 to 7 in turn.
    static void WriteHeaders(GridStore& store);

    // "Comission", as the window spells it.
    static QString CommissionCaption();
    // Written with the decimal separator in use, so the default converts
    // whatever the locale: "     9,99" or "     9.99".
    static QString DefaultCommission();
};
