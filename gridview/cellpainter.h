#pragma once

#include <QColor>
#include <QPalette>
#include <QRect>

#include <string_view>

class QPainter;

// Paints one cell of the grid, as a delegate paints an item in a Qt view:
// the view says where the cell is and how it stands, the painter draws its
// background, its grid lines, its text and its marks, in the colours of one
// palette.
class CellPainter {
public:
    // How a cell stands.
    struct Look {
        bool header = false;
        // In the selected range, and not the current cell of a focused grid.
        bool selected = false;
        // The cell at which an evaluation failed: framed and flagged.
        bool failed = false;
        // The current cell of a focused grid whose editor is hidden.
        bool focusFrame = false;
    };

    // The failed cell's frame, inside the cell; the editor opens within it
    // so that the frame stays in sight.
    static constexpr int FailureFrame = 2;

    explicit CellPainter(const QPalette& palette);

    // `cell` without its grid lines, which are drawn right of and below it.
    void Paint(QPainter& painter, const QRect& cell, const Look& look, std::string_view bytes) const;

private:
    QPalette palette_;
    QColor failureFrame_;
    QColor failureFill_;
};
