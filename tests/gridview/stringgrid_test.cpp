// Mouse events go through the window system layer, so presses land on
// whatever widget is under the pointer (the editor or the grid), give focus
// and form double-clicks as they do for a user.
#define QTEST_QPA_MOUSE_HANDLING

#include "gridview/stringgrid.h"

#include "grid/gridstore.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <string>
#include <vector>

namespace {

// Harness writes these into row 0 and draggingHeaderMovesColumn looks them up again by original
// index. The blanks belong to the texts: draggingEdgeResizesColumn_data names " Shares" and " Buy
// " literally, so a change here has to be made there too.
const char* const Headers[] = {" Stock", " Shares", " Buy ", " B.total", " Sell", " S.total", " Profit $", " Profit %"};

// Each cell gets a text that names its place, such as "c3r4", so a text that ends up in the wrong
// cell tells where it came from.
std::string CellText(int col, int row) {
    std::string text = "c";
    text += std::to_string(col);
    text += 'r';
    text += std::to_string(row);
    return text;
}

// Reads the bytes as UTF-8 whatever the cell holds, so it suits the texts written by this harness.
// textsKeepTheirEncoding compares raw bytes instead. The result is a copy and stays good after the
// store changes.
QString Text(const GridStore& store, int col, int row) {
    const std::string_view text = store.Cell(col, row);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A window holding a button, the grid and another button, in that focus
// order, with the focus on the first button as after start-up.
struct Harness {
    // The store is filled before the grid is made, so the grid starts with the texts in place. A
    // negative filledRows means all rows; a test with a million rows passes a small number to skip
    // writing them. The grid's size gives nine full rows and a tenth cut off to 3 pixels, which
    // many expected numbers rest on. The buttons are made before and after the grid, since
    // creation order sets the Tab order.
    explicit Harness(int rows, int filledRows = -1) : store(rows) {
        for (int c = 0; c < GridStore::ColCount; ++c) store.SetCell(c, 0, Headers[c]);
        if (filledRows < 0) filledRows = rows;
        for (int r = 1; r < filledRows; ++r)
            for (int c = 0; c < GridStore::ColCount; ++c) store.SetCell(c, r, CellText(c, r));
        window = std::make_unique<QWidget>();
        window->resize(611, 330);
        before = new QPushButton("before", window.get());
        before->setGeometry(0, 0, 100, 28);
        grid = new StringGrid(store, window.get());
        grid->setGeometry(0, 30, 611, 257);
        grid->SetDefaultColWidth(64);
        after = new QPushButton("after", window.get());
        after->setGeometry(120, 295, 100, 28);
        // Counts each Click and, when a cell is watched, notes the text it holds in the store at
        // that moment, which can't be seen afterwards. The lambda keeps a pointer to this Harness,
        // so the object has to stay where it was built.
        QObject::connect(grid, &StringGrid::Click, grid, [this] {
            ++clicks;
            if (watch.x() >= 0) watched << Text(store, watch.x(), watch.y());
        });
    }

    // A widget gets the keyboard focus only once its window is active, so the order is show, wait,
    // activate, wait, then focus. Failure comes back as false for the caller's QVERIFY, because
    // that macro leaves a function with a plain return and would not compile in one that returns
    // bool.
    bool Show() {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) return false;
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get())) return false;
        before->setFocus(Qt::ActiveWindowFocusReason);
        return before->hasFocus();
    }

    // Asked afresh for every key, since the focus passes between the grid and its editor within
    // one run of steps.
    QWidget* Focused() const { return QApplication::focusWidget(); }

    // Declared before window and so destroyed after it: the grid refers to this store until the
    // window deletes the grid. storeEndingFirstLeavesAnEmptyGrid covers the other order.
    GridStore store;
    std::unique_ptr<QWidget> window;
    // The window owns both buttons and the grid as its children, so these plain pointers are not
    // deleted here.
    QPushButton* before = nullptr;
    StringGrid* grid = nullptr;
    QPushButton* after = nullptr;
    int clicks = 0;
    // A negative x means that no cell is watched.
    QPoint watch{-1, -1};
    QStringList watched;
};

// One user action for Run to carry out. The functions below fill it by position, and
// copyRange_data writes one out in braces, so the order of the fields matters. Fields that a kind
// doesn't use keep their defaults.
struct Step {
    enum Kind {
        Press,
        PressTop,  // one pixel below the visible top of a cell, for rows cut off at the bottom
        RightPress,
        MiddlePress,
        DoubleClick,
        DoubleClickTop,
        HeaderPress,
        PressBelowRows,
        PressRightOfColumns,
        Key,
        Type,
        Wheel,
        WheelOnOtherButton,
    } kind;
    int col = 0;
    int row = 0;
    int key = 0;
    Qt::KeyboardModifiers modifiers{};
    QString text{};
    // In the units of a wheel event: 120 is one notch, and a negative value turns towards the
    // user, which moves down the rows.
    int delta = 0;
};

Step Press(int col, int row) { return {Step::Press, col, row}; }
Step PressTop(int col, int row) { return {Step::PressTop, col, row}; }
Step RightPress(int col, int row) { return {Step::RightPress, col, row}; }
Step MiddlePress(int col, int row) { return {Step::MiddlePress, col, row}; }
Step DoubleClick(int col, int row) { return {Step::DoubleClick, col, row}; }
Step DoubleClickTop(int col, int row) { return {Step::DoubleClickTop, col, row}; }
Step HeaderPress(int col) { return {Step::HeaderPress, col, 0}; }
Step PressBelowRows() { return {Step::PressBelowRows}; }
Step PressRightOfColumns() { return {Step::PressRightOfColumns}; }
Step Key(int key, Qt::KeyboardModifiers modifiers = {}) { return {Step::Key, 0, 0, key, modifiers}; }
Step Type(const QString& text) { return {Step::Type, 0, 0, 0, {}, text}; }
Step Wheel(int delta) { return {Step::Wheel, 0, 0, 0, {}, {}, delta}; }
Step WheelOnOtherButton(int delta) { return {Step::WheelOnOtherButton, 0, 0, 0, {}, {}, delta}; }

using Steps = std::vector<Step>;

// Sends the event straight to the target with sendEvent, so the target need not be under the
// pointer. The turn goes in as the angle delta, with an empty pixel delta, as from a plain mouse
// wheel.
void SendWheel(QWidget* target, int delta) {
    const QPointF pos(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// Carries the steps out one after another. The cell's rectangle is looked up again for each step
// because an earlier one may have scrolled the view. A cell out of view has an empty rectangle, so
// mouse steps have to name a cell that shows at that moment.
void Run(Harness& h, const Steps& steps) {
    StringGrid* grid = h.grid;
    for (const Step& step : steps) {
        const QRect cell = grid->CellRect(step.col, step.row);
        const QPoint top(cell.center().x(), cell.top() + 1);
        switch (step.kind) {
            case Step::Press:
                // Any modifiers in the step are not used here; copyRange sends its Shift+press
                // itself.
                QTest::mouseClick(grid, Qt::LeftButton, {}, cell.center());
                break;
            case Step::PressTop:
                QTest::mouseClick(grid, Qt::LeftButton, {}, top);
                break;
            case Step::RightPress:
                QTest::mouseClick(grid, Qt::RightButton, {}, cell.center());
                break;
            case Step::MiddlePress:
                QTest::mouseClick(grid, Qt::MiddleButton, {}, cell.center());
                break;
            // Both presses go to the same point, even if the first one scrolled the view or put
            // the editor there.
            case Step::DoubleClick:
                QTest::mouseDClick(grid, Qt::LeftButton, {}, cell.center());
                break;
            case Step::DoubleClickTop:
                QTest::mouseDClick(grid, Qt::LeftButton, {}, top);
                break;
            case Step::HeaderPress: {
                const QRect header = grid->CellRect(step.col, 0);
                QTest::mouseClick(grid, Qt::LeftButton, {}, header.center());
                break;
            }
            case Step::PressBelowRows: {
                // The last row has to be in view, or the rectangle would be empty and the point
                // meaningless. With 5 rows it ends at y 125, so the press goes to y 145, in the
                // empty part of the view.
                const QRect last = grid->CellRect(0, h.store.RowCount() - 1);
                QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 20));
                break;
            }
            case Step::PressRightOfColumns: {
                // With columns of 64 pixels the last one ends at x 520, so the press at 540 is
                // past the columns but still inside the view.
                const QRect last = grid->CellRect(GridStore::ColCount - 1, 1);
                QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(last.right() + 20, last.center().y()));
                break;
            }
            case Step::Key:
                // The key goes to whichever widget has the focus. That is the editor while it is
                // open, the grid itself when the current cell is out of view, or a button outside
                // the grid.
                QTest::keyClick(h.Focused(), static_cast<Qt::Key>(step.key), step.modifiers);
                break;
            case Step::Type:
                QTest::keyClicks(h.Focused(), step.text);
                break;
            case Step::Wheel:
                SendWheel(h.Focused(), step.delta);
                break;
            case Step::WheelOnOtherButton:
                SendWheel(h.after, step.delta);
                break;
        }
    }
}

// Types characters QTest has no key for, too.
void TypeText(QWidget* widget, const QString& text) {
    // Goes by UTF-16 unit, so a character above U+FFFF would arrive as two halves.
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// An empty text passes with nothing selected, since there is nothing to select. Otherwise the
// selection has to cover it all: "c1r" out of "c1r4" is not enough.
bool EditorShowsWholeText(const QLineEdit* editor) {
    return editor->selectedText() == editor->text() && (editor->text().isEmpty() || editor->hasSelectedText());
}

}  // namespace

// The macro has to stand outside any namespace, so the unnamed one is closed before it and opened
// again for AddCase.
Q_DECLARE_METATYPE(Steps)

namespace {

// The values go into the row by position, so their order has to match the addColumn calls in
// clicks_data. An empty heldAtClick means that the texts are not looked at.
void AddCase(const char* name, int rows, const Steps& setup, const Steps& steps, int clicks, int col, int row,
             const QStringList& heldAtClick = {}) {
    QTest::newRow(name) << rows << setup << steps << clicks << col << row << heldAtClick;
}

}  // namespace

// QTest runs the private slots in the order they are declared and calls a slot once for each row
// of the one named after it with _data. Each test builds a Harness or a window of its own, so no
// grid state passes from one to the next. The clipboard is the exception, and copyRange sets it
// before copying.
class StringGridTest : public QObject {
    Q_OBJECT

private slots:
    void clicks_data();
    void clicks();
    void keysScrollTheView_data();
    void keysScrollTheView();
    void tabMovesTheFocusPastTheGrid_data();
    void tabMovesTheFocusPastTheGrid();
    void editorFollowsTheCurrentCell();
    void editorWritesEveryChange();
    void editorRefusesSeparators_data();
    void editorRefusesSeparators();
    void enterTogglesSelection();
    void textsKeepTheirEncoding_data();
    void textsKeepTheirEncoding();
    void codeWriteRefreshesEditor();
    void codeWriteBeforeShowOpensNothing();
    void rowCountDropsBelowCurrentCell_data();
    void rowCountDropsBelowCurrentCell();
    void zeroWidthColumnClosesEditor();
    void draggingHeaderMovesColumn_data();
    void draggingHeaderMovesColumn();
    void draggingEdgeResizesColumn_data();
    void draggingEdgeResizesColumn();
    void sizingCursorOverEdge_data();
    void sizingCursorOverEdge();
    void textSitsWhereTheEditorShowsIt();
    void paintsHeaderAndCells();
    void rowCommands_data();
    void rowCommands();
    void rowCommandsCarryHiddenRows();
    void contextMenu_data();
    void contextMenu();
    void copyRange_data();
    void copyRange();
    void failedCellMark();
    void failedCellMarkReadsInEitherPalette_data();
    void failedCellMarkReadsInEitherPalette();
    void userEditsTakeTheFailureMark_data();
    void userEditsTakeTheFailureMark();
    void programMovesTheCurrentCell_data();
    void programMovesTheCurrentCell();
    void leavingACellIsTold_data();
    void leavingACellIsTold();
    void windowCommandsInTheMenu();
    void storeEndingFirstLeavesAnEmptyGrid();
};

// Each case names the row count, the setup steps that go uncounted, the steps under test, the
// number of Click signals these raise, and the cell that is current at the end. A click goes with
// each move of the current cell by the user, and with the first press into the grid even when that
// cell was current already. A key or notch that is clamped at an edge raises none.
void StringGridTest::clicks_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<Steps>("setup");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    // The texts of cell (1, 1) each time the event ran.
    QTest::addColumn<QStringList>("heldAtClick");

    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;

    // One case a line, the way the table reads best.
    // clang-format off
    // Mouse.
    AddCase("first press on the current cell", 10, Steps{}, Steps{Press(0, 1)}, 1, 0, 1);
    AddCase("first press on another cell", 10, Steps{}, Steps{Press(3, 4)}, 1, 3, 4);
    // After the setup the editor covers the cell, so this press reaches the editor and not the
    // grid.
    AddCase("second press on the same cell", 10, Steps{Press(2, 3)}, Steps{Press(2, 3)}, 0, 2, 3);
    AddCase("press on another cell", 10, Steps{Press(2, 3)}, Steps{Press(5, 6)}, 1, 5, 6);
    AddCase("presses on three cells", 10, Steps{}, Steps{Press(1, 1), Press(7, 9), Press(1, 1)}, 3, 1, 1);
    // The first press moves to the cell and opens the editor there, and the second lands on the
    // editor. The two together must count as one click.
    AddCase("double-click on another cell", 10, Steps{}, Steps{DoubleClick(4, 5)}, 1, 4, 5);
    AddCase("double-click on another cell, grid focused", 10, Steps{Press(0, 1)}, Steps{DoubleClick(4, 5)}, 1, 4, 5);
    AddCase("double-click on the current cell", 10, Steps{Press(2, 2)}, Steps{DoubleClick(2, 2)}, 0, 2, 2);
    // Row 10 shows 3 pixels at the bottom, so the first press scrolls the view by one row. The
    // second press goes to the same pixel, where row 11 now shows, and must neither move the
    // current cell on nor raise another click.
    AddCase("double-click on a row cut off at the bottom", 20, Steps{}, Steps{DoubleClickTop(3, 10)}, 1, 3, 10);
    AddCase("press on a row cut off at the bottom", 20, Steps{}, Steps{PressTop(3, 10)}, 1, 3, 10);
    AddCase("right press", 10, Steps{}, Steps{RightPress(3, 3)}, 0, 0, 1);
    // The setup makes (1, 1) current, which tells a middle press that does nothing from one that
    // goes back to the first cell.
    AddCase("middle press", 10, Steps{Press(1, 1)}, Steps{MiddlePress(3, 3)}, 0, 1, 1);
    AddCase("header press", 10, Steps{}, Steps{HeaderPress(3)}, 0, 0, 1);
    AddCase("press below the last row", 5, Steps{}, Steps{PressBelowRows()}, 0, 0, 1);
    AddCase("press right of the last column", 10, Steps{}, Steps{PressRightOfColumns()}, 0, 0, 1);

    // Keys that move the current cell, and clamped ones that do not.
    AddCase("Up in row 1", 10, Steps{Press(0, 1)}, Steps{Key(Qt::Key_Up)}, 0, 0, 1);
    // Three rows are the header and rows 1 and 2, so one step down is all there is.
    AddCase("Down in row 1 of three rows", 3, Steps{Press(0, 1)}, Steps{Key(Qt::Key_Down)}, 1, 0, 2);
    AddCase("Down in the last row", 3, Steps{Press(0, 2)}, Steps{Key(Qt::Key_Down)}, 0, 0, 2);
    // Shift stretches the range, but the current cell moves with it, so it counts like a plain
    // arrow.
    AddCase("Shift+Down", 10, Steps{Press(0, 1)}, Steps{Key(Qt::Key_Down, shift)}, 1, 0, 2);
    AddCase("Shift+Up", 10, Steps{Press(0, 3)}, Steps{Key(Qt::Key_Up, shift)}, 1, 0, 2);
    // On arrival the whole text is selected, and then Left and Right go to the next cell. Typing
    // ends that state, and the arrows move the caret until it is at the end of the text they point
    // to.
    AddCase("Left right after arriving", 10, Steps{Press(3, 2)}, Steps{Key(Qt::Key_Left)}, 1, 2, 2);
    AddCase("Right right after arriving", 10, Steps{Press(3, 2)}, Steps{Key(Qt::Key_Right)}, 1, 4, 2);
    AddCase("Left after typing moves the caret", 10, Steps{Press(3, 2), Type("7")}, Steps{Key(Qt::Key_Left)}, 0, 3, 2);
    // Typing "7" leaves the caret behind it. The first Left brings it to the start and only the
    // second leaves the cell, which makes one click.
    AddCase("Left with the caret at the start leaves", 10, Steps{Press(3, 2), Type("7")}, Steps{Key(Qt::Key_Left), Key(Qt::Key_Left)}, 1, 2, 2);
    AddCase("Right with the caret at the end leaves", 10, Steps{Press(3, 2), Type("7")}, Steps{Key(Qt::Key_Right)}, 1, 4, 2);
    AddCase("Shift+Left inside the text selects", 10, Steps{Press(3, 2), Type("78")}, Steps{Key(Qt::Key_Left, shift)}, 0, 3, 2);
    // Left puts the caret before the 9, and Shift+Home selects "78" back to the start. The caret
    // is then at position 0, but as only part of the text is selected, Left drops the selection
    // and stays in the cell.
    AddCase("Left with part of the text selected from the start",
            10, Steps{Press(3, 2), Type("789"), Key(Qt::Key_Left), Key(Qt::Key_Home, shift)}, Steps{Key(Qt::Key_Left)}, 0, 3, 2);
    // Ctrl+Left moves by the columns in view less one, even with the caret inside a text. Eight
    // fit, so it goes 7 to the left, and from column 3 that stops at 0.
    AddCase("Ctrl+Left after typing leaves", 10, Steps{Press(3, 2), Type("7")}, Steps{Key(Qt::Key_Left, ctrl)}, 1, 0, 2);
    AddCase("Left in column 0", 10, Steps{Press(0, 2)}, Steps{Key(Qt::Key_Left)}, 0, 0, 2);
    AddCase("Right in column 7", 10, Steps{Press(7, 2)}, Steps{Key(Qt::Key_Right)}, 0, 7, 2);
    AddCase("Home", 10, Steps{Press(5, 3)}, Steps{Key(Qt::Key_Home)}, 1, 0, 3);
    AddCase("End", 10, Steps{Press(5, 3)}, Steps{Key(Qt::Key_End)}, 1, 7, 3);
    AddCase("Home in column 0", 10, Steps{Press(0, 3)}, Steps{Key(Qt::Key_Home)}, 0, 0, 3);
    AddCase("Home after typing moves the caret", 10, Steps{Press(5, 3), Type("7")}, Steps{Key(Qt::Key_Home)}, 0, 5, 3);
    // With the caret behind the "7", the first Home goes to the start of the text. The second
    // finds it there already and goes to the row's first cell.
    AddCase("Home, then Home at the start", 10, Steps{Press(5, 3), Type("7")}, Steps{Key(Qt::Key_Home), Key(Qt::Key_Home)}, 1, 0, 3);
    AddCase("End after typing and Home", 10, Steps{Press(5, 3), Type("7"), Key(Qt::Key_Home)}, Steps{Key(Qt::Key_End)}, 0, 5, 3);
    AddCase("Ctrl+Home", 10, Steps{Press(5, 6)}, Steps{Key(Qt::Key_Home, ctrl)}, 1, 0, 1);
    AddCase("Ctrl+Home at the first cell", 10, Steps{Press(0, 1)}, Steps{Key(Qt::Key_Home, ctrl)}, 0, 0, 1);
    AddCase("Ctrl+End", 10, Steps{Press(5, 6)}, Steps{Key(Qt::Key_End, ctrl)}, 1, 7, 9);
    AddCase("Ctrl+End of many rows", 100, Steps{Press(5, 6)}, Steps{Key(Qt::Key_End, ctrl)}, 1, 7, 99);
    AddCase("Ctrl+Right: a view less one", 10, Steps{Press(0, 1)}, Steps{Key(Qt::Key_Right, ctrl)}, 1, 7, 1);
    AddCase("Ctrl+Left: a view less one", 10, Steps{Press(7, 1)}, Steps{Key(Qt::Key_Left, ctrl)}, 1, 0, 1);
    // A page is the number of full rows less one, so that one row of the old page stays in sight:
    // 1 + 8 = 9.
    AddCase("PgDn: nine rows in view", 10, Steps{Press(0, 1)}, Steps{Key(Qt::Key_PageDown)}, 1, 0, 9);
    // Row 9, then 9 + 8 = 17, with a click for each page.
    AddCase("PgDn twice", 20, Steps{Press(0, 1)}, Steps{Key(Qt::Key_PageDown), Key(Qt::Key_PageDown)}, 2, 0, 17);
    // 8 + 8 = 16 is past the end, so the move stops at the last row, 11, and still counts as a
    // move.
    AddCase("PgDn to the end", 12, Steps{Press(0, 8)}, Steps{Key(Qt::Key_PageDown)}, 1, 0, 11);
    AddCase("PgDn in the last row", 12, Steps{Press(0, 1), Key(Qt::Key_End, ctrl)}, Steps{Key(Qt::Key_PageDown)}, 0, 7, 11);
    // Ctrl+End went to the last row, 19, and a page up is 19 - 8 = 11. The column stays at 7.
    AddCase("PgUp", 20, Steps{Press(0, 1), Key(Qt::Key_End, ctrl)}, Steps{Key(Qt::Key_PageUp)}, 1, 7, 11);
    AddCase("PgUp in row 1", 20, Steps{Press(0, 1)}, Steps{Key(Qt::Key_PageUp)}, 0, 0, 1);
    AddCase("Ctrl+PgDn: last row in view", 20, Steps{Press(0, 1)}, Steps{Key(Qt::Key_PageDown, ctrl)}, 1, 0, 9);
    // With row 19 at the bottom, the nine rows in view are 11 to 19.
    AddCase("Ctrl+PgUp: first row in view", 20, Steps{Press(0, 1), Key(Qt::Key_End, ctrl)}, Steps{Key(Qt::Key_PageUp, ctrl)}, 1, 7, 11);
    AddCase("Ctrl+Down only scrolls", 20, Steps{Press(0, 1)}, Steps{Key(Qt::Key_Down, ctrl)}, 0, 0, 1);
    AddCase("Ctrl+Up only scrolls", 20, Steps{Press(0, 1), Key(Qt::Key_End, ctrl)}, Steps{Key(Qt::Key_Up, ctrl)}, 0, 7, 19);
    // The key moves on from the current cell and not from the view: the view starts at row 2 after
    // the scroll, and Down goes from row 1 to row 2.
    AddCase("Down after the current cell scrolled away", 20, Steps{Press(0, 1), Key(Qt::Key_Down, ctrl)}, Steps{Key(Qt::Key_Down)}, 1, 0, 2);

    // Typing, Enter and Esc never raise it; nor does the grid taking the focus.
    AddCase("typing 12, then Down", 10, Steps{Press(1, 1)}, Steps{Type("12"), Key(Qt::Key_Down)}, 1, 1, 2,
            QStringList{"12"});
    // The press moves the current cell, so by the time the event runs, the store already has to
    // hold what was typed.
    AddCase("typing 12, then a press on another cell", 10, Steps{Press(1, 1)}, Steps{Type("12"), Press(4, 4)}, 1, 4, 4,
            QStringList{"12"});
    AddCase("typing", 10, Steps{Press(1, 1)}, Steps{Type("123,5")}, 0, 1, 1);
    AddCase("Enter and Esc", 10, Steps{Press(1, 1)}, Steps{Key(Qt::Key_Return), Key(Qt::Key_Escape)}, 0, 1, 1);
    AddCase("Tab into the grid", 10, Steps{}, Steps{Key(Qt::Key_Tab)}, 0, 0, 1);
    // Tab gave the focus to the editor without a click, and the first key that moves the cell
    // raises one.
    AddCase("Tab into the grid, then Down", 10, Steps{Key(Qt::Key_Tab)}, Steps{Key(Qt::Key_Down)}, 1, 0, 2);
    AddCase("keys on another control", 10, Steps{}, Steps{Key(Qt::Key_PageDown), Key(Qt::Key_End, ctrl)}, 0, 0, 1);

    // The wheel.
    AddCase("three notches down from row 1", 10, Steps{Press(0, 1)}, Steps{Wheel(-120), Wheel(-120), Wheel(-120)}, 3, 0, 4);
    // One event of three notches moves row by row and raises a click for each, the same as three
    // events.
    AddCase("three notches in one turn", 10, Steps{Press(0, 1)}, Steps{Wheel(-360)}, 3, 0, 4);
    AddCase("a notch up at row 1", 10, Steps{Press(0, 1)}, Steps{Wheel(120)}, 0, 0, 1);
    AddCase("a notch up", 10, Steps{Press(2, 5)}, Steps{Wheel(120)}, 1, 2, 4);
    AddCase("a notch down at the last row", 10, Steps{Press(0, 9)}, Steps{Wheel(-120)}, 0, 0, 9);
    // Parts of a notch add up: 60 and 60 make one row. High-resolution wheels send such small
    // turns.
    AddCase("two half notches", 10, Steps{Press(0, 1)}, Steps{Wheel(-60), Wheel(-60)}, 1, 0, 2);
    AddCase("a half notch", 10, Steps{Press(0, 1)}, Steps{Wheel(-60)}, 0, 0, 1);
    // The wheel follows the focus and not the pointer: the event goes to the button, yet the grid
    // moves because it has the focus.
    AddCase("a notch over another control", 10, Steps{Press(0, 1)}, Steps{WheelOnOtherButton(-120)}, 1, 0, 2);
    AddCase("a notch while another control has the focus", 10, Steps{}, Steps{Wheel(-120)}, 0, 0, 1);
    // clang-format on
}

void StringGridTest::clicks() {
    QFETCH(int, rows);
    QFETCH(Steps, setup);
    QFETCH(Steps, steps);
    QFETCH(QStringList, heldAtClick);
    Harness h(rows);
    QVERIFY(h.Show());
    Run(h, setup);
    // The setup's own clicks don't count.
    h.clicks = 0;
    // Set only after the setup, whose press on (1, 1) would otherwise add "c1r1" to the list.
    if (!heldAtClick.isEmpty()) h.watch = QPoint(1, 1);
    Run(h, steps);
    QTEST(h.clicks, "clicks");
    if (!heldAtClick.isEmpty()) QCOMPARE(h.watched, heldAtClick);
    QTEST(h.grid->Col(), "col");
    QTEST(h.grid->Row(), "row");
    // After every move the editor sits on the current cell.
    if (h.grid->IsEditorOpen()) {
        // The editor is closed when the current cell is out of view or the grid has not been used,
        // so this is checked only while it is open.
        QCOMPARE(h.grid->Editor()->geometry(), h.grid->CellRect(h.grid->Col(), h.grid->Row()));
        QCOMPARE(h.grid->Editor()->text(), Text(h.store, h.grid->Col(), h.grid->Row()));
    }
}

// Each case starts with top row 1 and left column 0. The last value tells if the editor is open at
// the end, which goes with the current cell being in view: scrolling it away closes the editor and
// scrolling it back opens it.
void StringGridTest::keysScrollTheView_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("colWidth");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("topRow");
    QTest::addColumn<int>("leftCol");
    QTest::addColumn<bool>("editorOpen");

    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // Ten rows are the header and nine others, and these just fit.
    QTest::newRow("nothing to scroll") << 10 << 64 << Steps{Press(0, 1), Key(Qt::Key_Down, ctrl)} << 1 << 0 << true;
    QTest::newRow("Ctrl+Down scrolls the current cell away")
        << 20 << 64 << Steps{Press(0, 1), Key(Qt::Key_Down, ctrl)} << 2 << 0 << false;
    // The highest top row is 12 - 9 = 3, so the four presses give 2, 3, 3 and 3.
    QTest::newRow("Ctrl+Down stops at the last row")
        << 12 << 64
        << Steps{Press(0, 1), Key(Qt::Key_Down, ctrl), Key(Qt::Key_Down, ctrl), Key(Qt::Key_Down, ctrl),
                 Key(Qt::Key_Down, ctrl)}
        << 3 << 0 << false;
    QTest::newRow("Ctrl+Up brings it back")
        << 20 << 64 << Steps{Press(0, 1), Key(Qt::Key_Down, ctrl), Key(Qt::Key_Up, ctrl)} << 1 << 0 << true;
    QTest::newRow("Down past the view") << 20 << 64 << Steps{Press(0, 9), Key(Qt::Key_Down)} << 2 << 0 << true;
    QTest::newRow("Down in view") << 20 << 64 << Steps{Press(0, 8), Key(Qt::Key_Down)} << 1 << 0 << true;
    // Row 9 was in full view already, but a page scrolls the view by as many rows as the cell
    // moves, here 8, and puts row 9 on top.
    QTest::newRow("PgDn scrolls a page") << 20 << 64 << Steps{Press(0, 1), Key(Qt::Key_PageDown)} << 9 << 0 << true;
    QTest::newRow("a press on a row cut off") << 20 << 64 << Steps{PressTop(0, 10)} << 2 << 0 << true;
    QTest::newRow("Ctrl+End of a million rows")
        << 1000000 << 64 << Steps{Press(0, 1), Key(Qt::Key_End, ctrl)} << 1000000 - 9 << 0 << true;
    // Six columns of 100 pixels fit, so column 7 shows in full from left column 2.
    QTest::newRow("End with the last column cut off")
        << 10 << 100 << Steps{Press(0, 1), Key(Qt::Key_End)} << 1 << 2 << true;
    QTest::newRow("Home back again") << 10 << 100 << Steps{Press(0, 1), Key(Qt::Key_End), Key(Qt::Key_Home)} << 1 << 0
                                     << true;
    QTest::newRow("Right into a column cut off")
        << 10 << 100 << Steps{Press(5, 1), Key(Qt::Key_Right)} << 1 << 1 << true;
}

void StringGridTest::keysScrollTheView() {
    QFETCH(int, rows);
    QFETCH(int, colWidth);
    QFETCH(Steps, steps);
    // At most 30 rows get texts. That keeps the million-row case quick, as the scrolling doesn't
    // depend on what the cells hold.
    Harness h(rows, std::min(rows, 30));
    h.grid->SetDefaultColWidth(colWidth);
    QVERIFY(h.Show());
    Run(h, steps);
    QTEST(h.grid->TopRow(), "topRow");
    QTEST(h.grid->LeftCol(), "leftCol");
    QTEST(h.grid->IsEditorOpen(), "editorOpen");
    // With the editor closed the grid itself keeps the focus and the keys.
    QVERIFY(h.Focused() == h.grid || h.Focused() == h.grid->Editor());
    if (h.grid->IsEditorOpen()) {
        QCOMPARE(h.Focused(), h.grid->Editor());
        QCOMPARE(h.grid->Editor()->geometry(), h.grid->CellRect(h.grid->Col(), h.grid->Row()));
        // Scrolling has to bring the current column fully into view: an editor on a column cut off
        // at the edge would be narrower.
        QCOMPARE(h.grid->Editor()->width(), colWidth);
    }
}

// The grid is a single stop in the Tab order, although the editor inside it takes the focus. Each
// case starts from one of the three stops and presses Tab once.
void StringGridTest::tabMovesTheFocusPastTheGrid_data() {
    QTest::addColumn<int>("from");  // 0: the button before, 1: the grid, 2: the button after
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<int>("to");

    QTest::newRow("Tab into the grid") << 0 << false << 1;
    QTest::newRow("Tab out of the grid") << 1 << false << 2;
    QTest::newRow("Shift+Tab into the grid") << 2 << true << 1;
    QTest::newRow("Shift+Tab out of the grid") << 1 << true << 0;
}

void StringGridTest::tabMovesTheFocusPastTheGrid() {
    QFETCH(int, from);
    QFETCH(bool, backwards);
    QFETCH(int, to);
    Harness h(10);
    QVERIFY(h.Show());
    // The press puts the focus into the editor on (3, 3), so leaving by Tab starts from the
    // editor, as it does for a user.
    if (from == 1) Run(h, {Press(3, 3)});
    if (from == 2) h.after->setFocus(Qt::OtherFocusReason);
    h.clicks = 0;
    // Shift+Tab arrives as a key of its own, Backtab, with Shift still held.
    QTest::keyClick(h.Focused(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                    backwards ? Qt::ShiftModifier : Qt::NoModifier);
    // The middle stop is the editor and not the grid: on receiving the focus the grid opens the
    // editor and hands the focus on.
    QWidget* const targets[] = {h.before, h.grid->Editor(), h.after};
    QCOMPARE(h.Focused(), targets[to]);
    QCOMPARE(h.grid->IsEditorOpen(), to == 1);
    QCOMPARE(h.clicks, 0);
    if (to == 1) {
        // Back on the cell it was on, the whole text selected.
        const int col = from == 1 ? 3 : 0;
        const int row = from == 1 ? 3 : 1;
        QCOMPARE(h.grid->Col(), col);
        QCOMPARE(h.grid->Row(), row);
        QCOMPARE(h.grid->Editor()->text(), Text(h.store, col, row));
        QVERIFY(EditorShowsWholeText(h.grid->Editor()));
    }
}

// The editor is one widget that is moved from cell to cell. It opens when the grid gets the focus,
// takes over the text of each new cell with all of it selected, and closes when the focus goes to
// another control.
void StringGridTest::editorFollowsTheCurrentCell() {
    Harness h(10);
    QVERIFY(h.Show());
    QVERIFY(!h.grid->IsEditorOpen());
    Run(h, {Press(2, 3)});
    QVERIFY(h.grid->IsEditorOpen());
    QCOMPARE(h.Focused(), h.grid->Editor());
    QCOMPARE(h.grid->Editor()->text(), QString("c2r3"));
    QVERIFY(EditorShowsWholeText(h.grid->Editor()));

    // A caret placed by typing does not carry over to the next cell.
    Run(h, {Type("9"), Key(Qt::Key_Down)});
    QCOMPARE(h.grid->Editor()->text(), QString("c2r4"));
    QVERIFY(EditorShowsWholeText(h.grid->Editor()));
    QCOMPARE(h.grid->Editor()->geometry(), h.grid->CellRect(2, 4));

    // Leaving for another control closes it; the texts stay.
    h.after->setFocus(Qt::MouseFocusReason);
    QVERIFY(!h.grid->IsEditorOpen());
    // The 9 replaced the whole text, because "c2r3" was selected when it was typed.
    QCOMPARE(Text(h.store, 2, 3), QString("9"));
}

// There is no step that commits an edit: each change in the editor, be it a key, Backspace, a
// paste or a cut, is in the store at once. Code that reads the store can therefore rely on it
// while the user is still in the cell.
void StringGridTest::editorWritesEveryChange() {
    Harness h(10);
    QVERIFY(h.Show());
    Run(h, {Press(1, 1)});
    QLineEdit* editor = h.grid->Editor();
    // The text is selected on arrival, so the first key replaces "c1r1" as a whole.
    QTest::keyClick(editor, Qt::Key_1);
    QCOMPARE(Text(h.store, 1, 1), QString("1"));
    QTest::keyClick(editor, Qt::Key_2);
    QCOMPARE(Text(h.store, 1, 1), QString("12"));
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(Text(h.store, 1, 1), QString("1"));
    QGuiApplication::clipboard()->setText("34");
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    // The caret was behind the 1, so the pasted "34" follows it.
    QCOMPARE(Text(h.store, 1, 1), QString("134"));
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(Text(h.store, 1, 1), QString());
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("134"));
    // The one click is the press at the start; edits raise none.
    QCOMPARE(h.clicks, 1);
    // Nothing else was touched.
    QCOMPARE(Text(h.store, 1, 2), QString("c1r2"));
    QCOMPARE(Text(h.store, 0, 1), QString("c0r1"));
}

// A separator is taken out of the input and the rest of the input still goes in, rather than the
// whole input being refused. The rule holds for what the user puts in by typing or pasting, not
// for a text that is already in the cell.
void StringGridTest::editorRefusesSeparators_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("after");

    // clang-format off
    QTest::newRow("typed ;") << "" << false << "A;B" << "AB";
    QTest::newRow("typed #") << "" << false << "A#B" << "AB";
    // Blanks, commas, quotes and signs pass unchanged, so the filter has to be limited to the
    // separators.
    QTest::newRow("typed others") << "" << false << "1 3/8, -2.5 & %$'\"" << "1 3/8, -2.5 & %$'\"";
    QTest::newRow("pasted ; and #") << "" << true << "A;B#C;" << "ABC";
    QTest::newRow("pasted line breaks") << "" << true << "one\r\ntwo\nthree\r" << "onetwothree";
    QTest::newRow("pasted nothing but separators") << "" << true << ";#" << "";
    QTest::newRow("pasted others") << "" << true << "12 3/8" << "12 3/8";
    // A text the program wrote keeps its characters where the user did not type.
    QTest::newRow("typed after a written ;") << "A;B" << false << "C;" << "A;BC";
    QTest::newRow("pasted after a written #") << "A#B" << true << "#C" << "A#BC";
    // clang-format on
}

void StringGridTest::editorRefusesSeparators() {
    QFETCH(QString, before);
    QFETCH(bool, pasted);
    QFETCH(QString, input);
    QFETCH(QString, after);
    Harness h(10);
    // Written through the store, as the program would, so a separator in it is kept. An empty text
    // also takes away the harness's "c0r2".
    h.store.SetCell(0, 2, before.toStdString());
    QVERIFY(h.Show());
    Run(h, {Press(0, 2)});
    QLineEdit* editor = h.grid->Editor();
    QCOMPARE(editor->text(), before);
    // Caret at the end, so the input adds to the text.
    QTest::keyClick(editor, Qt::Key_Return);
    if (pasted) {
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(editor, input);
    }
    QCOMPARE(editor->text(), after);
    QCOMPARE(Text(h.store, 0, 2), after);
    // With characters taken out, the caret still has to end behind the last one kept: "A;B;C"
    // would otherwise leave it too far along or too early.
    QCOMPARE(editor->cursorPosition(), after.size());
}

// Enter switches between the whole text selected and the caret at its end, and neither Enter nor
// Esc leaves the cell. Other tests use this to get a caret at the end without changing the text.
void StringGridTest::enterTogglesSelection() {
    Harness h(10);
    QVERIFY(h.Show());
    Run(h, {Press(1, 4)});
    QLineEdit* editor = h.grid->Editor();
    QVERIFY(EditorShowsWholeText(editor));
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!editor->hasSelectedText());
    // The length of "c1r4", so the caret is at its end.
    QCOMPARE(editor->cursorPosition(), 4);
    QTest::keyClick(editor, Qt::Key_Left);
    // Enter on the number pad is a different key code from Return and has to do the same. The
    // caret is inside the text here, after the Left.
    QTest::keyClick(editor, Qt::Key_Enter);
    QVERIFY(EditorShowsWholeText(editor));
    // Esc takes back nothing and closes nothing; the text stays selected.
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(EditorShowsWholeText(editor));
    QCOMPARE(editor->text(), QString("c1r4"));
    QCOMPARE(h.grid->Col(), 1);
    QCOMPARE(h.grid->Row(), 4);
    QCOMPARE(h.Focused(), editor);
    QCOMPARE(h.clicks, 1);
}

// Each case gives the bytes in the store, what is typed, what the editor shows on arrival and the
// bytes afterwards. An empty typed text stands for a visit without an edit, after which the bytes
// must be the same ones as before.
void StringGridTest::textsKeepTheirEncoding_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("after");

    // clang-format off
    QTest::newRow("UTF-8 shown decoded") << QByteArray("M\xc3\xbcller") << "" << QString::fromUtf8("M\xc3\xbcller")
                                         << QByteArray("M\xc3\xbcller");
    // The bytes FF FE are not valid UTF-8. The literal is split before the A because a hex escape
    // takes in every hex digit that follows, and \xfeA would be one number.
    QTest::newRow("other bytes shown as Windows-1252, left alone")
        << QByteArray("\xff\xfe" "A") << "" << QString::fromUtf8("\xc3\xbf\xc3\xbe" "A") << QByteArray("\xff\xfe" "A");
    // The cell was single-byte and é has a byte in Windows-1252, so the new text is stored as B
    // and E9 and not as UTF-8.
    QTest::newRow("Windows-1252 text replaced by an edit")
        << QByteArray("\xff\xfe" "A") << QString::fromUtf8("B\xc3\xa9") << QString::fromUtf8("\xc3\xbf\xc3\xbe" "A")
        << QByteArray("B\xe9");
    // "x" alone counts as UTF-8, so the typed text goes in as UTF-8, though both of its characters
    // have a byte in Windows-1252.
    QTest::newRow("typed text written as UTF-8") << QByteArray("x") << QString::fromUtf8("\xc3\xa9\xe2\x82\xac")
                                                 << "x" << QByteArray("\xc3\xa9\xe2\x82\xac");
    // clang-format on
}

void StringGridTest::textsKeepTheirEncoding() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QByteArray, after);
    Harness h(10);
    h.store.SetCell(2, 2, std::string_view(stored.constData(), static_cast<std::size_t>(stored.size())));
    QVERIFY(h.Show());
    Run(h, {Press(2, 2)});
    QCOMPARE(h.grid->Editor()->text(), shown);
    TypeText(h.grid->Editor(), typed);
    // Leaves the cell, comes back and leaves again, so that opening and closing the editor would
    // show if either rewrote the bytes.
    Run(h, {Key(Qt::Key_Down), Key(Qt::Key_Up), Key(Qt::Key_Down)});
    // Compares raw bytes, since Text would read them as UTF-8 and hide a change of encoding.
    const std::string_view text = h.store.Cell(2, 2);
    QCOMPARE(QByteArray(text.data(), static_cast<qsizetype>(text.size())), after);
}

// A write by the program to the current cell shows in the editor at once, with the whole text
// selected, and opens the editor if it was closed. It moves neither the focus nor the current cell
// and raises no click.
void StringGridTest::codeWriteRefreshesEditor() {
    Harness h(10);
    QVERIFY(h.Show());
    // Fetched before the editor opens: the widget exists while closed, and the same one is used
    // below for several cells.
    QLineEdit* editor = h.grid->Editor();

    // The focus stays on the other control while the editor opens.
    h.store.SetCell(0, 1, "12,5");
    QVERIFY(h.grid->IsEditorOpen());
    QCOMPARE(editor->text(), QString("12,5"));
    QVERIFY(EditorShowsWholeText(editor));
    QCOMPARE(h.Focused(), h.before);
    QCOMPARE(editor->geometry(), h.grid->CellRect(0, 1));

    // Other cells leave it alone.
    h.store.SetCell(0, 2, "other");
    h.store.SetCell(1, 1, "other");
    QCOMPARE(editor->text(), QString("12,5"));

    // While the user works in the cell.
    Run(h, {Press(3, 5), Type("7")});
    QCOMPARE(editor->text(), QString("7"));
    // The program's text replaces what the user was typing in that cell, and the focus stays in
    // the editor.
    h.store.SetCell(3, 5, "133,74");
    QCOMPARE(editor->text(), QString("133,74"));
    QVERIFY(EditorShowsWholeText(editor));
    QCOMPARE(h.Focused(), editor);

    // A whole row written at once counts as writing the cell.
    GridStore::RowTexts texts{};
    texts[3] = "-13,73";
    // Bit 3 of the mask goes with texts[3]. Row 5 and column 3 are the current cell.
    h.store.SetCells(5, texts, 1u << 3);
    QCOMPARE(editor->text(), QString("-13,73"));
    QVERIFY(EditorShowsWholeText(editor));
    // Only the press on (3, 5) clicked.
    QCOMPARE(h.clicks, 1);
}

// The same write opens the editor in codeWriteRefreshesEditor, where the window is up. Filling the
// store before the window shows must not do so, nor may showing the window afterwards: the focus
// then starts on the first button.
void StringGridTest::codeWriteBeforeShowOpensNothing() {
    Harness h(10);
    h.store.SetCell(0, 1, "loaded");
    QVERIFY(!h.grid->IsEditorOpen());
    QVERIFY(h.Show());
    QVERIFY(!h.grid->IsEditorOpen());
    QCOMPARE(h.Focused(), h.before);
}

// The counts include the header, so a count of 5 leaves rows 1 to 4. A current row that no longer
// exists becomes the last one left.
void StringGridTest::rowCountDropsBelowCurrentCell_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("row");

    QTest::newRow("below it") << 8 << QList<int>{5} << 4;
    // A count of 8 ends at row 7, so row 8 is just gone, while a count of 9 in the next case still
    // holds it.
    QTest::newRow("to it") << 8 << QList<int>{8} << 7;
    QTest::newRow("just past it") << 8 << QList<int>{9} << 8;
    QTest::newRow("up and down again") << 4 << QList<int>{1000000, 10} << 4;
    // A count of 1 leaves no position row. The current row then rests at 1, which is where it is
    // when the rows come back; the old row 4 isn't remembered.
    QTest::newRow("to the header alone and back") << 4 << QList<int>{1, 10} << 1;
}

void StringGridTest::rowCountDropsBelowCurrentCell() {
    QFETCH(int, current);
    QFETCH(QList<int>, counts);
    QFETCH(int, row);
    Harness h(10);
    QVERIFY(h.Show());
    Run(h, {Press(3, current)});
    h.clicks = 0;
    // Set one after another, so the grid has to cope with each count on the way, including one
    // that leaves no row to edit.
    for (int count : counts) h.store.SetRowCount(count);
    QCOMPARE(h.clicks, 0);
    QCOMPARE(h.grid->Col(), 3);
    QCOMPARE(h.grid->Row(), row);
    QVERIFY(h.grid->IsEditorOpen());
    QCOMPARE(h.grid->Editor()->text(), Text(h.store, 3, row));
    QCOMPARE(h.grid->Editor()->geometry(), h.grid->CellRect(3, row));
    // The focus has to be in the editor at the end even if there was no cell for it in between.
    QCOMPARE(h.Focused(), h.grid->Editor());
}

// A cell without width has no room for an editor. The grid then closes it and takes the focus
// itself, so that the keys go on working and don't pass to another control.
void StringGridTest::zeroWidthColumnClosesEditor() {
    Harness h(10);
    QVERIFY(h.Show());
    Run(h, {Press(2, 3)});
    h.grid->SetColWidth(2, 0);
    QVERIFY(!h.grid->IsEditorOpen());
    QCOMPARE(h.Focused(), h.grid);

    // The keys still work the grid, and the editor comes back on a cell with room.
    h.clicks = 0;
    Run(h, {Key(Qt::Key_Right)});
    QCOMPARE(h.clicks, 1);
    QCOMPARE(h.grid->Col(), 3);
    QVERIFY(h.grid->IsEditorOpen());
    QCOMPARE(h.Focused(), h.grid->Editor());

    // Applies to all columns, so no cell has any room left.
    h.grid->SetDefaultColWidth(0);
    QVERIFY(!h.grid->IsEditorOpen());
    QCOMPARE(h.Focused(), h.grid);
    h.grid->SetDefaultColWidth(50);
    // The editor comes back by itself, on the same cell and with the focus, as soon as the column
    // has a width again.
    QVERIFY(h.grid->IsEditorOpen());
    QCOMPARE(h.Focused(), h.grid->Editor());
    QCOMPARE(h.grid->Editor()->text(), QString("c3r3"));

    h.grid->SetDefaultColWidth(0);
    // Tab has to leave from the grid itself as well, not only from the editor.
    QTest::keyClick(h.grid, Qt::Key_Tab);
    QCOMPARE(h.Focused(), h.after);
}

void StringGridTest::draggingHeaderMovesColumn_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("order");  // the column each index holds afterwards

    // Column 2 is taken out and put back at index 4, so columns 3 and 4 each move one to the left.
    // It is not an exchange of two columns.
    QTest::newRow("Buy onto Sell") << 2 << 4 << QList<int>{0, 1, 3, 4, 2, 5, 6, 7};
    QTest::newRow("last onto first") << 7 << 0 << QList<int>{7, 0, 1, 2, 3, 4, 5, 6};
    QTest::newRow("onto its neighbour") << 3 << 4 << QList<int>{0, 1, 2, 4, 3, 5, 6, 7};
    QTest::newRow("onto itself") << 5 << 5 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
}

// Moves a column with its header, its texts in all rows, its width and the current cell, and
// checks that nothing else changes place.
void StringGridTest::draggingHeaderMovesColumn() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, order);
    Harness h(10);
    // Row 15 lies below the count of 10 and doesn't show. Its texts have to move along as well, or
    // they would sit under the wrong headers once the rows are shown.
    for (int c = 0; c < GridStore::ColCount; ++c) h.store.SetCell(c, 15, CellText(c, 15));
    // Gives the dragged column a width of its own, so the check below can tell that the width went
    // along with it.
    h.grid->SetColWidth(from, 70);
    QVERIFY(h.Show());
    Run(h, {Press(from, 3)});
    h.clicks = 0;

    // Both points are taken before the press, while the columns are still in their old places.
    const QPoint start = h.grid->CellRect(from, 0).center();
    const QPoint drop = h.grid->CellRect(to, 0).center();
    QTest::mousePress(h.grid, Qt::LeftButton, {}, start);
    // A move on the way gives the drag a pointer movement before the drop, as from a user's hand.
    QTest::mouseMove(h.grid, (start + drop) / 2);
    QTest::mouseMove(h.grid, drop);
    QTest::mouseRelease(h.grid, Qt::LeftButton, {}, drop);

    QCOMPARE(h.clicks, 0);
    for (int c = 0; c < GridStore::ColCount; ++c) {
        // order[c] is the index the column had at the start, so the expected texts are looked up
        // by it.
        QCOMPARE(Text(h.store, c, 0), QString(Headers[order[c]]));
        for (int row : {1, 3, 9, 15}) QCOMPARE(Text(h.store, c, row), QString::fromStdString(CellText(order[c], row)));
        QCOMPARE(h.grid->ColWidth(c), order[c] == from ? 70 : 64);
    }
    // The current cell went with its text.
    QCOMPARE(h.grid->Col(), to);
    QCOMPARE(h.grid->Row(), 3);
    QCOMPARE(h.grid->Editor()->text(), QString::fromStdString(CellText(from, 3)));
    QCOMPARE(h.grid->Editor()->geometry(), h.grid->CellRect(to, 3));
}

// The width follows the distance the pointer goes, not the place of the grab: grabbed 4 right of
// the edge and pulled 20 to the left, 64 becomes 44.
void StringGridTest::draggingEdgeResizesColumn_data() {
    QTest::addColumn<int>("grab");  // pixels right of column 1's edge
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("header");  // the header at index 1 afterwards

    QTest::newRow("at the edge, wider") << 0 << 30 << 94 << " Shares";
    QTest::newRow("3 left of it, wider") << -3 << 30 << 94 << " Shares";
    QTest::newRow("4 right of it, narrower") << 4 << -20 << 44 << " Shares";
    QTest::newRow("down to 2 pixels") << 0 << -62 << 2 << " Shares";
    // 64 - 63 = 1 is below the smallest width of 2, so the column keeps 64 and isn't set to 2.
    QTest::newRow("down to 1 pixel stays") << 0 << -63 << 64 << " Shares";
    QTest::newRow("past the left edge stays") << 0 << -100 << 64 << " Shares";
    // Outside the reach of the edge the same gesture moves a column. From x 127 the pointer goes
    // to 157, over column 2, so the two change places and " Buy " is at index 1.
    QTest::newRow("4 left of it moves the column") << -4 << 30 << 64 << " Buy ";
    // The press at x 136 takes column 2, and x 106 is over column 1, so " Buy " arrives at index 1
    // from the other side.
    QTest::newRow("5 right of it moves the next one") << 5 << -30 << 64 << " Buy ";
}

void StringGridTest::draggingEdgeResizesColumn() {
    QFETCH(int, grab);
    QFETCH(int, distance);
    QFETCH(int, width);
    Harness h(10);
    QVERIFY(h.Show());
    const QRect header = h.grid->CellRect(1, 0);
    // A cell's rectangle leaves its line out, so the line, which is the edge to grab, is one pixel
    // further right.
    const int edge = header.right() + 1;
    const QPoint start(edge + grab, header.center().y());
    QTest::mousePress(h.grid, Qt::LeftButton, {}, start);
    // The 3 pixels downwards must not matter, since only x counts in a header drag.
    QTest::mouseMove(h.grid, start + QPoint(distance / 2, 3));
    QTest::mouseMove(h.grid, start + QPoint(distance, 3));
    QTest::mouseRelease(h.grid, Qt::LeftButton, {}, start + QPoint(distance, 3));
    QCOMPARE(h.grid->ColWidth(1), width);
    QTEST(Text(h.store, 1, 0), "header");
    // Sizing one column leaves the others alone. In the cases that move a column all widths are
    // 64, so this holds there too.
    for (int c : {0, 2, 3, 7}) QCOMPARE(h.grid->ColWidth(c), 64);
    QCOMPARE(h.clicks, 0);
}

// The cursor promises what a press would do, so its range has to be the one for sizing, 3 pixels
// left to 4 right of the edge. In the rows below the header there is no sizing and the cursor
// stays as it is.
void StringGridTest::sizingCursorOverEdge_data() {
    QTest::addColumn<int>("offset");  // pixels right of column 3's edge
    QTest::addColumn<bool>("inHeader");
    QTest::addColumn<bool>("sizing");

    QTest::newRow("4 left") << -4 << true << false;
    QTest::newRow("3 left") << -3 << true << true;
    QTest::newRow("on the edge") << 0 << true << true;
    QTest::newRow("4 right") << 4 << true << true;
    QTest::newRow("5 right") << 5 << true << false;
    QTest::newRow("on the edge in a row") << 0 << false << false;
}

void StringGridTest::sizingCursorOverEdge() {
    QFETCH(int, offset);
    QFETCH(bool, inHeader);
    Harness h(10);
    QVERIFY(h.Show());
    const QRect cell = h.grid->CellRect(3, inHeader ? 0 : 2);
    // Starts from a cell in the middle of the grid, so that the next move really goes to the
    // tested point from elsewhere.
    QTest::mouseMove(h.grid, QPoint(h.grid->CellRect(5, 4).center()));
    QTest::mouseMove(h.grid, QPoint(cell.right() + 1 + offset, cell.center().y()));
    QTEST(h.grid->cursor().shape() == Qt::SplitHCursor, "sizing");
}

// The grid paints the text of a cell itself, while the editor is a widget with margins of its own.
// If the two placed the text differently, it would jump each time the editor opened. The same text
// is grabbed once from a painted cell and once from the editor, and the images have to match pixel
// for pixel.
void StringGridTest::textSitsWhereTheEditorShowsIt() {
    Harness h(10);
    // Selected text looks like any other, so only the place of the text can differ.
    QPalette palette = h.grid->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, Qt::white);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    h.grid->setPalette(palette);
    h.store.SetCell(4, 1, "Wg,|");
    // Cell (0, 1) is the current one, where the editor will open, and (4, 1) is painted by the
    // grid. Both columns have the same width, so the images can be compared.
    h.store.SetCell(0, 1, "Wg,|");
    QVERIFY(h.Show());
    const QRect cell = h.grid->CellRect(0, 1);
    const QImage drawn = h.grid->grab(h.grid->CellRect(4, 1)).toImage();
    // Writing the current cell opens the editor there without the focus, so no caret shows.
    h.store.SetCell(0, 1, "Wg,|");
    QVERIFY(h.grid->IsEditorOpen());
    QCOMPARE(h.grid->Editor()->geometry(), cell);
    // grab draws child widgets too, so this picture shows the editor and not the cell beneath it.
    const QImage edited = h.grid->grab(cell).toImage();
    QCOMPARE(edited.size(), drawn.size());
    QCOMPARE(edited, drawn);
}

void StringGridTest::paintsHeaderAndCells() {
    Harness h(10);
    // Far too long for 64 pixels and in the last column, where the empty room to the right would
    // show any overflow.
    h.store.SetCell(7, 2, std::string(500, 'W'));
    QVERIFY(h.Show());
    // Points are used directly as pixels of the image, which holds as long as the screen has a
    // device pixel ratio of 1.
    const QImage image = h.grid->grab().toImage();
    const QPalette& palette = h.grid->palette();
    const auto colourAt = [&](QPoint p) { return image.pixelColor(p); };

    const QRect header = h.grid->CellRect(3, 0);
    // Taken near the bottom right corner, away from the text, so that the plain background is what
    // gets compared.
    QCOMPARE(colourAt(QPoint(header.right() - 3, header.bottom() - 3)), palette.color(QPalette::Button));
    const QRect cell = h.grid->CellRect(3, 4);
    QCOMPARE(colourAt(QPoint(cell.right() - 2, cell.bottom() - 2)), palette.color(QPalette::Base));
    // Grid lines after each cell.
    QVERIFY(colourAt(QPoint(cell.right() + 1, cell.center().y())) != palette.color(QPalette::Base));
    QVERIFY(colourAt(QPoint(cell.center().x(), cell.bottom() + 1)) != palette.color(QPalette::Base));
    // A long text stops at its cell's edge, before the grid line and the
    // empty room right of the last column.
    const QRect last = h.grid->CellRect(7, 2);
    // First makes sure that the text reaches the last ten pixels of the cell. Without ink there,
    // the checks for overflow would pass on a text that was never drawn.
    bool inked = false;
    for (int x = last.right() - 10; x <= last.right(); ++x)
        inked = inked || colourAt(QPoint(x, last.center().y())) != palette.color(QPalette::Base);
    QVERIFY(inked);
    // The middle of the line, where overflowing text would be, has to look the same as its bottom
    // end.
    QCOMPARE(colourAt(QPoint(last.right() + 1, last.center().y())), colourAt(QPoint(last.right() + 1, last.bottom())));
    // contentsRect leaves out the frame, so only the empty room between the last line and the
    // frame is looked at.
    for (int x = last.right() + 2; x < h.grid->contentsRect().right(); ++x)
        for (int y = last.top(); y <= last.bottom(); ++y)
            QCOMPARE(colourAt(QPoint(x, y)), palette.color(QPalette::Base));
}

// Column 0 of rows 1 to RowCount - 1 and the two rows beyond.
QStringList FirstColumn(const GridStore& store) {
    QStringList texts;
    // Reads past the count on purpose: the store answers for rows beyond it, and a row that was
    // shifted wrongly would show up there.
    for (int row = 1; row < store.RowCount() + 2; ++row) texts << Text(store, 0, row);
    return texts;
}

// The menu is a popup, so the application knows it; the result is null when none is open.
QWidget* OpenMenu() { return QApplication::activePopupWidget(); }

void CloseMenu() {
    if (QWidget* menu = OpenMenu()) menu->close();
}

// The expected texts are column 0 of the rows left plus two beyond, so their number also checks
// the row count: 5 rows with one inserted are 6, which gives rows 1 to 5 and two more, 7 texts.
void StringGridTest::rowCommands_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("row");  // of the current cell afterwards, in column 2
    QTest::addColumn<QStringList>("texts");

    const Steps fromRow2{Press(2, 2)};
    // Takes its steps by value, so fromRow2 is not changed and can start each case.
    const auto with = [](Steps steps, const Step& step) {
        steps.push_back(step);
        return steps;
    };
    const QStringList inserted{"c0r1", "", "c0r2", "c0r3", "c0r4", "", ""};
    QTest::newRow("Ctrl+Plus") << 5 << with(fromRow2, Key(Qt::Key_Plus, Qt::ControlModifier)) << 2 << inserted;
    // Shift+= and the plus of other layouts reach the grid as the X server
    // maps them; keyboard_test.py presses those.
    QTest::newRow("keypad Ctrl+Plus") << 5
                                      << with(fromRow2, Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier))
                                      << 2 << inserted;
    const QStringList deleted{"c0r1", "c0r3", "c0r4", "", ""};
    QTest::newRow("Ctrl+Minus") << 5 << with(fromRow2, Key(Qt::Key_Minus, Qt::ControlModifier)) << 2 << deleted;
    QTest::newRow("keypad Ctrl+Minus") << 5
                                       << with(fromRow2, Key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier))
                                       << 2 << deleted;
    QTest::newRow("insert above row 1") << 3 << Steps{Press(2, 1), Key(Qt::Key_Plus, Qt::ControlModifier)} << 1
                                        << QStringList{"", "c0r1", "c0r2", "", ""};
    QTest::newRow("insert above the last row") << 3 << Steps{Press(2, 2), Key(Qt::Key_Plus, Qt::ControlModifier)} << 2
                                               << QStringList{"c0r1", "", "c0r2", "", ""};
    // Row 4 is gone and no row follows it, so the current cell goes up to row 3.
    QTest::newRow("delete the last row") << 5 << Steps{Press(2, 4), Key(Qt::Key_Minus, Qt::ControlModifier)} << 3
                                         << QStringList{"c0r1", "c0r2", "c0r3", "", ""};
    // The last position row is emptied and not removed. The three texts show that the count is
    // still 2.
    QTest::newRow("delete the only row empties it")
        << 2 << Steps{Press(2, 1), Key(Qt::Key_Minus, Qt::ControlModifier)} << 1 << QStringList{"", "", ""};
    QTest::newRow("delete twice") << 5
                                  << Steps{Press(2, 2), Key(Qt::Key_Minus, Qt::ControlModifier),
                                           Key(Qt::Key_Minus, Qt::ControlModifier)}
                                  << 2 << QStringList{"c0r1", "c0r4", "", ""};
    // The new row is inserted above the current one and becomes current itself, so deleting right
    // after it takes out the empty row and restores the start.
    QTest::newRow("insert then delete") << 5
                                        << Steps{Press(2, 3), Key(Qt::Key_Plus, Qt::ControlModifier),
                                                 Key(Qt::Key_Minus, Qt::ControlModifier)}
                                        << 3 << QStringList{"c0r1", "c0r2", "c0r3", "c0r4", "", ""};
    // The range covers rows 2 and 3, but the command works on the current cell's row alone, which
    // is 3 after Shift+Down. Row 2 stays.
    QTest::newRow("after the range drawn with Shift")
        << 5 << Steps{Press(2, 2), Key(Qt::Key_Down, Qt::ShiftModifier), Key(Qt::Key_Minus, Qt::ControlModifier)} << 3
        << QStringList{"c0r1", "c0r2", "c0r4", "", ""};
}

// Runs a row command from the keyboard and checks the store, the current cell and the editor
// together, since all three have to agree after rows have shifted.
void StringGridTest::rowCommands() {
    QFETCH(int, rows);
    QFETCH(Steps, steps);
    QFETCH(int, row);
    QFETCH(QStringList, texts);
    Harness h(rows);
    QVERIFY(h.Show());
    Run(h, steps);
    // The press and the Shift+Down are the only clicks: the commands raise none.
    const bool shifted = std::any_of(steps.begin(), steps.end(),
                                     [](const Step& s) { return s.kind == Step::Key && s.key == Qt::Key_Down; });
    QCOMPARE(h.clicks, shifted ? 2 : 1);
    QCOMPARE(FirstColumn(h.store), texts);
    QCOMPARE(h.grid->Col(), 2);
    QCOMPARE(h.grid->Row(), row);
    QCOMPARE(h.Focused(), h.grid->Editor());
    QCOMPARE(h.grid->Editor()->text(), Text(h.store, 2, row));
    // The current row number can stay the same while another row moves into it, so the editor has
    // to load the new text and select it.
    QVERIFY(EditorShowsWholeText(h.grid->Editor()));
    QCOMPARE(h.grid->Editor()->geometry(), h.grid->CellRect(2, row));
    // The range is the current cell again.
    QCOMPARE(h.grid->SelectedRangeText(), QString());
}

void StringGridTest::rowCommandsCarryHiddenRows() {
    // Rows 5 and 6 are hidden below a count of 4; they must stay below the
    // rows they were below.
    Harness h(4);
    h.store.SetCell(0, 5, "hidden 5");
    h.store.SetCell(0, 6, "hidden 6");
    QVERIFY(h.Show());
    // Row 2 goes, row 3 moves up to 2, and the hidden texts move up by one as well, to rows 4 and
    // 5.
    Run(h, {Press(0, 2), Key(Qt::Key_Minus, Qt::ControlModifier)});
    QCOMPARE(h.store.RowCount(), 3);
    QCOMPARE(Text(h.store, 0, 4), QString("hidden 5"));
    // Two rows inserted above row 2 move the hidden texts down by two, to 6 and 7.
    Run(h, {Key(Qt::Key_Plus, Qt::ControlModifier), Key(Qt::Key_Plus, Qt::ControlModifier)});
    QCOMPARE(h.store.RowCount(), 5);
    QCOMPARE(Text(h.store, 0, 6), QString("hidden 5"));
    QCOMPARE(Text(h.store, 0, 7), QString("hidden 6"));
    // Raising the count brings the hidden rows into view without changing them.
    h.store.SetRowCount(8);
    QCOMPARE(FirstColumn(h.store), (QStringList{"c0r1", "", "", "c0r3", "", "hidden 5", "hidden 6", "", ""}));
}

// The menu opens for a position row, by mouse or by keyboard, but not on the header or in the
// empty room, where there is no row to act on.
void StringGridTest::contextMenu_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("opens");

    QTest::newRow("right press on another row") << "right" << true;
    QTest::newRow("right press in the editor") << "right editor" << true;
    QTest::newRow("right press on the header") << "right header" << false;
    QTest::newRow("right press below the rows") << "right below" << false;
    QTest::newRow("Shift+F10") << "Shift+F10" << true;
    QTest::newRow("Menu key") << "menu" << true;
}

void StringGridTest::contextMenu() {
    QFETCH(QString, how);
    QFETCH(bool, opens);
    // Rows 1 to 5 leave empty room below them for the "right below" case.
    Harness h(6);
    QVERIFY(h.Show());
    // Makes row 2 current, so that the right press on row 4 can show which of the two rows the
    // menu's commands act on.
    Run(h, {Press(2, 2)});
    h.clicks = 0;
    QLineEdit* editor = h.grid->Editor();
    if (how == "right") {
        QTest::mouseClick(h.grid, Qt::RightButton, {}, h.grid->CellRect(4, 4).center());
    } else if (how == "right editor") {
        // The editor covers the current cell, so a press there goes to it and not to the grid, and
        // must bring up the same commands.
        QTest::mouseClick(editor, Qt::RightButton, {}, editor->rect().center());
    } else if (how == "right header") {
        QTest::mouseClick(h.grid, Qt::RightButton, {}, h.grid->CellRect(4, 0).center());
    } else if (how == "right below") {
        const QRect last = h.grid->CellRect(0, 5);
        QTest::mouseClick(h.grid, Qt::RightButton, {}, QPoint(last.center().x(), last.bottom() + 20));
    } else if (how == "Shift+F10") {
        QTest::keyClick(editor, Qt::Key_F10, Qt::ShiftModifier);
    } else {
        // The menu key reaches a widget as the window system's context menu
        // event for the keyboard, sent to the focused widget.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), editor->mapToGlobal(QPoint()));
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::sendEvent(editor, &event);
    }
    // The right button neither moves the current cell nor raises a click.
    QCOMPARE(h.clicks, 0);
    QCOMPARE(h.grid->Row(), 2);
    QCOMPARE(h.grid->Col(), 2);
    auto* menu = qobject_cast<QMenu*>(OpenMenu());
    QCOMPARE(menu != nullptr, opens);
    if (!menu) return;
    // The key for the command must not be sent before the menu is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // Both commands, their keys shown beside them.
    const QList<QAction*> actions = menu->actions();
    QVERIFY(actions.size() >= 2);
    QCOMPARE(actions[0]->text(), QString("&Insert row"));
    QCOMPARE(actions[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Plus));
    QCOMPARE(actions[1]->text(), QString("&Delete row"));
    QCOMPARE(actions[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    // From the editor, its own commands follow.
    const bool fromEditor = how != "right";
    QCOMPARE(actions.size() > 2, fromEditor);
    // Chosen by its underlined letter: row 2, the current one, goes.
    QTest::keyClick(menu, Qt::Key_D);
    // The menu may close only after some more events, so this waits instead of looking once.
    QTRY_VERIFY(!OpenMenu());
    QCOMPARE(h.store.RowCount(), 5);
    // Row 2 went and not row 4, where the pointer was: the text of row 3 has moved up into its
    // place.
    QCOMPARE(Text(h.store, 0, 2), QString("c0r3"));
    QCOMPARE(h.clicks, 0);
    CloseMenu();
}

// A single cell is copied as its bare text. A larger range is copied with a tab between cells and
// a line break after each row, the last one included.
void StringGridTest::copyRange_data() {
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("copied");

    QTest::newRow("one cell") << Steps{Press(1, 2)} << "c1r2";
    QTest::newRow("Shift+Right") << Steps{Press(1, 2), Key(Qt::Key_Right, Qt::ShiftModifier)} << "c1r2\tc2r2\n";
    QTest::newRow("Shift+Down, Shift+Right")
        << Steps{Press(2, 1), Key(Qt::Key_Down, Qt::ShiftModifier), Key(Qt::Key_Right, Qt::ShiftModifier)}
        << "c2r1\tc3r1\nc2r2\tc3r2\n";
    // The order of the text doesn't depend on how the range was drawn: it starts at the top left
    // corner, (2, 2), though the drawing started at (3, 3).
    QTest::newRow("drawn up and left") << Steps{Press(3, 3), Key(Qt::Key_Up, Qt::ShiftModifier),
                                                Key(Qt::Key_Left, Qt::ShiftModifier)}
                                       << "c2r2\tc3r2\nc2r3\tc3r3\n";
    QTest::newRow("one column") << Steps{Press(0, 1), Key(Qt::Key_Down, Qt::ShiftModifier)} << "c0r1\nc0r2\n";
    // Shrunk back to its first cell, the range counts as a single cell again and loses its line
    // break.
    QTest::newRow("back to one cell") << Steps{Press(1, 2), Key(Qt::Key_Right, Qt::ShiftModifier),
                                               Key(Qt::Key_Left, Qt::ShiftModifier)}
                                      << "c1r2";
    // An arrow without Shift drops the range and goes on from the current cell, (2, 2), to (2, 3).
    QTest::newRow("moved without Shift") << Steps{Press(1, 2), Key(Qt::Key_Right, Qt::ShiftModifier), Key(Qt::Key_Down)}
                                         << "c2r3";
    // Written out in braces because Press has no parameter for modifiers. The range runs from the
    // cell of the first press to that of the second.
    QTest::newRow("Shift+press") << Steps{Press(1, 1), {Step::Press, 2, 3, 0, Qt::ShiftModifier}}
                                 << "c1r1\tc2r1\nc1r2\tc2r2\nc1r3\tc2r3\n";
    // The single-byte cell arrives on the clipboard as proper characters, and the empty cell still
    // gets its tab.
    QTest::newRow("single-byte text and an empty cell")
        << Steps{Press(0, 6), Key(Qt::Key_Right, Qt::ShiftModifier)} << QString::fromUtf8("Soci\u00e9t\u00e9\t\n");
}

void StringGridTest::copyRange() {
    QFETCH(Steps, steps);
    // Rows 6 and 7 are left empty for the last case, which then fills only (0, 6).
    Harness h(8, 6);
    h.store.SetCell(0, 6, "Soci\xE9t\xE9");
    QVERIFY(h.Show());
    for (const Step& step : steps) {
        // Run ignores the modifiers of a press, so a press with any is sent from here.
        if (step.kind == Step::Press && step.modifiers) {
            QTest::mouseClick(h.grid, Qt::LeftButton, step.modifiers, h.grid->CellRect(step.col, step.row).center());
        } else {
            Run(h, {step});
        }
    }
    // A known text, so that a copy that did nothing shows as "before" and not as an earlier case's
    // result.
    QApplication::clipboard()->setText("before");
    QTest::keyClick(h.Focused(), Qt::Key_C, Qt::ControlModifier);
    QTEST(QApplication::clipboard()->text(), "copied");
    // Nothing in the cells changed.
    QCOMPARE(Text(h.store, 1, 2), QString("c1r2"));
}

// Follows a mark through everything that can move or end it. It belongs to the cell's content and
// not to a place on screen: rows put in above push it down, a moved column carries it along, and a
// row taken out above pulls it up. It ends when the user edits its cell or its row is deleted.
void StringGridTest::failedCellMark() {
    Harness h(8);
    QVERIFY(h.Show());
    Run(h, {Press(1, 1)});
    h.grid->MarkFailedCell(2, 4);
    // A row put in above takes the mark down with its row, a column move along.
    Run(h, {Press(1, 2), Key(Qt::Key_Plus, Qt::ControlModifier)});
    QCOMPARE(h.grid->FailedRow(), 5);
    // The column moves from 2 to 0 through the store itself, with no drag in the header, so the
    // mark has to follow the store.
    h.store.MoveColumn(2, 0);
    QCOMPARE(h.grid->FailedCol(), 0);
    // Going to the cell leaves the mark and keeps the frame in sight.
    Run(h, {Press(0, 5)});
    QCOMPARE(h.grid->FailedCol(), 0);
    QCOMPARE(h.grid->Editor()->geometry(), h.grid->CellRect(0, 5).adjusted(2, 2, -2, -2));
    // Editing another cell leaves it; editing it clears it.
    Run(h, {Key(Qt::Key_Down), Type("1"), Key(Qt::Key_Up)});
    // The 1 was typed into row 6, one below the marked cell.
    QCOMPARE(h.grid->FailedRow(), 5);
    Run(h, {Type("1")});
    QCOMPARE(h.grid->FailedRow(), -1);
    QCOMPARE(h.grid->FailedCol(), -1);
    QCOMPARE(h.grid->Editor()->geometry(), h.grid->CellRect(0, 5));
    // A row taken out takes its mark with it.
    h.grid->MarkFailedCell(3, 5);
    Run(h, {Key(Qt::Key_Minus, Qt::ControlModifier)});
    QCOMPARE(h.grid->FailedRow(), -1);
    h.grid->MarkFailedCell(3, 6);
    // The current row is 5, so deleting it pulls the mark up from row 6 to 5.
    Run(h, {Key(Qt::Key_Minus, Qt::ControlModifier)});
    QCOMPARE(h.grid->FailedRow(), 5);
    // The presses on (1, 1), (1, 2) and (0, 5) and the keys Down and Up make five. Row commands,
    // marks and the moved column add none.
    QCOMPARE(h.clicks, 5);
}

void StringGridTest::failedCellMarkReadsInEitherPalette_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Measures the colours instead of naming them, so the exact shades may change as long as the mark
// stays readable on a light and on a dark background.
void StringGridTest::failedCellMarkReadsInEitherPalette() {
    QFETCH(bool, dark);
    Harness h(8);
    QPalette palette = h.grid->palette();
    if (dark) {
        palette.setColor(QPalette::Base, QColor(30, 30, 30));
        palette.setColor(QPalette::Text, QColor(230, 230, 230));
        h.grid->setPalette(palette);
    }
    QVERIFY(h.Show());
    // The current cell is elsewhere and the editor is closed, so the mark is looked at as the grid
    // paints it.
    h.grid->MarkFailedCell(3, 4);
    const QImage image = h.grid->grab().toImage();
    const QRect cell = h.grid->CellRect(3, 4);
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const QColor fill = image.pixelColor(cell.left() + 6, cell.bottom() - 4);
    const QColor frame = image.pixelColor(cell.left(), cell.center().y());
    const QColor flag = image.pixelColor(cell.right() - 3, cell.top() + 3);
    // The fill tells the cell from its neighbours and keeps its text readable.
    QVERIFY(fill != base);
    // Lightness runs from 0 to 255, so the text has to be almost half the scale away from the
    // fill, whichever of the two is the darker.
    QVERIFY(std::abs(fill.lightness() - text.lightness()) > 120);
    // The frame and the corner flag stand out from the fill and the window colour.
    QCOMPARE(flag, frame);
    QVERIFY(std::abs(frame.lightness() - fill.lightness()) > 60);
    // Hue is an angle with red at 0, so both ends of the circle count as red.
    QVERIFY(frame.hue() < 20 || frame.hue() > 340);
    // The flag is a shape, not only a colour: the opposite corner has none.
    QCOMPARE(image.pixelColor(cell.left() + 4, cell.bottom() - 3), fill);
    // Neighbours are plain.
    const QRect next = h.grid->CellRect(4, 4);
    QCOMPARE(image.pixelColor(next.right() - 2, next.bottom() - 2), base);
}

// Writes that are the user's take the mark from the cell they write; the
// program's own writes (an evaluation, a load) leave it.
void StringGridTest::userEditsTakeTheFailureMark_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("the program writes it") << "program" << false;
    // The store is written the same way as in the first case. Only the UserEdit around the write
    // makes it the user's.
    QTest::newRow("a user's edit writes it, as an undo does") << "user edit" << true;
    QTest::newRow("a user's edit writes another cell") << "user edit, other cell" << false;
    // In a batch, the write is made inside one scope and ends with it. It still has to count as
    // the user's.
    QTest::newRow("a user's edit around a batch") << "user edit, batch" << true;
    QTest::newRow("a screen reader writes it from another cell") << "screen reader" << true;
    QTest::newRow("a screen reader writes another cell") << "screen reader, other cell" << false;
}

// The current cell stays at (1, 1) for all cases, so it is the write itself that takes the mark
// away and not a visit to the marked cell.
void StringGridTest::userEditsTakeTheFailureMark() {
    QFETCH(QString, how);
    Harness h(8);
    QVERIFY(h.Show());
    Run(h, {Press(1, 1)});
    h.grid->MarkFailedCell(2, 4);
    const int row = how.endsWith("other cell") ? 5 : 4;
    if (how == "program") {
        h.store.SetCell(2, row, "12");
    } else if (how.startsWith("user edit")) {
        // Lasts to the end of this block, and the writes made while it lives count as the user's.
        const StringGrid::UserEdit edit(*h.grid);
        if (how.endsWith("batch")) {
            // Declared in the inner block, so the batch ends while the UserEdit is still alive.
            GridStore::Batch batch(h.store);
            h.store.SetCell(2, row, "12");
        } else {
            h.store.SetCell(2, row, "12");
        }
    } else {
        h.grid->EditCell(2, row, 0, 0, "1");
    }
    QTEST(h.grid->FailedRow() < 0, "cleared");
    // Row and column are cleared together, so a half-cleared mark is caught too.
    QCOMPARE(h.grid->FailedCol() < 0, h.grid->FailedRow() < 0);
}

void StringGridTest::programMovesTheCurrentCell_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QPoint>("target");
    QTest::addColumn<QPoint>("current");

    QTest::newRow("in view") << 10 << QPoint(5, 7) << QPoint(5, 7);
    QTest::newRow("out of view") << 40 << QPoint(3, 30) << QPoint(3, 30);
    // Both numbers are held to the grid: column 9 becomes 7, and row 20 becomes 9, the last of
    // ten.
    QTest::newRow("beyond the last row and column") << 10 << QPoint(9, 20) << QPoint(7, 9);
    // Column -1 becomes 0, and the header can't be current, so row 0 becomes 1.
    QTest::newRow("the header row") << 10 << QPoint(-1, 0) << QPoint(0, 1);
}

// As a key moves it, but without a click: the view and the editor follow,
// the range is the cell alone.
void StringGridTest::programMovesTheCurrentCell() {
    QFETCH(int, rows);
    QFETCH(QPoint, target);
    QFETCH(QPoint, current);
    Harness h(rows);
    QVERIFY(h.Show());
    // Starts from a range of two cells, so the empty range text at the end shows that the move
    // dropped it.
    Run(h, {Press(1, 2), Key(Qt::Key_Right, Qt::ShiftModifier)});
    h.clicks = 0;
    h.grid->SetCurrentCell(target.x(), target.y());
    QCOMPARE(h.clicks, 0);
    QCOMPARE(QPoint(h.grid->Col(), h.grid->Row()), current);
    QCOMPARE(h.grid->Editor()->geometry(), h.grid->CellRect(current.x(), current.y()));
    // A cell out of view has an empty rectangle, and two empty ones would pass the comparison
    // above. This makes sure that the view really followed.
    QVERIFY(!h.grid->Editor()->geometry().isEmpty());
    QCOMPARE(h.grid->Editor()->text(), Text(h.store, current.x(), current.y()));
    QVERIFY(EditorShowsWholeText(h.grid->Editor()));
    QCOMPARE(h.Focused(), h.grid->Editor());
    QCOMPARE(h.grid->SelectedRangeText(), QString());
}

// Every move of the current cell away from a cell says which it left, once:
// the end of what the user typed there.
void StringGridTest::leavingACellIsTold_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QList<int>>("counts");  // row counts set after the steps
    QTest::addColumn<QStringList>("left");

    // A fresh grid starts on (0, 1), so the press itself already leaves that cell, and Down then
    // leaves (1, 2).
    QTest::newRow("a press, then a key") << 10 << Steps{Press(1, 2), Type("12"), Key(Qt::Key_Down)} << QList<int>{}
                                         << QStringList{"0,1", "1,2"};
    QTest::newRow("typing and pressing the same cell")
        << 10 << Steps{Press(1, 2), Type("12"), Press(1, 2)} << QList<int>{} << QStringList{"0,1"};
    // The press on (0, 1) raises a click, but that cell was current already, so nothing is left.
    // Click and CurrentCellLeft don't always go together.
    QTest::newRow("a key that can't move")
        << 10 << Steps{Press(0, 1), Key(Qt::Key_Up), Key(Qt::Key_Left)} << QList<int>{} << QStringList{};
    QTest::newRow("Shift stretching the range")
        << 10 << Steps{Press(2, 3), Key(Qt::Key_Right, Qt::ShiftModifier)} << QList<int>{} << QStringList{"0,1", "2,3"};
    QTest::newRow("a notch of the wheel")
        << 10 << Steps{Press(2, 3), Wheel(-120)} << QList<int>{} << QStringList{"0,1", "2,3"};
    // A count of 5 takes row 8 away and the current cell moves to row 4, which is told once. Going
    // back to 10 moves nothing.
    QTest::newRow("the rows taken from under it")
        << 10 << Steps{Press(2, 8)} << QList<int>{5, 10} << QStringList{"0,1", "2,8"};
    // Row 3 is still there with a count of 5, so the cell isn't left.
    QTest::newRow("rows taken out below it") << 10 << Steps{Press(2, 3)} << QList<int>{5} << QStringList{"0,1"};
}

void StringGridTest::leavingACellIsTold() {
    QFETCH(int, rows);
    QFETCH(Steps, steps);
    QFETCH(QList<int>, counts);
    Harness h(rows);
    QStringList left;
    // Connected before the window shows, so a signal sent during start-up would show up in the
    // list as well.
    QObject::connect(h.grid, &StringGrid::CurrentCellLeft, h.grid,
                     [&left](int col, int row) { left << QStringLiteral("%1,%2").arg(col).arg(row); });
    QVERIFY(h.Show());
    Run(h, steps);
    for (int count : counts) h.store.SetRowCount(count);
    QTEST(left, "left");
}

// A window's own commands show below the row commands, a group at a time,
// and above the editor's.
void StringGridTest::windowCommandsInTheMenu() {
    Harness h(6);
    // Locals without a parent, declared after the harness, so they end before the grid that was
    // given them.
    QAction undo("Undo typing");
    QAction redo("Redo");
    QAction exportRows("Export...");
    // Each call makes a group of its own, and the menu puts a separator before it.
    h.grid->AddMenuActions({&undo, &redo});
    h.grid->AddMenuActions({&exportRows});
    QVERIFY(h.Show());
    Run(h, {Press(2, 2)});
    // Would notice if building or closing the menu triggered the action.
    QSignalSpy exported(&exportRows, &QAction::triggered);
    for (bool fromEditor : {false, true}) {
        if (fromEditor) {
            QTest::mouseClick(h.grid->Editor(), Qt::RightButton, {}, h.grid->Editor()->rect().center());
        } else {
            QTest::mouseClick(h.grid, Qt::RightButton, {}, h.grid->CellRect(4, 4).center());
        }
        auto* menu = qobject_cast<QMenu*>(OpenMenu());
        QVERIFY(menu);
        QStringList shown;
        for (const QAction* action : menu->actions()) shown << (action->isSeparator() ? "-" : action->text());
        const QStringList ours{"&Insert row", "&Delete row", "-", "Undo typing", "Redo", "-", "Export..."};
        QCOMPARE(shown.mid(0, ours.size()), ours);
        // The editor's part is a separator and at least one command, so the menu has to be longer
        // than ours by more than one. Opened from the grid, it ends with our own entries.
        QCOMPARE(shown.size() > ours.size() + 1, fromEditor);
        if (fromEditor) QCOMPARE(shown[ours.size()], QStringLiteral("-"));
        menu->close();
        // Waits until the first menu is gone, or the next turn of the loop could find that one
        // instead of its own.
        QTRY_VERIFY(!OpenMenu());
    }
    // They stay the window's: the grid neither takes nor triggers them.
    QCOMPARE(exported.count(), 0);
    QCOMPARE(exportRows.parent(), nullptr);
}

// A window's store may end before the grid that shows it: the grid then
// shows an empty store of its own and goes on working until it ends too.
void StringGridTest::storeEndingFirstLeavesAnEmptyGrid() {
    // Kept outside Harness, where the store outlives the window. Here it has to end first, while
    // the grid is still in use.
    auto store = std::make_unique<GridStore>(10);
    store->SetCell(2, 3, "gone");
    QWidget window;
    window.resize(611, 330);
    auto* grid = new StringGrid(*store, &window);
    grid->setGeometry(0, 30, 611, 257);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(2, 3).center());
    QCOMPARE(grid->Editor()->text(), QString("gone"));
    // Only the address is needed, to tell the old store from the new one. It must not be read
    // through after the reset.
    const GridStore* ended = store.get();
    store.reset();
    QVERIFY(&grid->Store() != ended);
    // Only the header row is left, so (2, 3) has no rectangle any more.
    QCOMPARE(grid->Store().RowCount(), 1);
    QVERIFY(grid->CellRect(2, 3).isEmpty());
    // Makes the grid paint itself once from its new store.
    QVERIFY(!grid->grab().isNull());
    // Sends input to an editor that has no cell left. There is no value to compare: the keys have
    // to pass without reaching the ended store, and so does the window's end after them.
    QTest::keyClicks(grid->Editor(), "x");
    QTest::keyClick(grid->Editor(), Qt::Key_Down);
}

// Widgets, focus and the clipboard need a full QApplication, which this macro makes.
QTEST_MAIN(StringGridTest)
#include "stringgrid_test.moc"
