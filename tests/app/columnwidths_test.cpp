/*
 * Checks that ColumnWidths::ForGridWidth sizes both kinds of column by the whole hundreds in the
 * grid's width, with one data row per width going through the same two comparisons.
 */
#include <QTest>

#include "app/columnwidths.h"

class ColumnWidthsTest : public QObject {
    Q_OBJECT

private slots:
    void forGridWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("other");
        // 611 holds six whole hundreds, so 6 * 23 = 138 and 6 * 11 = 66; the last 11 add nothing.
        QTest::newRow("designed window") << 611 << 138 << 66;
        QTest::newRow("1024") << 1024 << 230 << 110;
        QTest::newRow("199, one unit") << 199 << 23 << 11;
        QTest::newRow("200, two units") << 200 << 46 << 22;
        QTest::newRow("100, the first unit") << 100 << 23 << 11;
        QTest::newRow("99, no unit") << 99 << 0 << 0;
        QTest::newRow("0") << 0 << 0 << 0;
    }
    void forGridWidth() {
        QFETCH(int, width);
        QFETCH(int, first);
        QFETCH(int, other);
        const ColumnWidths widths = ColumnWidths::ForGridWidth(width);
        QCOMPARE(widths.first, first);
        QCOMPARE(widths.other, other);
    }
};

QTEST_APPLESS_MAIN(ColumnWidthsTest)
#include "columnwidths_test.moc"
