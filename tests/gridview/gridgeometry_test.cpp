/*
 * Checks the pixel arithmetic of GridGeometry, a plain value that holds the view rectangle, column
 * widths, row count and scroll position, with no widget involved. Small builders make grids whose
 * pixels are easy to work out, and the tests ask for cell rectangles, the column or row at a
 * coordinate, the column edge near a pointer, and how much fits. Row 0 is the header and stays on
 * top; position rows start at 1 and scroll. ScrollIntoView changes topRow and leftCol in place,
 * and a second call has to leave them as they are.
 */
#include "gridview/gridgeometry.h"

#include <QTest>

namespace {

// The designed window's grid: 611 x 257 pixels inside a 2-pixel frame, so
// the header row is y 2..25 with its line at 26, position rows start at 27
// every 25 pixels, and nine of them fit with a tenth cut off at y 252..254.
// Columns of 64 pixels start at x 2, 67, 132, ... 457, with lines at 66,
// 131, ... 521.
GridGeometry Designed(int rowCount = 20, int topRow = 1, int leftCol = 0, int width = 64) {
    GridGeometry geometry;
    // The 611 x 257 grid less 2 pixels of frame on each side. QRect counts its last pixel in, so
    // the view covers x 2..608 and y 2..254.
    geometry.view = QRect(2, 2, 607, 253);
    geometry.widths.fill(width);
    geometry.rowCount = rowCount;
    geometry.topRow = topRow;
    geometry.leftCol = leftCol;
    return geometry;
}

// Columns of 100 pixels start at x 2, 103, ... 507; column 6 at 608 shows
// one pixel of itself, and six columns fit.
GridGeometry Wide(int leftCol = 0) { return Designed(20, 1, leftCol, 100); }

// The view's last y is height + 1: a height of 25 ends at y 26, on the header's line, and 26
// leaves one pixel of row 1.
GridGeometry WithHeight(int height) {
    GridGeometry geometry = Designed();
    geometry.view.setHeight(height);
    return geometry;
}

// Takes the geometry by value, so builders can be nested, as in WithWidth(1, 700, Wide(1)). The
// column has to exist, since it indexes widths directly.
GridGeometry WithWidth(int col, int width, GridGeometry geometry = Designed()) {
    geometry.widths[static_cast<std::size_t>(col)] = width;
    return geometry;
}

}  // namespace

Q_DECLARE_METATYPE(GridGeometry)

class GridGeometryTest : public QObject {
    Q_OBJECT

private slots:
    void cellRect_data() {
        QTest::addColumn<GridGeometry>("geometry");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("header of column 0") << Designed() << 0 << 0 << QRect(2, 2, 64, 24);
        // Each column takes its width and one pixel of line, so column 3 starts at 2 + 3 * 65 =
        // 197. The rectangle itself leaves the line out.
        QTest::newRow("header of column 3") << Designed() << 3 << 0 << QRect(197, 2, 64, 24);
        QTest::newRow("header stays on top when scrolled") << Designed(1000, 500) << 3 << 0 << QRect(197, 2, 64, 24);
        QTest::newRow("first position row") << Designed() << 0 << 1 << QRect(2, 27, 64, 24);
        QTest::newRow("last column") << Designed() << 7 << 2 << QRect(457, 52, 64, 24);
        QTest::newRow("last fully visible row") << Designed() << 1 << 9 << QRect(67, 227, 64, 24);
        // Row 10 starts at 27 + 9 * 25 = 252 and the view ends at 254, so the rectangle is clipped
        // to 3 pixels.
        QTest::newRow("row cut off at the bottom") << Designed() << 2 << 10 << QRect(132, 252, 64, 3);
        QTest::newRow("row below the view") << Designed() << 2 << 11 << QRect();
        QTest::newRow("scrolled: top row") << Designed(20, 5) << 0 << 5 << QRect(2, 27, 64, 24);
        QTest::newRow("scrolled: row above the view") << Designed(20, 5) << 0 << 4 << QRect();
        // The row count includes the header, so 5 rows are rows 0 to 4.
        QTest::newRow("row beyond the row count") << Designed(5) << 0 << 5 << QRect();
        QTest::newRow("column -1") << Designed() << -1 << 1 << QRect();
        QTest::newRow("column 8") << Designed() << 8 << 1 << QRect();
        QTest::newRow("row -1") << Designed() << 0 << -1 << QRect();
        // Column 6 starts at 2 + 6 * 101 = 608, the view's last pixel.
        QTest::newRow("column cut off at the right") << Wide() << 6 << 1 << QRect(608, 27, 1, 24);
        QTest::newRow("column right of the view") << Wide() << 7 << 1 << QRect();
        QTest::newRow("scrolled: left column") << Wide(2) << 2 << 0 << QRect(2, 2, 100, 24);
        QTest::newRow("scrolled: column left of the view") << Wide(2) << 1 << 1 << QRect();
        QTest::newRow("scrolled: last column in full") << Wide(2) << 7 << 1 << QRect(507, 27, 100, 24);
        // A column of no width still has a place and a line. Its line is at x 197, where the
        // column would start, and the next column starts at 198.
        QTest::newRow("column of no width: no area") << WithWidth(3, 0) << 3 << 1 << QRect(197, 27, 0, 24);
        QTest::newRow("after a column of no width") << WithWidth(3, 0) << 4 << 1 << QRect(198, 27, 64, 24);
        QTest::newRow("header in a view lower than it") << WithHeight(10) << 0 << 0 << QRect(2, 2, 64, 10);
        // The view ends at y 26 and row 1 would start at 27, so nothing of it shows and the
        // rectangle is a null one.
        QTest::newRow("no room for a position row") << WithHeight(25) << 0 << 1 << QRect();
        QTest::newRow("a position row's first pixel") << WithHeight(26) << 0 << 1 << QRect(2, 27, 64, 1);
    }
    void cellRect() {
        QFETCH(GridGeometry, geometry);
        QFETCH(int, col);
        QFETCH(int, row);
        QTEST(geometry.CellRect(col, row), "rect");
    }

    void columnAt_data() {
        QTest::addColumn<GridGeometry>("geometry");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("col");
        QTest::newRow("on the frame") << Designed() << 1 << -1;
        QTest::newRow("first pixel") << Designed() << 2 << 0;
        QTest::newRow("last pixel of column 0") << Designed() << 65 << 0;
        // Lines belong to the column on their left, so there is no gap between columns in which a
        // press would hit nothing.
        QTest::newRow("line right of column 0 is column 0's") << Designed() << 66 << 0;
        QTest::newRow("first pixel of column 1") << Designed() << 67 << 1;
        QTest::newRow("line right of column 7") << Designed() << 521 << 7;
        // Column 7's line is at 521. Beyond it the view goes on to 608, but there is no column.
        QTest::newRow("right of the last column") << Designed() << 522 << -1;
        QTest::newRow("right of the view") << Wide() << 609 << -1;
        QTest::newRow("column cut off at the right") << Wide() << 608 << 6;
        QTest::newRow("scrolled") << Wide(3) << 2 << 3;
        // Column 0 ends with its line at 66, so x 67 is both where column 1 starts and where its
        // line is.
        QTest::newRow("column of no width: its line") << WithWidth(1, 0) << 67 << 1;
    }
    void columnAt() {
        QFETCH(GridGeometry, geometry);
        QFETCH(int, x);
        QTEST(geometry.ColumnAt(x), "col");
    }

    void rowAt_data() {
        QTest::addColumn<GridGeometry>("geometry");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("inHeader");
        QTest::newRow("on the frame") << Designed() << 1 << -1 << false;
        QTest::newRow("header's first pixel") << Designed() << 2 << 0 << true;
        QTest::newRow("header's line") << Designed() << 26 << 0 << true;
        QTest::newRow("top row's first pixel") << Designed() << 27 << 1 << false;
        QTest::newRow("top row's line") << Designed() << 51 << 1 << false;
        QTest::newRow("second row") << Designed() << 52 << 2 << false;
        QTest::newRow("row cut off at the bottom") << Designed() << 254 << 10 << false;
        QTest::newRow("below the view") << Designed() << 255 << -1 << false;
        QTest::newRow("scrolled") << Designed(1000000, 999991) << 27 << 999991 << false;
        // Row 4 is the last: it starts at 27 + 3 * 25 = 102 and its line is at 126, so 127 is
        // already empty room.
        QTest::newRow("below the last row") << Designed(5) << 127 << -1 << false;
        QTest::newRow("last row") << Designed(5) << 126 << 4 << false;
        // The view ends at y 11. The header would reach 25 with room enough, but what is clipped
        // can't be hit.
        QTest::newRow("header cut off below the view") << WithHeight(10) << 12 << -1 << false;
    }
    void rowAt() {
        QFETCH(GridGeometry, geometry);
        QFETCH(int, y);
        QTEST(geometry.RowAt(y), "row");
        QTEST(geometry.InHeader(y), "inHeader");
    }

    void sizingColumnAt_data() {
        QTest::addColumn<GridGeometry>("geometry");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("col");
        // Column 0's right edge is x 66, column 1's 131.
        QTest::newRow("4 left of the edge") << Designed() << 62 << -1;
        // The reach around an edge is lopsided, 3 pixels to the left and 4 to the right, so column
        // 0's edge at 66 answers for x 63..70.
        QTest::newRow("3 left of the edge") << Designed() << 63 << 0;
        QTest::newRow("on the edge") << Designed() << 66 << 0;
        QTest::newRow("4 right of the edge") << Designed() << 70 << 0;
        QTest::newRow("5 right of the edge") << Designed() << 71 << -1;
        QTest::newRow("column 1's edge") << Designed() << 131 << 1;
        // Edges are counted from leftCol, so the first edge in view is column 2's.
        QTest::newRow("scrolled: first edge in view") << Designed(20, 1, 2) << 66 << 2;
        // A 2-pixel column 1: edges at 66 and 69.
        QTest::newRow("narrow: nearer the left edge") << WithWidth(1, 2) << 67 << 0;
        // x 68 is 2 pixels from the edge at 66 and 1 from the edge at 69. Where the reaches of two
        // edges overlap, the nearer one wins.
        QTest::newRow("narrow: nearer the right edge") << WithWidth(1, 2) << 68 << 1;
        // A 1-pixel column 1: edges at 66 and 68.
        QTest::newRow("narrow: halfway goes right") << WithWidth(1, 1) << 67 << 1;
        // A column of no width: edges at 66 and 67.
        QTest::newRow("no width: its own edge") << WithWidth(1, 0) << 67 << 1;
        QTest::newRow("no width: the edge left of it") << WithWidth(1, 0) << 66 << 0;
        // Both edges reach x 69, which is 3 from column 0's and 2 from column 1's. Without this a
        // column of no width could not be pulled open again.
        QTest::newRow("no width: beyond both") << WithWidth(1, 0) << 69 << 1;
    }
    void sizingColumnAt() {
        QFETCH(GridGeometry, geometry);
        QFETCH(int, x);
        QTEST(geometry.SizingColumnAt(x), "col");
    }

    void fullyVisible_data() {
        QTest::addColumn<GridGeometry>("geometry");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("maxTopRow");
        // The highest top row is the one that puts the last row fully at the bottom: 20 - 9 = 11.
        QTest::newRow("designed, 20 rows") << Designed() << 9 << 8 << 11;
        QTest::newRow("a million rows") << Designed(1000000) << 9 << 8 << 999991;
        // When all rows fit, the top row stays at 1, since row 0 is the header and not a row to
        // scroll to.
        QTest::newRow("rows that all fit") << Designed(5) << 9 << 8 << 1;
        QTest::newRow("exactly a view of rows") << Designed(10) << 9 << 8 << 1;
        QTest::newRow("one row more than fits") << Designed(11) << 9 << 8 << 2;
        QTest::newRow("no position rows") << Designed(1) << 9 << 8 << 1;
        // Nine rows reach y 250; their last line may fall outside.
        QTest::newRow("last row's line outside") << WithHeight(249) << 9 << 8 << 11;
        // The view ends at y 249 and row 9 needs 227..250, so 8 rows fit and the highest top row
        // rises to 20 - 8 = 12.
        QTest::newRow("a pixel short of the last row") << WithHeight(248) << 8 << 8 << 12;
        // No row fits, yet the top row stops at 19, the last row there is, and not at 20.
        QTest::newRow("header only") << WithHeight(25) << 0 << 8 << 19;
        QTest::newRow("lower than the header") << WithHeight(10) << 0 << 8 << 19;
        QTest::newRow("wide columns") << Wide() << 9 << 6 << 11;
        QTest::newRow("wide columns scrolled") << Wide(2) << 9 << 6 << 11;
        // Only column 7 is left from there on, however much room is beside it.
        QTest::newRow("wide columns scrolled to the last") << Wide(7) << 9 << 1 << 11;
        QTest::newRow("a column wider than the view") << WithWidth(0, 700) << 9 << 0 << 11;
        QTest::newRow("scrolled to a column wider than the view") << WithWidth(1, 700, Wide(1)) << 9 << 0 << 11;
    }
    void fullyVisible() {
        QFETCH(GridGeometry, geometry);
        QTEST(geometry.FullyVisibleRows(), "rows");
        QTEST(geometry.FullyVisibleCols(), "cols");
        QTEST(geometry.MaxTopRow(), "maxTopRow");
    }

    void fullyVisibleColumnEnd_data() {
        QTest::addColumn<int>("viewWidth");
        QTest::addColumn<bool>("sixth");
        // Column 5 of 100 pixels ends at x 606, its line at 607.
        QTest::newRow("the line outside") << 605 << true;
        QTest::newRow("a pixel outside") << 604 << false;
    }
    void fullyVisibleColumnEnd() {
        QFETCH(int, viewWidth);
        GridGeometry geometry = Wide();
        geometry.view.setWidth(viewWidth);
        QTEST(geometry.ColFullyVisible(5), "sixth");
        QVERIFY(geometry.ColFullyVisible(4));
        QVERIFY(!geometry.ColFullyVisible(6));
    }

    void rowsInView_data() {
        QTest::addColumn<GridGeometry>("geometry");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("firstInView");
        QTest::addColumn<int>("lastInView");
        // The header row 0 is cut from the range, and row 10 counts although only 3 pixels of it
        // show.
        QTest::newRow("all rows: nine and the one cut off") << Designed() << 0 << 19 << 1 << 10;
        QTest::newRow("a few in view") << Designed() << 5 << 7 << 5 << 7;
        // Nothing is left, which shows as a last row before the first. The ends in such a table
        // row only say that the result is empty.
        QTest::newRow("below the view") << Designed() << 11 << 19 << 11 << 10;
        QTest::newRow("scrolled: above the view") << Designed(20, 5) << 1 << 4 << 5 << 4;
        QTest::newRow("scrolled: across the top") << Designed(20, 5) << 1 << 6 << 5 << 6;
        QTest::newRow("past the row count") << Designed(5) << 0 << 100 << 1 << 4;
        QTest::newRow("no position rows") << Designed(1) << 0 << 0 << 1 << 0;
    }
    void rowsInView() {
        QFETCH(GridGeometry, geometry);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, firstInView);
        QFETCH(int, lastInView);
        const GridGeometry::Rows rows = geometry.RowsInView(first, last);
        // The ends of an empty result are not compared, so a caller has to ask IsEmpty before
        // using them.
        QCOMPARE(rows.IsEmpty(), lastInView < firstInView);
        if (!rows.IsEmpty()) {
            QCOMPARE(rows.first, firstInView);
            QCOMPARE(rows.last, lastInView);
        }
    }

    void scrollIntoView_data() {
        QTest::addColumn<GridGeometry>("geometry");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("topRow");
        QTest::addColumn<int>("leftCol");
        QTest::newRow("in view") << Designed() << 7 << 9 << 1 << 0;
        QTest::newRow("the row cut off") << Designed() << 0 << 10 << 2 << 0;
        // Scrolls only as far as needed: row 500 becomes the last of nine full rows, so the top is
        // 500 - 9 + 1 = 492.
        QTest::newRow("far below") << Designed(1000) << 0 << 500 << 492 << 0;
        QTest::newRow("above") << Designed(100, 50) << 0 << 10 << 10 << 0;
        QTest::newRow("top row") << Designed(100, 50) << 0 << 50 << 50 << 0;
        // With no room for a full row, the wanted row becomes the top one. That keeps the second
        // call from moving the view again.
        QTest::newRow("no row fits: to the top") << WithHeight(20) << 0 << 5 << 5 << 0;
        // Six columns of 100 fit, so starting from column 1 the last full one is column 6.
        QTest::newRow("column cut off") << Wide() << 6 << 1 << 1 << 1;
        QTest::newRow("last column") << Wide() << 7 << 1 << 1 << 2;
        QTest::newRow("column left of the view") << Wide(2) << 0 << 1 << 1 << 0;
        QTest::newRow("column in view") << Wide(2) << 4 << 1 << 1 << 2;
        QTest::newRow("column wider than the view") << WithWidth(3, 700) << 3 << 1 << 1 << 3;
        // Column 3 alone overfills the view, so column 4 fits only once column 3 has been scrolled
        // out.
        QTest::newRow("column after one wider than the view") << WithWidth(3, 700) << 4 << 1 << 1 << 4;
        // Row 40 needs top row 40 - 9 + 1 = 32. From column 0, column 7 would span 457..656; from
        // column 1 it spans 392..591 and fits before 608.
        QTest::newRow("both") << WithWidth(7, 200, Designed(1000)) << 7 << 40 << 32 << 1;
    }
    void scrollIntoView() {
        QFETCH(GridGeometry, geometry);
        QFETCH(int, col);
        QFETCH(int, row);
        geometry.ScrollIntoView(col, row);
        QTEST(geometry.topRow, "topRow");
        QTEST(geometry.leftCol, "leftCol");
        // Nothing more to do once it shows.
        const GridGeometry scrolled = geometry;
        geometry.ScrollIntoView(col, row);
        QCOMPARE(geometry.topRow, scrolled.topRow);
        QCOMPARE(geometry.leftCol, scrolled.leftCol);
    }
};

// No application object is made, since the geometry uses only plain values such as QRect.
QTEST_APPLESS_MAIN(GridGeometryTest)
#include "gridgeometry_test.moc"
