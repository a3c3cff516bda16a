// The grid after a batch of store writes must be the grid after the same
// writes told one by one: current cell, view, editor text, selection and focus.
#define QTEST_QPA_MOUSE_HANDLING

#include "gridview/stringgrid.h"

#include "grid/gridstore.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

namespace {

using Writes = std::function<void(GridStore&)>;

// Where the user left the grid before the writes.
enum class Before { EditorTyping, EditorUntouched, GridLeft, ScrolledAway };

// A window with the grid and one more widget that can take the focus. The constructor writes rows
// 0 to 39 whatever `rows` is, so with the 30 that Run asks for, ten of the rows written lie past
// the row count.
struct Window {
    explicit Window(int rows) : store(rows) {
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < GridStore::ColCount; ++c) {
                // Each text names its own cell, "c3r4" for column 3 and row 4, so no two cells
                // start out alike.
                std::string text = "c";
                text += std::to_string(c);
                text += 'r';
                text += std::to_string(r);
                store.SetCell(c, r, text);
            }
        window = std::make_unique<QWidget>();
        window->resize(611, 330);
        other = new QPushButton("other", window.get());
        other->setGeometry(0, 0, 100, 28);
        grid = new StringGrid(store, window.get());
        grid->setGeometry(0, 30, 611, 257);
        grid->SetDefaultColWidth(64);
    }

    // Declared before the window and so destroyed after it: the grid was given a reference to this
    // store.
    GridStore store;
    std::unique_ptr<QWidget> window;
    // Deleted by the window, its parent, so the pointer is not to be deleted here.
    QPushButton* other = nullptr;
    StringGrid* grid = nullptr;
};

// Puts all that is compared into one string, so a failed QCOMPARE prints both grids whole and not
// just the first difference.
QString State(const Window& w) {
    const QLineEdit* editor = w.grid->Editor();
    const QWidget* focus = QApplication::focusWidget();
    const char* focused = focus == editor ? "editor" : focus == w.grid ? "grid" : focus == w.other ? "other" : "none";
    return QStringLiteral("cell %1,%2 top %3 left %4 focus %5 editor %6 \"%7\" selected \"%8\" cursor %9 at %10,%11")
        .arg(w.grid->Col())
        .arg(w.grid->Row())
        .arg(w.grid->TopRow())
        .arg(w.grid->LeftCol())
        .arg(QLatin1String(focused))
        .arg(w.grid->IsEditorOpen() ? "open" : "closed")
        .arg(editor->text(), editor->selectedText())
        .arg(editor->cursorPosition())
        .arg(editor->geometry().x())
        .arg(editor->geometry().y());
}

// Gives every column the same text; the mask passed along to SetCells tells the cases apart.
GridStore::RowTexts Texts(const char* text) {
    GridStore::RowTexts texts{};
    texts.fill(text);
    return texts;
}

}  // namespace

// QTest keeps these types in its data columns as meta types, and the macro has to stand outside
// the unnamed namespace because it specializes a Qt template.
Q_DECLARE_METATYPE(Writes)
Q_DECLARE_METATYPE(Before)

class StringGridBatchTest : public QObject {
    Q_OBJECT

    QString Run(Before before, const Writes& writes, bool batched) {
        Window w(30);
        w.window->show();
        if (!QTest::qWaitForWindowExposed(w.window.get())) return "not exposed";
        // focusWidget() reports only a widget of the active window, and State reads it.
        w.window->activateWindow();
        if (!QTest::qWaitForWindowActive(w.window.get())) return "not active";
        // Every run starts from this click on column 3, row 4, the cell the writes aim at;
        // EditorUntouched is the click and nothing more.
        QTest::mouseClick(w.grid, Qt::LeftButton, {}, w.grid->CellRect(3, 4).center());
        if (before == Before::EditorTyping) {
            QTest::keyClicks(w.grid->Editor(), "12");
            // Takes the cursor off the end of the typed text. Setting the text of a QLineEdit
            // again moves its cursor to the end, which State would show.
            QTest::keyClick(w.grid->Editor(), Qt::Key_Left);
        } else if (before == Before::GridLeft) {
            w.other->setFocus(Qt::TabFocusReason);
        } else if (before == Before::ScrolledAway) {
            for (int i = 0; i < 9; ++i) QTest::keyClick(w.grid->Editor(), Qt::Key_Down, Qt::ControlModifier);
        }
        if (batched) {
            // The batch ends with this block, before the events are processed and the state is
            // read.
            GridStore::Batch batch(w.store);
            writes(w.store);
        } else {
            writes(w.store);
        }
        // Delivers what the writes left posted, so both runs are read at the same stage.
        QCoreApplication::processEvents();
        return State(w);
    }

private slots:
    void sameAsSingleWrites_data() {
        QTest::addColumn<Before>("before");
        QTest::addColumn<Writes>("writes");
        const Writes evaluateRow4 = [](GridStore& g) {
            g.SetCell(3, 4, "first");
            // Bits 3, 5, 6 and 7 are set, so bit 3 writes the clicked cell a second time. The mask
            // of otherColumns has bit 1 in its place.
            g.SetCells(4, Texts("9,99"), 0b11101000);
        };
        const Writes otherColumns = [](GridStore& g) { g.SetCells(4, Texts("x"), 0b11100010); };
        const Writes load = [](GridStore& g) {
            // From 30 rows down to 3, which cuts off the clicked row 4, then up one at a time to
            // 13. Row 4 is back within the count when `row` is 3 and the count becomes 5.
            g.SetRowCount(3);
            g.SetCells(1, Texts("a"), 0xFF);
            for (int row = 2; row < 12; ++row) {
                g.SetRowCount(row + 2);
                g.SetCells(row, Texts("b"), 0xFF);
            }
        };
        const Writes hiddenThenShown = [](GridStore& g) {
            // Leaves rows 0 to 3, so row 6 is written while it lies past the count and comes back
            // into it at 20.
            g.SetRowCount(4);
            g.SetCell(3, 6, "hidden");
            g.SetRowCount(20);
            g.SetCell(3, 3, "shown");
        };
        const Writes downAndUp = [](GridStore& g) {
            g.SetCell(3, 4, "before");
            // Only row 0 is left for a moment, and the clicked row is gone until the count is 25.
            g.SetRowCount(1);
            g.SetRowCount(25);
            g.SetCell(0, 1, "after");
        };
        const std::pair<const char*, Writes> writes[] = {
            {"evaluation writes the cell", evaluateRow4},
            {"evaluation writes other columns", otherColumns},
            {"load", load},
            {"hidden row written, then shown", hiddenThenShown},
            {"count down to the header and up", downAndUp},
        };
        const std::pair<const char*, Before> befores[] = {{"typing", Before::EditorTyping},
                                                          {"untouched", Before::EditorUntouched},
                                                          {"grid left", Before::GridLeft},
                                                          {"scrolled away", Before::ScrolledAway}};
        for (const auto& [writesName, w] : writes)
            for (const auto& [beforeName, b] : befores) QTest::addRow("%s, %s", writesName, beforeName) << b << w;
    }

    void sameAsSingleWrites() {
        QFETCH(Before, before);
        QFETCH(Writes, writes);
        const QString single = Run(before, writes, false);
        // Run builds a new window each time, so nothing carries over from the run without a batch,
        // whose state is the expected one.
        const QString batched = Run(before, writes, true);
        QCOMPARE(batched, single);
    }
};

// Creates the QApplication the widgets need.
QTEST_MAIN(StringGridBatchTest)
#include "stringgridbatch_test.moc"
