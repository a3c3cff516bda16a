// What an assistive client reads of the grid through Qt's accessibility
// interfaces, and the events the grid tells it while the user works it.
// Run on an accessibility bus (tests/with-accessibility-bus): events flow
// only through a platform bridge.

#include "gridview/gridreadout.h"
#include "gridview/gridviewaccessiblefactory.h"
#include "gridview/stringgrid.h"

#include "grid/gridstore.h"
#include "tests/accessibilitylistener.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

int ChildIndex(int col, int row) { return GridReadout::ChildIndex(col, row); }

struct Heard {
    QAccessible::Event type;
    QObject* object;
    int child;
    // Rows of a table model change.
    QAccessibleTableModelChangeEvent::ModelChangeType change = QAccessibleTableModelChangeEvent::ModelReset;
    int firstRow = -1;
    int lastRow = -1;
    // What a text event is about, and what it tells.
    QAccessibleInterface* iface = nullptr;
    QString inserted{};
    QString removed{};
    int position = -1;

    static Heard From(QAccessibleEvent* event);
};

Heard Heard::From(QAccessibleEvent* event) {
    Heard h{event->type(), event->object(), event->child()};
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
    return h;
}

using Listener = AccessibilityListener<Heard>;
std::vector<Heard>& heard = Listener::heard;

const char* const Headers[] = {" Stock", " Shares", " Buy ", " B.total", " Sell", " S.total", " Profit $", " Profit %"};

// Three positions and a spare row, in a window with a button before the grid
// and one after it in the focus order, the focus on the first.
struct Window {
    Window() : store(5) {
        for (int c = 0; c < GridStore::ColCount; ++c) store.SetCell(c, 0, Headers[c]);
        const GridStore::RowTexts rows[] = {
            {"ACME", "10", "12 3/8", "", "13"}, {"Soci\xE9t\xE9", "5", "20", "", "21"}, {"Globex", "1", "2", "", "3"}};
        for (int r = 0; r < 3; ++r) store.SetCells(r + 1, rows[r], 0xFF);
        widget = std::make_unique<QWidget>();
        widget->resize(611, 330);
        before = new QPushButton("before", widget.get());
        before->setGeometry(0, 0, 100, 28);
        grid = new StringGrid(store, widget.get());
        grid->setGeometry(0, 30, 611, 257);
        grid->SetDefaultColWidth(64);
        grid->setAccessibleName(QStringLiteral("Positions"));
        after = new QPushButton("after", widget.get());
        after->setGeometry(120, 295, 100, 28);
        // A click evaluates, as the window's handler does: every row's
        // computed columns written in one batch, from the Shares text.
        QObject::connect(grid, &StringGrid::Click, grid, [this] {
            GridStore::Batch batch(store);
            for (int row = 1; row < store.RowCount(); ++row) {
                const std::string shares(store.Cell(1, row));
                GridStore::RowTexts texts{};
                const std::string computed[] = {"b" + shares, "s" + shares, "p" + shares, "q" + shares};
                texts[3] = computed[0];
                texts[5] = computed[1];
                texts[6] = computed[2];
                texts[7] = computed[3];
                store.SetCells(row, texts, 0b11101000);
            }
        });
        widget->show();
        widget->activateWindow();
        if (!QTest::qWaitForWindowActive(widget.get())) qWarning("the window did not become active");
        before->setFocus(Qt::ActiveWindowFocusReason);
    }

    QAccessibleInterface* Table() const { return QAccessible::queryAccessibleInterface(grid); }
    void ClickCell(int col, int row) const {
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(col, row).center());
    }
    // Into the grid by a key, which evaluates nothing: the editor opens on
    // the first position's Stock cell.
    void TabIn() const { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }

    GridStore store;
    std::unique_ptr<QWidget> widget;
    QPushButton* before = nullptr;
    StringGrid* grid = nullptr;
    QPushButton* after = nullptr;
};

}  // namespace

class StringGridAccessibleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000); }

    void gridIsATableOfThePositions() {
        Window w;
        QAccessibleInterface* grid = w.Table();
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
            QCOMPARE(cell->rect(), QRect(w.grid->mapToGlobal(w.grid->CellRect(e.col, e.row + 1).topLeft()),
                                         w.grid->CellRect(e.col, e.row + 1).size()));
        }
        QVERIFY(!table->cellAt(4, 0));
        QVERIFY(!table->cellAt(0, 8));
        QCOMPARE(grid->childAt(table->cellAt(1, 4)->rect().center().x(), table->cellAt(1, 4)->rect().center().y()),
                 table->cellAt(1, 4));
    }

    void currentCellIsSelectedAndFocused() {
        Window w;
        QAccessibleTableInterface* table = w.Table()->tableInterface();
        QVERIFY(!table->cellAt(0, 0)->state().focused);
        w.ClickCell(3, 2);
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
        Window w;
        w.ClickCell(2, 1);
        QLineEdit* editor = w.grid->Editor();
        QAccessibleInterface* grid = w.Table();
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
        Window w;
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
            QCOMPARE(told.back().object, w.grid);
            QCOMPARE(told.back().child, ChildIndex(col, row));
            for (const Heard& h : told) QVERIFY(h.object != w.grid->Editor() || h.type != QAccessible::Focus);
            const auto has = [&](QAccessible::Event type, int c, int r) {
                return std::any_of(told.begin(), told.end(), [&](const Heard& h) {
                    return h.type == type && h.object == w.grid && h.child == ChildIndex(c, r);
                });
            };
            QVERIFY(has(QAccessible::SelectionAdd, col, row));
            if (fromCol >= 0) QVERIFY(has(QAccessible::SelectionRemove, fromCol, fromRow));
        };
        // Tab into the grid: the table, then its current cell.
        w.TabIn();
        QCoreApplication::processEvents();
        movedTo(0, 1, -1, -1);
        const auto focusOnGrid = std::find_if(heard.begin(), heard.end(), [&](const Heard& h) {
            return h.type == QAccessible::Focus && h.object == w.grid && h.child < 0;
        });
        QVERIFY(focusOnGrid != heard.end());
        heard.clear();
        w.ClickCell(4, 1);
        movedTo(4, 1, 0, 1);
        heard.clear();
        QTest::keyClick(w.grid->Editor(), Qt::Key_Down);
        movedTo(4, 2, 4, 1);
        heard.clear();
        QTest::keyClick(w.grid->Editor(), Qt::Key_Left);
        movedTo(3, 2, 4, 2);
        // A key that doesn't move the cell tells nothing, nor does a press
        // on the cell that already is current.
        heard.clear();
        QTest::keyClick(w.grid->Editor(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(w.grid->Editor(), Qt::Key_Up);
        movedTo(0, 1, 3, 2);
        heard.clear();
        QTest::keyClick(w.grid->Editor(), Qt::Key_Up);
        QTest::mouseClick(w.grid->Editor(), Qt::LeftButton);
        QVERIFY(Listener::Of(QAccessible::Focus).empty());
        QVERIFY(Listener::Of(QAccessible::SelectionAdd).empty());
        // Leaving and coming back tells the cell again.
        QTest::keyClick(w.grid->Editor(), Qt::Key_Tab);
        heard.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        QCOMPARE(Listener::Of(QAccessible::Focus).back().child, ChildIndex(0, 1));
        // A move the program makes is told as the user's.
        heard.clear();
        w.grid->SetCurrentCell(5, 3);
        movedTo(5, 3, 0, 1);
    }

    // What the user types is told as a change of the current cell's text,
    // only the part that changed.
    void typingIsToldAsTheCellsText() {
        Window w;
        w.ClickCell(1, 2);
        QLineEdit* editor = w.grid->Editor();
        QAccessibleInterface* cell = w.Table()->tableInterface()->cellAt(1, 1);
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

    // A click that leaves every text as it was tells nothing; one after an
    // edit tells just the cells whose texts it changed.
    void writesTellOnlyChangedTexts() {
        Window w;
        w.ClickCell(0, 1);
        Listener listener;
        w.ClickCell(1, 1);
        QCOMPARE(Listener::Of(QAccessible::NameChanged).size(), std::size_t{0});
        QTest::keyClicks(w.grid->Editor(), "20");
        heard.clear();
        QTest::keyClick(w.grid->Editor(), Qt::Key_Down);
        std::vector<int> named;
        for (const Heard& h : Listener::Of(QAccessible::NameChanged)) named.push_back(h.child);
        std::sort(named.begin(), named.end());
        const std::vector<int> rowOne{ChildIndex(3, 1), ChildIndex(5, 1), ChildIndex(6, 1), ChildIndex(7, 1)};
        QCOMPARE(named, rowOne);
        QCOMPARE(w.Table()->tableInterface()->cellAt(0, 3)->text(QAccessible::Name), QStringLiteral("b20"));
    }

    // What a client writes into a cell takes the path of typing: the file's
    // separators and line breaks are refused, a single-byte cell stays single
    // byte while it can, nothing evaluates the rows, and a failure mark on
    // the cell goes as it goes for typing.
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
        Window w;
        QSignalSpy clicks(w.grid, &StringGrid::Click);
        w.TabIn();
        QVERIFY(w.grid->Editor()->hasFocus());
        w.grid->MarkFailedCell(0, row);
        QAccessibleInterface* target = w.Table()->tableInterface()->cellAt(row - 1, 0);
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
        const std::string_view stored = w.store.Cell(0, row);
        QCOMPARE(QByteArray(stored.data(), static_cast<qsizetype>(stored.size())), cell);
        if (row == 1) QCOMPARE(w.grid->Editor()->text(), QString::fromUtf8(cell));
        QCOMPARE(w.grid->FailedRow(), -1);
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(w.store.Cell(3, 1), std::string_view());
        // A move keeps it, and is the user's: it evaluates.
        QTest::keyClick(w.grid->Editor(), Qt::Key_Down);
        QCOMPARE(clicks.count(), 1);
        const std::string_view kept = w.store.Cell(0, row);
        QCOMPARE(QByteArray(kept.data(), static_cast<qsizetype>(kept.size())), cell);
    }

    // Nothing a client asks of the table moves the current cell or raises
    // the grid's click.
    void clientNeverClicks() {
        Window w;
        QSignalSpy clicks(w.grid, &StringGrid::Click);
        QAccessibleInterface* grid = w.Table();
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
        QCOMPARE(std::make_pair(w.grid->Col(), w.grid->Row()), std::make_pair(0, 1));
        QCOMPARE(w.store.Cell(3, 1), std::string_view());
    }

    void rowCountChangesAreAnnounced() {
        Window w;
        QAccessibleTableInterface* table = w.Table()->tableInterface();
        QAccessibleInterface* spare = table->cellAt(3, 0);
        QVERIFY(spare);
        Listener listener;
        // As a load without a spare row: the grid shrinks to its first record
        // and grows again.
        {
            GridStore::Batch batch(w.store);
            w.store.SetRowCount(2);
            w.store.SetRowCount(4);
        }
        std::vector<Heard> changes = Listener::Of(QAccessible::TableModelChanged);
        const auto removed = std::find_if(changes.begin(), changes.end(), [](const Heard& h) {
            return h.change == QAccessibleTableModelChangeEvent::RowsRemoved && h.firstRow <= 3 && h.lastRow == 3;
        });
        QVERIFY(removed != changes.end());
        QCOMPARE(table->rowCount(), 3);
        QVERIFY(!table->cellAt(3, 0));
    }

    // A row put in or taken out is told as that one row, and the cell the
    // current cell now stands on is told as focused.
    void rowsPutInAndTakenOutAreAnnounced() {
        Window w;
        w.ClickCell(2, 2);
        QAccessibleTableInterface* table = w.Table()->tableInterface();
        for (const auto& [key, change, rows] :
             {std::tuple{Qt::Key_Plus, QAccessibleTableModelChangeEvent::RowsInserted, 5},
              std::tuple{Qt::Key_Minus, QAccessibleTableModelChangeEvent::RowsRemoved, 4}}) {
            Listener listener;
            QTest::keyClick(w.grid->Editor(), key, Qt::ControlModifier);
            const std::vector<Heard> changes = Listener::Of(QAccessible::TableModelChanged);
            QCOMPARE(changes.size(), std::size_t{1});
            QCOMPARE(changes[0].change, change);
            QCOMPARE(changes[0].firstRow, 1);
            QCOMPARE(changes[0].lastRow, 1);
            QCOMPARE(table->rowCount(), rows);
            const std::vector<Heard> focus = Listener::Of(QAccessible::Focus);
            QVERIFY(std::any_of(focus.begin(), focus.end(),
                                [&](const Heard& h) { return h.object == w.grid && h.child == ChildIndex(2, 2); }));
        }
    }
};

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QAccessible::installFactory(CreateGridViewAccessible);
    StringGridAccessibleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "stringgridaccessible_test.moc"
