/*
 * Checks how WheelNotches turns wheel angles into whole notches. Turn takes an angle, Take then
 * hands out finished notches one by one as 1 or -1 until it returns 0, and Clear drops the rest. A
 * notch is 120 units, and a negative angle gives positive notches.
 */
#include "gridview/wheelnotches.h"

#include <QTest>

class WheelNotchesTest : public QObject {
    Q_OBJECT

private slots:
    void countsWholeNotches_data() {
        QTest::addColumn<QList<int>>("turns");
        // After each turn the notches it completed, then a 0.
        QTest::addColumn<QList<int>>("notches");
        QTest::newRow("a notch towards the user") << QList<int>{-120} << QList<int>{1, 0};
        QTest::newRow("a notch away from the user") << QList<int>{120} << QList<int>{-1, 0};
        QTest::newRow("three notches at once") << QList<int>{-360} << QList<int>{1, 1, 1, 0};
        QTest::newRow("half a notch") << QList<int>{-60} << QList<int>{0};
        QTest::newRow("two halves") << QList<int>{-60, -60} << QList<int>{0, 1, 0};
        QTest::newRow("a half turned back") << QList<int>{60, -60, 60} << QList<int>{0, 0, 0};
        // 250 is two notches and 10 over; 110 more makes the third.
        QTest::newRow("the rest waits") << QList<int>{250, 110} << QList<int>{-1, -1, 0, -1, 0};
        QTest::newRow("the rest waits, down") << QList<int>{-250, -110} << QList<int>{1, 1, 0, 1, 0};
        QTest::newRow("fine steps") << QList<int>{-40, -40, -40, -40} << QList<int>{0, 0, 1, 0, 0};
        QTest::newRow("a rest, then the other way") << QList<int>{-100, 220} << QList<int>{0, -1, 0};
    }
    void countsWholeNotches() {
        QFETCH(QList<int>, turns);
        WheelNotches wheel;
        QList<int> notches;
        for (const int angle : turns) {
            wheel.Turn(angle);
            while (const int notch = wheel.Take()) notches << notch;
            // Marks the end of a turn, so a notch that comes a turn late fails the comparison.
            notches << 0;
        }
        QTEST(notches, "notches");
    }

    void clearDropsTheRest() {
        WheelNotches wheel;
        wheel.Turn(-100);
        wheel.Clear();
        // Had the first -100 stayed, this would make -200 and a notch. After Clear it takes the
        // -20 below to reach -120.
        wheel.Turn(-100);
        QCOMPARE(wheel.Take(), 0);
        wheel.Turn(-20);
        QCOMPARE(wheel.Take(), 1);
    }
};

QTEST_APPLESS_MAIN(WheelNotchesTest)
#include "wheelnotches_test.moc"
