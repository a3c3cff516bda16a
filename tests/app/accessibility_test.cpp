// What an assistive client reads of the window through Qt's accessibility
// interfaces, and the events it is told while the window works: the grid's
// own are tested with the grid (tests/gridview/stringgridaccessible_test).

#include <QAccessible>
#include <QAccessibleEvent>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <vector>

#include "apptestsupport.h"
#include "tests/accessibilitylistener.h"
#include "gridview/stringgrid.h"
#include "gridview/gridreadout.h"
#include "calc/numberformatsettings.h"

namespace {

const QString DataFile = QStringLiteral("data.pdb");

// Three records, each ended by '#', with fields parted by ';'. The \xE9 bytes are single-byte
// accented letters, not UTF-8.
const QByteArray ThreePositions = "ACME;10;12 3/8;;13;;;#Soci\xE9t\xE9;5;20;;21;;;#Globex;1;2;;3;;;#";

// What is kept of an event, which itself is gone once the handler returns. `object` is only
// compared with known widgets, never followed.
struct Heard {
    QAccessible::Event type;
    QObject* object;
    int child;
    bool busyPointer = false;

    // The pointer has to be looked at here, while the event is delivered: by the time a test reads
    // the list the work is over. Without an override cursor the result is false.
    static Heard From(QAccessibleEvent* event) {
        const QCursor* cursor = QApplication::overrideCursor();
        return {event->type(), event->object(), event->child(), cursor && cursor->shape() == Qt::WaitCursor};
    }
};

using Listener = AccessibilityListener<Heard>;

// Qt keeps the interface and owns it; callers must not delete it.
QAccessibleInterface* Grid(TForm1& form) { return QAccessible::queryAccessibleInterface(Controls(form).grid); }

}  // namespace

// QObject has to be the first base, as moc requires. The fixture's window, directory and boxes are
// set up anew for each test.
class AccessibilityTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    static void ClickCell(TForm1& form, int col, int row) {
        QTest::mouseClick(Controls(form).grid, Qt::LeftButton, {}, Controls(form).grid->CellRect(col, row).center());
    }

private slots:
    // Events flow only while an accessibility bridge is up (see
    // with-accessibility-bus); the structure is there regardless.
    void initTestCase() { QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000); }

    // The order matters: the set-up makes a fresh directory current, and the relative file name
    // must land in that one, where the window then looks for it.
    void init() {
        SetUpWindowTest();
        QVERIFY(WriteFile(DataFile, ThreePositions));
    }
    // Each test's window is a local of the test and is destroyed before this runs.
    void cleanup() { TearDownWindowTest(); }

    // A click evaluates: every written cell in view says its new text.
    void evaluationAnnouncesNewTexts() {
        auto form = ShowForm();
        // Begun after the window is up, so that what was announced while loading is not counted.
        Listener listener;
        ClickCell(*form, 0, 1);
        std::vector<int> named;
        for (const Heard& h : Listener::Of(QAccessible::NameChanged)) {
            // Other widgets may announce names during the same click; their child numbers mean
            // nothing for the grid.
            if (h.object != Controls(*form).grid) continue;
            named.push_back(h.child);
            // Written while the window shows it is busy.
            QVERIFY(h.busyPointer);
        }
        QVERIFY(!QApplication::overrideCursor());
        // Sixteen cells, four columns in each of the rows 1 to 4. An event more than once for a
        // cell is accepted, a missing one is not.
        for (int row = 1; row <= 4; ++row)
            for (int col : {3, 5, 6, 7})
                QVERIFY2(std::count(named.begin(), named.end(), GridReadout::ChildIndex(col, row)) > 0,
                         qPrintable(QStringLiteral("cell %1,%2 unannounced").arg(col).arg(row)));
        QAccessibleTableInterface* table = Grid(*form)->tableInterface();
        // cellAt takes the row first, ChildIndex and CellRect the column.
        QCOMPARE(table->cellAt(0, 3)->text(QAccessible::Name), QStringLiteral("133,74"));
        // The Stock column is not written.
        QCOMPARE(std::count(named.begin(), named.end(), GridReadout::ChildIndex(0, 1)), 0);
    }

    // Checks both ways a client can learn what the box is: its name, and a Label relation whose
    // single entry leads to the label widget itself.
    void commissionBoxIsNamedByItsLabel() {
        auto form = ShowForm();
        const Controls controls(*form);
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(controls.commission);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Comission"));
        const auto labels = box->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.front().first->object(), controls.commissionLabel);
    }

    // Names are compared whole, so a caption's mnemonic mark left in one would fail. Grid and
    // window are checked along with the buttons.
    void controlsAreNamedByTheirCaptions() {
        auto form = ShowForm();
        const Controls controls(*form);
        QCOMPARE(Grid(*form)->text(QAccessible::Name), QStringLiteral("Positions"));
        const std::pair<QPushButton*, QString> buttons[] = {
            {controls.reload, "Reload data"}, {controls.save, "Save"}, {controls.exit, "Exit"}};
        for (const auto& [button, name] : buttons) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
            QCOMPARE(iface->role(), QAccessible::Button);
            QCOMPARE(iface->text(QAccessible::Name), name);
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(form.get())->text(QAccessible::Name),
                 QStringLiteral("Quillbarn  ver. 1b"));
    }

    // What the status bar says is its name, and each change is announced.
    void statusBarIsReadAndAnnounced() {
        auto form = ShowForm();
        const Controls controls(*form);
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(controls.statusBar);
        QCOMPARE(bar->role(), QAccessible::StatusBar);
        QCOMPARE(bar->text(QAccessible::Name), QDir::current().absoluteFilePath(DataFile) + ": 3 positions read");

        Listener listener;
        // Blanks are not a number, so the evaluation the click starts must fail. The click is on
        // row 2, yet the message names row 1: it tells where the evaluation failed, not where the
        // click was.
        controls.commission->setText("   ");
        ClickCell(*form, 1, 2);
        const QString failed = QStringLiteral("Row 1, Comission: \"   \" is not a number");
        QCOMPARE(bar->text(QAccessible::Name), failed);
        // The kept events carry no text. The message is therefore read from the interface, and the
        // list only has to show that the status bar announced a change, among whatever else did.
        const std::vector<Heard> named = Listener::Of(QAccessible::NameChanged);
        QVERIFY(
            std::any_of(named.begin(), named.end(), [&](const Heard& h) { return h.object == controls.statusBar; }));
    }
};

// Supplies main, which makes the Application before the test object, so that it exists when init
// hands it the boxes.
QUILLBARN_APP_TEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
