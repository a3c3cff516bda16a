/*
 * Checks what a press in the grid's header starts, what letting go of it leads to, and where the
 * marker is drawn in between. A HeaderDrag is a plain value with a kind, a column, the x of the
 * press and the current x: ForPress makes it, Marker goes by its current x, and Release takes an x
 * of its own and answers with a new width, a move or nothing. Values are compared as text made by
 * Describe, so a failure shows all of their fields.
 */
#include "gridview/headerdrag.h"

#include <QTest>

namespace {

// The designed window's grid: columns of 64 pixels start at x 2, 67, 132,
// ... 457, each with its grid line (its sizing edge) at 66, 131, ... 521;
// the view ends at x 608.
GridGeometry Designed() {
    GridGeometry geometry;
    geometry.view = QRect(2, 2, 607, 253);
    geometry.widths.fill(64);
    geometry.rowCount = 20;
    return geometry;
}

GridGeometry WithWidth(int col, int width) {
    GridGeometry geometry = Designed();
    geometry.widths[static_cast<std::size_t>(col)] = width;
    return geometry;
}

// Columns of 100 pixels scrolled to column 2: it starts at x 2, column 3 at
// 103, and column 1 lies left of the view.
GridGeometry WideFromColumn2() {
    GridGeometry geometry = Designed();
    geometry.widths.fill(100);
    geometry.leftCol = 2;
    return geometry;
}

using Kind = HeaderDrag::Kind;
using OutcomeKind = HeaderDrag::Outcome::Kind;

// A fresh press has startX and x equal. The release and marker rows give them different values to
// stand for a drag already under way.
HeaderDrag Drag(Kind kind, int col, int startX, int x) { return {kind, col, startX, x}; }
HeaderDrag Sizing(int col, int startX, int x) { return Drag(Kind::Sizing, col, startX, x); }
HeaderDrag Moving(int col, int startX, int x) { return Drag(Kind::Moving, col, startX, x); }

// The names are looked up by the enumerator's value, so they have to stay in the order of Kind,
// and a new kind needs a name here or the lookup runs past the array.
QByteArray Describe(const HeaderDrag& drag) {
    static const char* const kinds[] = {"none", "sizing", "moving"};
    return QByteArray(kinds[static_cast<int>(drag.kind)]) + " column " + QByteArray::number(drag.col) + " from " +
           QByteArray::number(drag.startX) + " at " + QByteArray::number(drag.x);
}

QByteArray Describe(const HeaderDrag::Outcome& outcome) {
    static const char* const kinds[] = {"nothing", "width", "move"};
    return QByteArray(kinds[static_cast<int>(outcome.kind)]) + " column " + QByteArray::number(outcome.col) + " " +
           QByteArray::number(outcome.value);
}

}  // namespace

Q_DECLARE_METATYPE(GridGeometry)
Q_DECLARE_METATYPE(HeaderDrag)
Q_DECLARE_METATYPE(HeaderDrag::Outcome)

class HeaderDragTest : public QObject {
    Q_OBJECT

private slots:
    void forPress_data() {
        QTest::addColumn<GridGeometry>("geometry");
        QTest::addColumn<int>("x");
        QTest::addColumn<HeaderDrag>("drag");
        QTest::newRow("middle of a column moves it") << Designed() << 164 << Moving(2, 164, 164);
        QTest::newRow("on an edge sizes its column") << Designed() << 131 << Sizing(1, 131, 131);
        QTest::newRow("3 left of the edge") << Designed() << 128 << Sizing(1, 128, 128);
        QTest::newRow("4 left of the edge") << Designed() << 127 << Moving(1, 127, 127);
        // x 135 is already inside column 2, but it lies within 4 pixels of the edge at 131, and
        // the edge goes before the column.
        QTest::newRow("4 right, in the next column") << Designed() << 135 << Sizing(1, 135, 135);
        QTest::newRow("5 right") << Designed() << 136 << Moving(2, 136, 136);
        // The first column has no edge on its left, so a press there moves it.
        QTest::newRow("the first column's left edge") << Designed() << 2 << Moving(0, 2, 2);
        // Three pixels right of the last edge at 521, where there is no column any more, the edge
        // can still be grabbed.
        QTest::newRow("the last column's edge") << Designed() << 524 << Sizing(7, 524, 524);
        QTest::newRow("right of the columns") << Designed() << 530 << HeaderDrag{};
        QTest::newRow("left of the view") << Designed() << 1 << HeaderDrag{};
        QTest::newRow("nearest of two edges") << WithWidth(3, 0) << 197 << Sizing(3, 197, 197);
        // Column 3 is 1 pixel wide, so the edges are at 196 and 198 and x 197 is 1 from each.
        // Taking the right one keeps a narrow column within reach.
        QTest::newRow("equally near edges: the right one") << WithWidth(3, 1) << 197 << Sizing(3, 197, 197);
        QTest::newRow("scrolled: the first column in view") << WideFromColumn2() << 50 << Moving(2, 50, 50);
        QTest::newRow("scrolled: its edge") << WideFromColumn2() << 102 << Sizing(2, 102, 102);
    }
    void forPress() {
        QFETCH(GridGeometry, geometry);
        QFETCH(int, x);
        QFETCH(HeaderDrag, drag);
        QCOMPARE(Describe(HeaderDrag::ForPress(geometry, x)), Describe(drag));
    }

    void release_data() {
        QTest::addColumn<GridGeometry>("geometry");
        QTest::addColumn<HeaderDrag>("drag");
        QTest::addColumn<int>("x");
        QTest::addColumn<HeaderDrag::Outcome>("outcome");
        // An outcome of ({}, -1, 0) has the first kind, the one Describe calls "nothing".
        const auto outcome = [](OutcomeKind kind, int col, int value) { return HeaderDrag::Outcome{kind, col, value}; };
        QTest::newRow("sizing wider") << Designed() << Sizing(1, 131, 131) << 151 << outcome(OutcomeKind::Width, 1, 84);
        // The width changes by the distance from the press, not from the edge: 64 + (100 - 129) =
        // 35. A press beside the edge therefore doesn't make the column jump.
        QTest::newRow("sizing narrower") << Designed() << Sizing(1, 129, 129) << 100
                                         << outcome(OutcomeKind::Width, 1, 35);
        // The drag's own x of 140 plays no part. Release goes by the x it is given, so the width
        // is 64 again.
        QTest::newRow("sizing let go where it began")
            << Designed() << Sizing(1, 131, 140) << 131 << outcome(OutcomeKind::Width, 1, 64);
        // 64 + (69 - 131) = 2 is the smallest width a drag gives. One pixel less is refused as a
        // whole and not raised to 2.
        QTest::newRow("sizing down to 2 pixels")
            << Designed() << Sizing(1, 131, 131) << 69 << outcome(OutcomeKind::Width, 1, 2);
        QTest::newRow("sizing down to 1 pixel is refused")
            << Designed() << Sizing(1, 131, 131) << 68 << outcome({}, -1, 0);
        QTest::newRow("sizing past the column's left") << Designed() << Sizing(1, 131, 131) << 20 << outcome({}, -1, 0);
        // The view ends at 608, but the width isn't held to it: 64 + (700 - 521) = 243.
        QTest::newRow("sizing past the view")
            << Designed() << Sizing(7, 521, 521) << 700 << outcome(OutcomeKind::Width, 7, 243);
        QTest::newRow("sizing a column of another width")
            << WithWidth(2, 10) << Sizing(2, 142, 142) << 150 << outcome(OutcomeKind::Width, 2, 18);
        // Column 4 covers x 262..325, so x 300 makes it the target. The outcome's value is the
        // target column.
        QTest::newRow("moving right") << Designed() << Moving(1, 100, 100) << 300 << outcome(OutcomeKind::Move, 1, 4);
        QTest::newRow("moving left") << Designed() << Moving(4, 300, 300) << 100 << outcome(OutcomeKind::Move, 4, 1);
        QTest::newRow("moving onto a grid line")
            << Designed() << Moving(0, 10, 10) << 131 << outcome(OutcomeKind::Move, 0, 1);
        // What counts is where the drag ends: it was over column 4 at x 300, but x 110 is back in
        // column 1.
        QTest::newRow("moving onto itself") << Designed() << Moving(1, 100, 300) << 110 << outcome({}, -1, 0);
        QTest::newRow("moving right of the columns") << Designed() << Moving(1, 100, 100) << 600 << outcome({}, -1, 0);
        QTest::newRow("moving left of the view") << Designed() << Moving(1, 100, 100) << 0 << outcome({}, -1, 0);
        QTest::newRow("moving in a scrolled view")
            << WideFromColumn2() << Moving(2, 50, 50) << 150 << outcome(OutcomeKind::Move, 2, 3);
        QTest::newRow("no drag") << Designed() << HeaderDrag{} << 100 << outcome({}, -1, 0);
    }
    void release() {
        QFETCH(GridGeometry, geometry);
        QFETCH(HeaderDrag, drag);
        QFETCH(int, x);
        QFETCH(HeaderDrag::Outcome, outcome);
        QCOMPARE(Describe(drag.Release(geometry, x)), Describe(outcome));
    }

    void marker_data() {
        QTest::addColumn<GridGeometry>("geometry");
        QTest::addColumn<HeaderDrag>("drag");
        QTest::addColumn<QRect>("marker");
        QTest::newRow("sizing: a line at the pointer") << Designed() << Sizing(1, 131, 151) << QRect(151, 2, 1, 253);
        QTest::newRow("sizing beyond the columns") << Designed() << Sizing(7, 521, 600) << QRect(600, 2, 1, 253);
        // A column moved right lands behind its target, so the marker sits on column 4's line at x
        // 326, one pixel to each side of it.
        QTest::newRow("moving right: the target's right edge")
            << Designed() << Moving(1, 100, 300) << QRect(325, 2, 3, 253);
        // A column moved left lands in front of its target, so the marker sits on the line before
        // column 1, at x 66.
        QTest::newRow("moving left: the target's left edge")
            << Designed() << Moving(4, 300, 100) << QRect(65, 2, 3, 253);
        // Column 0 has no line before it. The marker is centred on x 1, where such a line would
        // be, and so reaches out of the view.
        QTest::newRow("moving to the first column") << Designed() << Moving(4, 300, 10) << QRect(0, 2, 3, 253);
        QTest::newRow("moving to the last column") << Designed() << Moving(0, 10, 500) << QRect(520, 2, 3, 253);
        QTest::newRow("moving over itself") << Designed() << Moving(1, 100, 120) << QRect();
        QTest::newRow("moving beside the columns") << Designed() << Moving(1, 100, 600) << QRect();
        QTest::newRow("moving in a scrolled view") << WideFromColumn2() << Moving(3, 150, 50) << QRect(0, 2, 3, 253);
        QTest::newRow("no drag") << Designed() << HeaderDrag{} << QRect();
    }
    void marker() {
        QFETCH(GridGeometry, geometry);
        QFETCH(HeaderDrag, drag);
        QFETCH(QRect, marker);
        QCOMPARE(drag.Marker(geometry), marker);
    }
};

QTEST_APPLESS_MAIN(HeaderDragTest)
#include "headerdrag_test.moc"
