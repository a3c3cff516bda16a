/*
 * Checks where a key or a wheel notch takes the current cell and how far the view scrolls with it.
 * Each data row gives a grid geometry, a cell and the input, together with the whole outcome
 * expected. Both test functions turn the expected and the actual CellMove into text and compare
 * those, so that a failure shows all the fields at once.
 */
#include "gridview/cellmove.h"

#include <QTest>

namespace {

// The designed window's grid: nine position rows fit, with a tenth cut off,
// and all eight columns of 64 pixels.
GridGeometry Designed(int rowCount = 20, int topRow = 1) {
    // The row count includes the header row 0: with 20 rows the last position row is 19, and 11 is
    // the last top row, showing 11 to 19.
    GridGeometry geometry;
    geometry.view = QRect(2, 2, 607, 253);
    geometry.widths.fill(64);
    geometry.rowCount = rowCount;
    geometry.topRow = topRow;
    return geometry;
}

// Columns of 100 pixels: six fit, and column 6 shows one pixel.
GridGeometry Wide(int leftCol = 0) {
    GridGeometry geometry = Designed();
    geometry.widths.fill(100);
    geometry.leftCol = leftCol;
    return geometry;
}

// Only the header row fits.
GridGeometry NoRowFits() {
    GridGeometry geometry = Designed();
    geometry.view.setHeight(20);
    return geometry;
}

using Kind = CellMove::Kind;

// The defaults are a view not scrolled at all. Where the geometry starts out scrolled, leaving
// them out therefore expects the view to go back to the first row and column.
CellMove Outcome(Kind kind, int col, int row, int topRow = 1, int leftCol = 0, bool extend = false) {
    return {kind, col, row, topRow, leftCol, extend};
}

// The names are looked up by the value of the kind, so they must stand in the order of the
// enumeration. A move to column 0, row 2 reads "move at 0,2 top 1 left 0".
QByteArray Describe(const CellMove& move) {
    static const char* const kinds[] = {"ignored", "stay", "scroll", "move"};
    return QByteArray(kinds[static_cast<int>(move.kind)]) + " at " + QByteArray::number(move.col) + "," +
           QByteArray::number(move.row) + " top " + QByteArray::number(move.topRow) + " left " +
           QByteArray::number(move.leftCol) + (move.extend ? " extending" : "");
}

}  // namespace

// Qt Test keeps the data of a column as a meta type, so both types must be declared before
// addColumn and QFETCH use them, and outside any namespace.
Q_DECLARE_METATYPE(GridGeometry)
Q_DECLARE_METATYPE(CellMove)

class CellMoveTest : public QObject {
    Q_OBJECT

private slots:
    void forKey_data() {
        QTest::addColumn<GridGeometry>("geometry");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<CellMove>("move");
        const Qt::KeyboardModifiers none;
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
        // The values must go in the order of the columns above. Column, row and key are all int,
        // so Qt Test wouldn't notice two of them exchanged.
        const auto row = [](const char* name, const GridGeometry& geometry, int col, int row, int key,
                            Qt::KeyboardModifiers modifiers, const CellMove& move) {
            QTest::newRow(name) << geometry << col << row << key << modifiers << move;
        };

        row("Down", Designed(), 0, 1, Qt::Key_Down, none, Outcome(Kind::Move, 0, 2));
        row("Shift+Down extends", Designed(), 0, 1, Qt::Key_Down, shift, Outcome(Kind::Move, 0, 2, 1, 0, true));
        row("Up in row 1", Designed(), 0, 1, Qt::Key_Up, none, Outcome(Kind::Stay, 0, 1));
        row("Down in the last row", Designed(3), 0, 2, Qt::Key_Down, none, Outcome(Kind::Stay, 0, 2));
        // Row 10 is the one cut off, so the top goes from 1 to 2 and rows 2 to 10 show in full.
        row("Down into the row cut off", Designed(), 0, 9, Qt::Key_Down, none, Outcome(Kind::Move, 0, 10, 2));
        // The step counts from the cell, not from what is in view: row 1 goes to 2, and the top
        // comes back from 5 to 2 to show it.
        row("Down from a cell scrolled away", Designed(20, 5), 0, 1, Qt::Key_Down, none, Outcome(Kind::Move, 0, 2, 2));
        row("Down with no position rows", Designed(1), 0, 1, Qt::Key_Down, none, Outcome(Kind::Stay, 0, 1));

        // With Ctrl the cell stays even when it leaves the view, as row 1 does here under a top
        // row of 2. Shift adds nothing, since no cell moves.
        row("Ctrl+Down scrolls only", Designed(), 0, 1, Qt::Key_Down, ctrl, Outcome(Kind::Scroll, 0, 1, 2));
        row("Ctrl+Shift+Down scrolls only", Designed(), 0, 1, Qt::Key_Down, ctrl | shift,
            Outcome(Kind::Scroll, 0, 1, 2));
        row("Ctrl+Up", Designed(20, 5), 0, 9, Qt::Key_Up, ctrl, Outcome(Kind::Scroll, 0, 9, 4));
        row("Ctrl+Up at the top", Designed(), 0, 1, Qt::Key_Up, ctrl, Outcome(Kind::Stay, 0, 1));
        row("Ctrl+Down at the last top row", Designed(20, 11), 0, 11, Qt::Key_Down, ctrl,
            Outcome(Kind::Stay, 0, 11, 11));
        row("Ctrl+Down with all rows in view", Designed(10), 0, 1, Qt::Key_Down, ctrl, Outcome(Kind::Stay, 0, 1));

        // Nine rows fit, so a page less one is 8: the cell goes from 1 to 9 and the top with it,
        // leaving row 9 in view across the jump.
        row("PgDn: a page less one", Designed(), 0, 1, Qt::Key_PageDown, none, Outcome(Kind::Move, 0, 9, 9));
        // The cell goes on to 17, but the top would be 17 as well and is held at 11.
        row("PgDn again", Designed(20, 9), 0, 9, Qt::Key_PageDown, none, Outcome(Kind::Move, 0, 17, 11));
        // Both are held here: row 16 becomes 11, the last of 12, and top row 9 becomes 3, from
        // where rows 3 to 11 fill the view.
        row("PgDn near the end", Designed(12), 0, 8, Qt::Key_PageDown, none, Outcome(Kind::Move, 0, 11, 3));
        row("PgDn in the last row", Designed(12, 3), 7, 11, Qt::Key_PageDown, none, Outcome(Kind::Stay, 7, 11, 3));
        row("PgDn in a million rows", Designed(1000000, 500000), 0, 500004, Qt::Key_PageDown, none,
            Outcome(Kind::Move, 0, 500012, 500008));
        row("PgUp", Designed(20, 11), 7, 19, Qt::Key_PageUp, none, Outcome(Kind::Move, 7, 11, 3));
        row("PgUp in row 1", Designed(), 0, 1, Qt::Key_PageUp, none, Outcome(Kind::Stay, 0, 1));
        row("Shift+PgDn extends", Designed(), 0, 1, Qt::Key_PageDown, shift, Outcome(Kind::Move, 0, 9, 9, 0, true));
        // A page less one would be nothing or less here, yet the key still moves by one row.
        row("PgDn when no row fits", NoRowFits(), 0, 1, Qt::Key_PageDown, none, Outcome(Kind::Move, 0, 2, 2));
        // With Ctrl the cell goes to the edge of what is in view, and the view itself stays.
        row("Ctrl+PgDn: last row in view", Designed(), 0, 1, Qt::Key_PageDown, ctrl, Outcome(Kind::Move, 0, 9));
        row("Ctrl+PgUp: first row in view", Designed(20, 11), 7, 19, Qt::Key_PageUp, ctrl,
            Outcome(Kind::Move, 7, 11, 11));
        row("Ctrl+PgDn when no row fits", NoRowFits(), 0, 1, Qt::Key_PageDown, ctrl, Outcome(Kind::Stay, 0, 1));

        row("Right", Designed(), 3, 2, Qt::Key_Right, none, Outcome(Kind::Move, 4, 2));
        row("Left", Designed(), 3, 2, Qt::Key_Left, none, Outcome(Kind::Move, 2, 2));
        row("Left in column 0", Designed(), 0, 2, Qt::Key_Left, none, Outcome(Kind::Stay, 0, 2));
        row("Right in column 7", Designed(), 7, 2, Qt::Key_Right, none, Outcome(Kind::Stay, 7, 2));
        // Column 6 shows only one pixel, so the view moves on by one column to show it whole.
        row("Right into a column cut off", Wide(), 5, 1, Qt::Key_Right, none, Outcome(Kind::Move, 6, 1, 1, 1));
        row("Ctrl+Right: a view less one", Designed(), 0, 1, Qt::Key_Right, ctrl, Outcome(Kind::Move, 7, 1));
        row("Ctrl+Left: a view less one", Designed(), 7, 1, Qt::Key_Left, ctrl, Outcome(Kind::Move, 0, 1));
        row("Ctrl+Right of wide columns", Wide(), 0, 1, Qt::Key_Right, ctrl, Outcome(Kind::Move, 5, 1));
        // A view less one is five columns, and 5 + 5 is held at 7. Six columns fit, so the left
        // one becomes 2 to show 2 to 7.
        row("Ctrl+Right past column 7", Wide(), 5, 1, Qt::Key_Right, ctrl, Outcome(Kind::Move, 7, 1, 1, 2));
        row("Ctrl+Left of wide columns scrolled", Wide(2), 7, 1, Qt::Key_Left, ctrl, Outcome(Kind::Move, 2, 1, 1, 2));

        row("Home", Designed(), 5, 3, Qt::Key_Home, none, Outcome(Kind::Move, 0, 3));
        row("Home in column 0", Designed(), 0, 3, Qt::Key_Home, none, Outcome(Kind::Stay, 0, 3));
        row("End", Designed(), 5, 3, Qt::Key_End, none, Outcome(Kind::Move, 7, 3));
        row("Shift+End extends", Designed(), 5, 3, Qt::Key_End, shift, Outcome(Kind::Move, 7, 3, 1, 0, true));
        row("End with the last column cut off", Wide(), 0, 1, Qt::Key_End, none, Outcome(Kind::Move, 7, 1, 1, 2));
        // The left column is expected at its default of 0, so Home must also scroll back from 2.
        row("Home back again", Wide(2), 7, 1, Qt::Key_Home, none, Outcome(Kind::Move, 0, 1));
        row("Ctrl+Home", Designed(20, 3), 5, 6, Qt::Key_Home, ctrl, Outcome(Kind::Move, 0, 1));
        row("Ctrl+Home at the first cell", Designed(), 0, 1, Qt::Key_Home, ctrl, Outcome(Kind::Stay, 0, 1));
        // Rows 1 to 9 all fit, so the view stays; in the next case the top row becomes 1000000 - 9
        // = 999991.
        row("Ctrl+End", Designed(10), 5, 6, Qt::Key_End, ctrl, Outcome(Kind::Move, 7, 9));
        row("Ctrl+End of a million rows", Designed(1000000), 0, 1, Qt::Key_End, ctrl,
            Outcome(Kind::Move, 7, 999999, 999991));
        row("Ctrl+End with no position rows", Designed(1), 0, 1, Qt::Key_End, ctrl, Outcome(Kind::Stay, 0, 1));

        // These three are expected as Stay and the next three as Ignored. The cell is the same in
        // both, so only the kind tells them apart.
        row("Return", Designed(), 2, 3, Qt::Key_Return, none, Outcome(Kind::Stay, 2, 3));
        row("Enter", Designed(), 2, 3, Qt::Key_Enter, none, Outcome(Kind::Stay, 2, 3));
        row("Esc", Designed(), 2, 3, Qt::Key_Escape, none, Outcome(Kind::Stay, 2, 3));
        row("Tab", Designed(), 2, 3, Qt::Key_Tab, none, Outcome(Kind::Ignored, 2, 3));
        row("a letter", Designed(), 2, 3, Qt::Key_A, none, Outcome(Kind::Ignored, 2, 3));
        row("F2", Designed(), 2, 3, Qt::Key_F2, none, Outcome(Kind::Ignored, 2, 3));
    }
    void forKey() {
        QFETCH(GridGeometry, geometry);
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(CellMove, move);
        QCOMPARE(Describe(CellMove::ForKey(geometry, col, row, key, modifiers)), Describe(move));
    }

    void forWheelNotch_data() {
        QTest::addColumn<GridGeometry>("geometry");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("step");
        QTest::addColumn<CellMove>("move");
        // A step of 1 goes down a row and -1 up. The cell moves, not just the view, and the top
        // row follows only when the cell would be out of view or cut off.
        QTest::newRow("down") << Designed() << 0 << 1 << 1 << Outcome(Kind::Move, 0, 2);
        QTest::newRow("up keeps the column") << Designed() << 2 << 5 << -1 << Outcome(Kind::Move, 2, 4);
        QTest::newRow("up in row 1") << Designed() << 0 << 1 << -1 << Outcome(Kind::Stay, 0, 1);
        QTest::newRow("down in the last row") << Designed(10) << 0 << 9 << 1 << Outcome(Kind::Stay, 0, 9);
        QTest::newRow("down into the row cut off") << Designed() << 0 << 9 << 1 << Outcome(Kind::Move, 0, 10, 2);
        // Neither row 5 nor row 4 is in view under a top row of 8, so the top goes straight to 4.
        QTest::newRow("up to a row scrolled away") << Designed(20, 8) << 0 << 5 << -1 << Outcome(Kind::Move, 0, 4, 4);
        QTest::newRow("no position rows") << Designed(1) << 0 << 1 << 1 << Outcome(Kind::Stay, 0, 1);
    }
    void forWheelNotch() {
        QFETCH(GridGeometry, geometry);
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(int, step);
        QFETCH(CellMove, move);
        QCOMPARE(Describe(CellMove::ForWheelNotch(geometry, col, row, step)), Describe(move));
    }
};

// No application object is made, as the cases need only geometry and key codes. The moc file is
// included below because the class with Q_OBJECT is defined in this source file.
QTEST_APPLESS_MAIN(CellMoveTest)
#include "cellmove_test.moc"
