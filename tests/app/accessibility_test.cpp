// What an assistive client reads of the window through Qt's accessibility
// interfaces, and the events it is told while the user works the grid.

#include <QAccessible>
#include <QAccessibleEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>
#include <tuple>
#include <vector>

#include "apptestsupport.h"
#include "gridview/stringgrid.h"
#include "gridview/stringgridaccessible.h"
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
    // What a text event is about, and what it tells.
    QAccessibleInterface* iface = nullptr;
    QString inserted{};
    QString removed{};
    int position = -1;
};

std::vector<Heard> heard;

void Listen(QAccessibleEvent* event) {
    Heard h{event->type(), event->object(), event->child()};
    h.busyPointer = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    h.iface = event->accessibleInterface();
    if (event->type() == QAccessible::TextInserted) {
        const auto* text = static_cast<QAccessibleTextInsertEvent*>(event);
        h.inserted = text->textInserted();
        h.position = text->changePosition();
    } else if (event->type() == QAccessible::TextRemoved) {
        const auto* text = static_cast<QAccessibleTextRemoveEvent*>(event);
        h.removed = text->textRemoved();
        h.position = text->changePosition();
    } else if (event->type() == QAccessible::TextUpdated) {
        const auto* text = static_cast<QAccessibleTextUpdateEvent*>(event);
        h.inserted = text->textInserted();
        h.removed = text->textRemoved();
        h.position = text->changePosition();
    } else if (event->type() == QAccessible::TextCaretMoved) {
        h.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
    }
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

        // The headers as they read, without the blanks that set them off.
        const QStringList headers{"Stock", "Shares", "Buy", "B.total", "Sell", "S.total", "Profit $", "Profit %"};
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

    // The current cell stands for the editor over it: its text, caret and
    // selection are the editor's, and the editor itself is no object of the
    // tree, so only one object says it is focused.
    void currentCellIsTheEditor() {
        auto form = ShowForm();
        ClickCell(*form, 2, 1);
        QLineEdit* editor = Controls(*form).grid->Editor();
        QAccessibleInterface* grid = Grid(*form);
        QAccessibleInterface* cell = grid->tableInterface()->cellAt(0, 2);
        QCOMPARE(grid->focusChild(), cell);
        QCOMPARE(grid->childCount(), 5 * 8);
        QVERIFY(!QAccessible::queryAccessibleInterface(editor)->isValid());
        for (int i = 0; i < grid->childCount(); ++i) QCOMPARE(grid->child(i)->state().focused, grid->child(i) == cell);

        QAccessibleTextInterface* text = cell->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, -1), QStringLiteral("12 3/8"));
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(std::make_pair(start, end), std::make_pair(0, 6));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(text->selectionCount(), 0);
        QCOMPARE(text->cursorPosition(), 6);
        QTest::keyClick(editor, Qt::Key_Left);
        QCOMPARE(text->cursorPosition(), 5);

        QTest::keyClick(editor, Qt::Key_Down);
        QAccessibleInterface* below = grid->tableInterface()->cellAt(1, 2);
        QCOMPARE(grid->focusChild(), below);
        QCOMPARE(below->textInterface()->text(0, -1), QStringLiteral("20"));
        QCOMPARE(cell->textInterface()->selectionCount(), 0);
        QVERIFY(!cell->state().focused);
    }

    void movingTheCurrentCellIsAnnounced() {
        auto form = ShowForm();
        const Controls controls(*form);
        Listener listener;
        // As a Qt table view tells it: the new cell selected, the old one
        // unselected, the new one focused, and no other object focused.
        const auto movedTo = [&](int col, int row, int fromCol, int fromRow) {
            std::vector<Heard> told;
            for (const Heard& h : heard)
                if (h.type == QAccessible::Focus || h.type == QAccessible::SelectionAdd ||
                    h.type == QAccessible::SelectionRemove)
                    told.push_back(h);
            QVERIFY(!told.empty());
            QCOMPARE(told.back().type, QAccessible::Focus);
            QCOMPARE(told.back().object, controls.grid);
            QCOMPARE(told.back().child, StringGridAccessible::ChildIndex(col, row));
            for (const Heard& h : told) QVERIFY(h.object != controls.grid->Editor() || h.type != QAccessible::Focus);
            const auto has = [&](QAccessible::Event type, int c, int r) {
                return std::any_of(told.begin(), told.end(), [&](const Heard& h) {
                    return h.type == type && h.object == controls.grid &&
                           h.child == StringGridAccessible::ChildIndex(c, r);
                });
            };
            QVERIFY(has(QAccessible::SelectionAdd, col, row));
            if (fromCol >= 0) QVERIFY(has(QAccessible::SelectionRemove, fromCol, fromRow));
        };
        // Tab into the grid: the table, then its current cell.
        for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        movedTo(0, 1, -1, -1);
        const auto focusOnGrid = std::find_if(heard.begin(), heard.end(), [&](const Heard& h) {
            return h.type == QAccessible::Focus && h.object == controls.grid && h.child < 0;
        });
        QVERIFY(focusOnGrid != heard.end());
        heard.clear();
        ClickCell(*form, 4, 1);
        movedTo(4, 1, 0, 1);
        heard.clear();
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Down);
        movedTo(4, 2, 4, 1);
        heard.clear();
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Left);
        movedTo(3, 2, 4, 2);
        // A key that doesn't move the cell tells nothing, nor does a press
        // on the cell that already is current.
        heard.clear();
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Up);
        movedTo(0, 1, 3, 2);
        heard.clear();
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Up);
        QTest::mouseClick(controls.grid->Editor(), Qt::LeftButton);
        QVERIFY(Listener::Of(QAccessible::Focus).empty());
        QVERIFY(Listener::Of(QAccessible::SelectionAdd).empty());
        // Leaving and coming back tells the cell again.
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Tab);
        heard.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        QCOMPARE(Listener::Of(QAccessible::Focus).back().child, StringGridAccessible::ChildIndex(0, 1));
    }

    // What the user types is told as a change of the current cell's text,
    // only the part that changed.
    void typingIsToldAsTheCellsText() {
        auto form = ShowForm();
        ClickCell(*form, 1, 2);
        QLineEdit* editor = Controls(*form).grid->Editor();
        QAccessibleInterface* cell = Grid(*form)->tableInterface()->cellAt(1, 1);
        Listener listener;
        // From the whole text selected to the caret at its end.
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, "0");
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Home);
        QTest::keyClick(editor, Qt::Key_Delete);
        std::vector<Heard> told;
        int lastCaret = -1;
        for (const Heard& h : heard) {
            if (h.iface != cell) continue;
            if (h.type == QAccessible::TextCaretMoved) lastCaret = h.position;
            if (h.type == QAccessible::TextInserted || h.type == QAccessible::TextRemoved ||
                h.type == QAccessible::TextUpdated)
                told.push_back(h);
        }
        QCOMPARE(told.size(), std::size_t{3});
        QCOMPARE(told[0].type, QAccessible::TextInserted);
        QCOMPARE(told[0].inserted, QStringLiteral("0"));
        QCOMPARE(told[0].position, 1);
        QCOMPARE(told[1].type, QAccessible::TextRemoved);
        QCOMPARE(told[1].removed, QStringLiteral("0"));
        QCOMPARE(told[2].removed, QStringLiteral("5"));
        QCOMPARE(told[2].position, 0);
        QCOMPARE(lastCaret, 0);
        QCOMPARE(cell->text(QAccessible::Name), QString());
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

    // A click that leaves every text as it was tells nothing; one after an
    // edit tells just the cells whose texts it changed.
    void evaluationTellsOnlyChangedTexts() {
        auto form = ShowForm();
        const Controls controls(*form);
        ClickCell(*form, 0, 1);
        Listener listener;
        ClickCell(*form, 1, 1);
        QCOMPARE(Listener::Of(QAccessible::NameChanged).size(), std::size_t{0});
        QTest::keyClicks(controls.grid->Editor(), "20");
        heard.clear();
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Down);
        std::vector<int> named;
        for (const Heard& h : Listener::Of(QAccessible::NameChanged)) named.push_back(h.child);
        std::sort(named.begin(), named.end());
        const std::vector<int> rowOne{StringGridAccessible::ChildIndex(3, 1), StringGridAccessible::ChildIndex(5, 1),
                                      StringGridAccessible::ChildIndex(6, 1), StringGridAccessible::ChildIndex(7, 1)};
        QCOMPARE(named, rowOne);
        QCOMPARE(Grid(*form)->tableInterface()->cellAt(0, 3)->text(QAccessible::Name), QStringLiteral("257,49"));
    }

    // What a client writes into a cell takes the path of typing: the file's
    // separators and line breaks are refused, a single-byte cell stays single
    // byte while it can, and nothing evaluates the rows.
    void clientTextIsTyped_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("cell");
        QTest::newRow("current, whole") << 1 << "replace"
                                        << "300" << QByteArray("300");
        QTest::newRow("current, separators") << 1 << "value"
                                             << "1;2#3\n4\r" << QByteArray("1234");
        QTest::newRow("current, inserted") << 1 << "insert"
                                           << "x;y" << QByteArray("xyACME");
        QTest::newRow("current, deleted") << 1 << "delete"
                                          << "" << QByteArray("ME");
        QTest::newRow("other, single byte") << 2 << "insert"
                                            << "\u20AC#" << QByteArray("\x80Soci\xE9t\xE9");
        QTest::newRow("other, beyond single byte")
            << 2 << "insert" << QString::fromUtf8("\xD0\x96") << QByteArray("\xD0\x96Soci\xC3\xA9t\xC3\xA9");
        QTest::newRow("other, line break") << 2 << "replace"
                                           << "a\nb" << QByteArray("ab");
    }

    void clientTextIsTyped() {
        QFETCH(int, row);
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QByteArray, cell);
        auto form = ShowForm();
        const Controls controls(*form);
        QSignalSpy clicks(controls.grid, &StringGrid::Click);
        // Into the grid by keys, which evaluate nothing: the editor is open
        // on the first position's Stock cell.
        for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(controls.grid->Editor()->hasFocus());
        QAccessibleInterface* target = Grid(*form)->tableInterface()->cellAt(row - 1, 0);
        QAccessibleEditableTextInterface* editable = target->editableTextInterface();
        QVERIFY(editable);
        if (how == "replace") {
            editable->replaceText(0, target->textInterface()->characterCount(), text);
        } else if (how == "value") {
            target->setText(QAccessible::Value, text);
        } else if (how == "insert") {
            editable->insertText(0, text);
        } else {
            editable->deleteText(0, 2);
        }
        const std::string_view stored = controls.grid->Store().Cell(0, row);
        QCOMPARE(QByteArray(stored.data(), static_cast<qsizetype>(stored.size())), cell);
        if (row == 1) QCOMPARE(controls.grid->Editor()->text(), QString::fromUtf8(cell));
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(controls.grid->Store().Cell(3, 1), std::string_view());
        // A move keeps it, and is the user's: it evaluates.
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Down);
        QCOMPARE(clicks.count(), 1);
        const std::string_view kept = controls.grid->Store().Cell(0, row);
        QCOMPARE(QByteArray(kept.data(), static_cast<qsizetype>(kept.size())), cell);
    }

    // Nothing a client asks of the table moves the current cell or raises
    // the grid's click.
    void clientNeverClicks() {
        auto form = ShowForm();
        const Controls controls(*form);
        QSignalSpy clicks(controls.grid, &StringGrid::Click);
        QAccessibleInterface* grid = Grid(*form);
        QAccessibleTableInterface* table = grid->tableInterface();
        QVERIFY(!table->selectRow(2));
        QVERIFY(!table->selectColumn(3));
        QAccessibleInterface* cell = table->cellAt(2, 3);
        QVERIFY(!cell->actionInterface());
        cell->textInterface()->setCursorPosition(1);
        cell->textInterface()->setSelection(0, 0, 1);
        if (QAccessibleActionInterface* actions = grid->actionInterface()) {
            for (const QString& action : actions->actionNames()) actions->doAction(action);
        }
        QCoreApplication::processEvents();
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(std::make_pair(controls.grid->Col(), controls.grid->Row()), std::make_pair(0, 1));
        QCOMPARE(controls.grid->Store().Cell(3, 1), std::string_view());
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
