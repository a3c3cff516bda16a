// What an assistive client reads of the window through Qt's accessibility
// interfaces, and the events it is told while the user works the grid.

#include <QAccessible>
#include <QAccessibleEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <tuple>
#include <vector>

#include "apptestsupport.h"
#include "app/stringgrid.h"
#include "app/stringgridaccessible.h"
#include "calc/numberformatsettings.h"

namespace {

const QString DataFile = QStringLiteral("data.pdb");

const QByteArray ThreePositions = "ACME;10;12 3/8;;13;;;#Soci\xE9t\xE9;5;20;;21;;;#Globex;1;2;;3;;;#";

struct Heard {
    QAccessible::Event type;
    QObject* object;
    int child;
    // Rows of a table model change.
    QAccessibleTableModelChangeEvent::ModelChangeType change = QAccessibleTableModelChangeEvent::ModelReset;
    int firstRow = -1;
    int lastRow = -1;
    bool busyPointer = false;
};

std::vector<Heard> heard;

void Listen(QAccessibleEvent* event) {
    Heard h{event->type(), event->object(), event->child()};
    h.busyPointer = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    if (event->type() == QAccessible::TableModelChanged) {
        const auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
        h.change = change->modelChangeType();
        h.firstRow = change->firstRow();
        h.lastRow = change->lastRow();
    }
    heard.push_back(h);
}

// Listens in place of a platform's bridge while it lives.
class Listener {
public:
    Listener() {
        heard.clear();
        previous_ = QAccessible::installUpdateHandler(Listen);
    }
    ~Listener() { QAccessible::installUpdateHandler(previous_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    static std::vector<Heard> Of(QAccessible::Event type) {
        std::vector<Heard> found;
        for (const Heard& h : heard)
            if (h.type == type) found.push_back(h);
        return found;
    }

private:
    QAccessible::UpdateHandler previous_ = nullptr;
};

QAccessibleInterface* Grid(TForm1& form) { return QAccessible::queryAccessibleInterface(Controls(form).grid); }

}  // namespace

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

    void init() {
        SetUpWindowTest();
        QVERIFY(WriteFile(DataFile, ThreePositions));
    }
    void cleanup() { TearDownWindowTest(); }

    void gridIsATableOfThePositions() {
        auto form = ShowForm();
        const Controls controls(*form);
        QAccessibleInterface* grid = Grid(*form);
        QVERIFY(grid);
        QCOMPARE(grid->role(), QAccessible::Table);
        QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("Positions"));
        QAccessibleTableInterface* table = grid->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->columnCount(), 8);
        // Three positions and the spare row.
        QCOMPARE(table->rowCount(), 4);

        const QStringList headers{" Stock", " Shares",  " Buy ",     " B.total",
                                  " Sell",  " S.total", " Profit $", " Profit %"};
        for (int col = 0; col < 8; ++col) {
            QCOMPARE(table->columnDescription(col), headers[col]);
            QAccessibleInterface* cell = table->cellAt(0, col);
            QVERIFY(cell);
            const QList<QAccessibleInterface*> header = cell->tableCellInterface()->columnHeaderCells();
            QCOMPARE(header.size(), 1);
            QCOMPARE(header.front()->role(), QAccessible::ColumnHeader);
            QCOMPARE(header.front()->text(QAccessible::Name), headers[col]);
        }

        struct Expected {
            int row, col;
            QString text;
        };
        const Expected cells[] = {
            {0, 0, "ACME"}, {0, 2, "12 3/8"}, {1, 0, QString::fromUtf8("Soci\xC3\xA9t\xC3\xA9")},
            {1, 4, "21"},   {2, 3, ""},       {3, 7, ""},
        };
        for (const Expected& e : cells) {
            QAccessibleInterface* cell = table->cellAt(e.row, e.col);
            QVERIFY(cell);
            QCOMPARE(cell->role(), QAccessible::Cell);
            QCOMPARE(cell->text(QAccessible::Name), e.text);
            QCOMPARE(cell->tableCellInterface()->rowIndex(), e.row);
            QCOMPARE(cell->tableCellInterface()->columnIndex(), e.col);
            QCOMPARE(cell->parent(), grid);
            QCOMPARE(grid->child(grid->indexOfChild(cell)), cell);
            QCOMPARE(cell->rect(),
                     QRect(controls.grid->mapToGlobal(controls.grid->CellRect(e.col, e.row + 1).topLeft()),
                           controls.grid->CellRect(e.col, e.row + 1).size()));
        }
        QVERIFY(!table->cellAt(4, 0));
        QVERIFY(!table->cellAt(0, 8));
        QCOMPARE(grid->childAt(table->cellAt(1, 4)->rect().center().x(), table->cellAt(1, 4)->rect().center().y()),
                 table->cellAt(1, 4));
    }

    void currentCellIsSelectedAndFocused() {
        auto form = ShowForm();
        QAccessibleTableInterface* table = Grid(*form)->tableInterface();
        QVERIFY(!table->cellAt(0, 0)->state().focused);
        ClickCell(*form, 3, 2);
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 8; ++col) {
                const bool current = row == 1 && col == 3;
                QAccessibleInterface* cell = table->cellAt(row, col);
                QCOMPARE(cell->tableCellInterface()->isSelected(), current);
                QCOMPARE(cell->state().focused, current);
            }
        }
        QCOMPARE(table->selectedCells(), QList<QAccessibleInterface*>{table->cellAt(1, 3)});
    }

    // The cell editor is the editable text of the current cell, named after
    // its column and row.
    void editorNamesTheCellItEdits() {
        auto form = ShowForm();
        ClickCell(*form, 2, 1);
        QLineEdit* editor = Controls(*form).grid->Editor();
        QAccessibleInterface* text = QAccessible::queryAccessibleInterface(editor);
        QCOMPARE(text->role(), QAccessible::EditableText);
        QCOMPARE(text->text(QAccessible::Name), QStringLiteral("Buy, row 1"));
        QCOMPARE(text->text(QAccessible::Value), QStringLiteral("12 3/8"));
        QCOMPARE(Grid(*form)->focusChild(), text);
        QCOMPARE(Grid(*form)->indexOfChild(text), Grid(*form)->childCount() - 1);
        QTest::keyClick(editor, Qt::Key_Down);
        QCOMPARE(text->text(QAccessible::Name), QStringLiteral("Buy, row 2"));
        QCOMPARE(text->text(QAccessible::Value), QStringLiteral("20"));
    }

    void movingTheCurrentCellIsAnnounced() {
        auto form = ShowForm();
        const Controls controls(*form);
        Listener listener;
        const auto focusTo = [&](int col, int row) {
            std::vector<Heard> focus = Listener::Of(QAccessible::Focus);
            QVERIFY(focus.size() >= 2);
            const Heard& cell = focus[focus.size() - 2];
            QCOMPARE(cell.object, controls.grid);
            QCOMPARE(cell.child, StringGridAccessible::ChildIndex(col, row));
            // The keyboard stays with the editor, announced last.
            QCOMPARE(focus.back().object, controls.grid->Editor());
        };
        // Tab into the grid: its first cell.
        for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        focusTo(0, 1);
        heard.clear();
        ClickCell(*form, 4, 1);
        focusTo(4, 1);
        heard.clear();
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Down);
        focusTo(4, 2);
        heard.clear();
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Left);
        focusTo(3, 2);
        // A key that doesn't move the cell tells nothing.
        heard.clear();
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Up);
        focusTo(0, 1);
        heard.clear();
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Up);
        QVERIFY(Listener::Of(QAccessible::Focus).empty());
    }

    // A click evaluates: every written cell in view says its new text.
    void evaluationAnnouncesNewTexts() {
        auto form = ShowForm();
        Listener listener;
        ClickCell(*form, 0, 1);
        std::vector<int> named;
        for (const Heard& h : Listener::Of(QAccessible::NameChanged)) {
            if (h.object != Controls(*form).grid) continue;
            named.push_back(h.child);
            // Written while the window shows it is busy.
            QVERIFY(h.busyPointer);
        }
        QVERIFY(!QApplication::overrideCursor());
        for (int row = 1; row <= 4; ++row)
            for (int col : {3, 5, 6, 7})
                QVERIFY2(std::count(named.begin(), named.end(), StringGridAccessible::ChildIndex(col, row)) > 0,
                         qPrintable(QStringLiteral("cell %1,%2 unannounced").arg(col).arg(row)));
        QAccessibleTableInterface* table = Grid(*form)->tableInterface();
        QCOMPARE(table->cellAt(0, 3)->text(QAccessible::Name), QStringLiteral("133,74"));
        // The Stock column is not written.
        QCOMPARE(std::count(named.begin(), named.end(), StringGridAccessible::ChildIndex(0, 1)), 0);
    }

    void rowCountChangesAreAnnounced() {
        auto form = ShowForm();
        QAccessibleTableInterface* table = Grid(*form)->tableInterface();
        QAccessibleInterface* spare = table->cellAt(3, 0);
        QVERIFY(spare);
        Listener listener;
        // Reload leaves no spare row (on its way the load shrinks the grid
        // to its first record and grows it again).
        QTest::mouseClick(Controls(*form).reload, Qt::LeftButton);
        std::vector<Heard> changes = Listener::Of(QAccessible::TableModelChanged);
        const auto removed = std::find_if(changes.begin(), changes.end(), [](const Heard& h) {
            return h.change == QAccessibleTableModelChangeEvent::RowsRemoved && h.firstRow <= 3 && h.lastRow == 3;
        });
        QVERIFY(removed != changes.end());
        QCOMPARE(table->rowCount(), 3);
        QVERIFY(!table->cellAt(3, 0));
    }

    void commissionBoxIsNamedByItsLabel() {
        auto form = ShowForm();
        const Controls controls(*form);
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(controls.commission);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Comission"));
        const auto labels = box->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.front().first->object(), controls.commissionLabel);
    }

    void buttonsAreNamedByTheirCaptions() {
        auto form = ShowForm();
        const Controls controls(*form);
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

    // A row put in or taken out is told as that one row, and the cell the
    // current cell now stands on is told as focused.
    void rowsPutInAndTakenOutAreAnnounced() {
        auto form = ShowForm();
        const Controls controls(*form);
        ClickCell(*form, 2, 2);
        QAccessibleTableInterface* table = Grid(*form)->tableInterface();
        for (const auto& [key, change, rows] :
             {std::tuple{Qt::Key_Plus, QAccessibleTableModelChangeEvent::RowsInserted, 5},
              std::tuple{Qt::Key_Minus, QAccessibleTableModelChangeEvent::RowsRemoved, 4}}) {
            Listener listener;
            QTest::keyClick(controls.grid->Editor(), key, Qt::ControlModifier);
            const std::vector<Heard> changes = Listener::Of(QAccessible::TableModelChanged);
            QCOMPARE(changes.size(), std::size_t{1});
            QCOMPARE(changes[0].change, change);
            QCOMPARE(changes[0].firstRow, 1);
            QCOMPARE(changes[0].lastRow, 1);
            QCOMPARE(table->rowCount(), rows);
            const std::vector<Heard> focus = Listener::Of(QAccessible::Focus);
            QVERIFY(std::any_of(focus.begin(), focus.end(), [&](const Heard& h) {
                return h.object == controls.grid && h.child == StringGridAccessible::ChildIndex(2, 2);
            }));
        }
    }

    // What the status bar says is its name, and each change is announced.
    void statusBarIsReadAndAnnounced() {
        auto form = ShowForm();
        const Controls controls(*form);
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(controls.statusBar);
        QCOMPARE(bar->role(), QAccessible::StatusBar);
        QCOMPARE(bar->text(QAccessible::Name), QDir::current().absoluteFilePath(DataFile) + ": 3 positions read");

        Listener listener;
        controls.commission->setText("   ");
        ClickCell(*form, 1, 2);
        const QString failed = QStringLiteral("Row 1, Comission: \"   \" is not a number");
        QCOMPARE(bar->text(QAccessible::Name), failed);
        const std::vector<Heard> named = Listener::Of(QAccessible::NameChanged);
        QVERIFY(
            std::any_of(named.begin(), named.end(), [&](const Heard& h) { return h.object == controls.statusBar; }));
    }
};

QUILLBARN_APP_TEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
