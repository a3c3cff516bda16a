/*
 * Checks where the main window opens, first as arithmetic and then for real. The table cases hand
 * a frame and a screen area straight to WindowPlacement::TopLeft(). The others write a screen
 * description, start this same executable again with one argument and their own environment, and
 * read back eight numbers. main() tells the two roles apart: with that argument it opens the
 * window, prints and quits, otherwise it runs the tests. Describe() and Parse() are the two ends
 * of that pipe and must keep the same order of numbers.
 */
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

#include "apptestsupport.h"
#include "app/windowplacement.h"

namespace {

// The child's one argument: open the window, print where it opened, quit.
constexpr const char* OpenWindowArgument = "--print-opened-window";

QString Describe(const QRect& rect) {
    return QStringLiteral("%1 %2 %3 %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QRect Parse(const QStringList& numbers) {
    // Anything but four numbers gives a null rectangle, which no area contains, so a broken reply
    // cannot pass for a window inside the screen.
    return numbers.size() == 4 ? QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt())
                               : QRect();
}

// Opens the main window as start-up does and prints its frame and the
// available area of its screen, in logical pixels.
int PrintOpenedWindow() {
    // Declared first so that it outlives the form: locals are destroyed in reverse order, the form
    // before the boxes it was given and the directory.
    TemporaryWorkingDirectory directory;
    FakeDialogs boxes;
    TForm1 form(boxes);
    form.show();
    // Without an exposed window there is no position worth printing; the exit code 1 then fails
    // the parent's check.
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    QTextStream(stdout) << Describe(form.frameGeometry()) << ' ' << Describe(form.screen()->availableGeometry())
                        << '\n';
    return 0;
}

}  // namespace

class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void topLeft_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("topLeft");
        const QRect screen(0, 0, 1280, 1024);
        // clang-format off
        QTest::newRow("fits: stays") << QRect(346, 287, 619, 352) << screen << QPoint(346, 287);
        QTest::newRow("touches every edge: stays") << QRect(0, 0, 1280, 1024) << screen << QPoint(0, 0);
        // The frame is moved back just far enough to end at the edge: 1280 - 619 = 661 across
        // here, 1024 - 352 = 672 down in the next row. The other coordinate stays.
        QTest::newRow("past the right edge") << QRect(700, 287, 619, 352) << screen << QPoint(661, 287);
        QTest::newRow("past the bottom edge") << QRect(346, 800, 619, 352) << screen << QPoint(346, 672);
        QTest::newRow("past the left and top") << QRect(-5, -30, 619, 352) << screen << QPoint(0, 0);
        QTest::newRow("scaled twice on 1280x1024") << QRect(346, 287, 613, 327) << QRect(0, 0, 640, 512)
                                                   << QPoint(27, 185);
        // Moving back from the right edge would give 640 - 700 = -60, so the left edge wins and x
        // is 0. The height still fits: 512 - 352 = 160.
        QTest::newRow("wider than the screen") << QRect(346, 287, 700, 352) << QRect(0, 0, 640, 512)
                                               << QPoint(0, 160);
        QTest::newRow("larger than the screen") << QRect(346, 287, 700, 600) << QRect(0, 0, 640, 512)
                                                << QPoint(0, 0);
        // A panel along the top and a second screen to the left.
        QTest::newRow("available area with an offset") << QRect(-1000, 10, 619, 352) << QRect(-1920, 32, 1920, 1048)
                                                       << QPoint(-1000, 32);
        QTest::newRow("larger than an offset area") << QRect(100, 100, 2000, 2000) << QRect(-1920, 32, 1920, 1048)
                                                    << QPoint(-1920, 32);
        // clang-format on
    }
    void topLeft() {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QPoint, topLeft);
        QCOMPARE(WindowPlacement::TopLeft(frame, available), topLeft);
    }

    // The program's window opened on a 1280x1024 screen, each in a process
    // of its own: the scale is read once, at start.
    void windowOpensOnScreen_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("fontDpi");
        QTest::addColumn<bool>("designedPlace");
        QTest::newRow("scale 1") << "1"
                                 << "" << true;
        QTest::newRow("scale 2") << "2"
                                 << "" << false;
        QTest::newRow("font at 144 dpi") << "1"
                                         << "144" << false;
    }
    void windowOpensOnScreen() {
        QFETCH(QString, scale);
        QFETCH(QString, fontDpi);
        QFETCH(bool, designedPlace);
        QTemporaryDir directory;
        const QString config = directory.filePath(QStringLiteral("screen.json"));
        QVERIFY(WriteFile(config, R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280,
                                      "height": 1024, "logicalDpi": 96, "dpr": 1}]})"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        if (fontDpi.isEmpty()) {
            // Removed, not just left alone, so that a value in the tester's own environment
            // doesn't reach the child.
            environment.remove(QStringLiteral("QT_FONT_DPI"));
        } else {
            environment.insert(QStringLiteral("QT_FONT_DPI"), fontDpi);
        }
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(OpenWindowArgument)});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        // Two rectangles of four numbers each. The last piece keeps the line's newline, which
        // toInt() ignores.
        const QStringList numbers = QString::fromUtf8(child.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(numbers.size(), 8);
        const QRect frame = Parse(numbers.mid(0, 4));
        const QRect available = Parse(numbers.mid(4, 4));

        // Logical pixels: 1280 / 2 by 1024 / 2. This also proves that the child took both the
        // screen file and the scale.
        if (scale == QStringLiteral("2")) QCOMPARE(available, QRect(0, 0, 640, 512));
        QVERIFY2(available.contains(frame), qPrintable(Describe(frame) + " outside " + Describe(available)));
        // Only the unscaled window has to open exactly at its designed place; the others merely
        // have to lie wholly inside the available area.
        if (designedPlace) QCOMPARE(frame.topLeft(), QPoint(346, 287));
    }
};

int main(int argc, char** argv) {
    // Needed in both roles, since the child shows a real window too.
    Application application(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], OpenWindowArgument) == 0) return PrintOpenedWindow();
    WindowPlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "windowplacement_test.moc"
