/*
 * Answers accessibility queries about one grid cell, looked up by its column and row on each call.
 * Text(), the shared source for names, offsets and character geometry, returns the editor's text
 * if Editor() finds one over this cell, and the decoded cell bytes otherwise. Caret and selection
 * calls work on that editor alone; without it they do nothing or report zero. Every edit,
 * setText() included, passes through replaceText() to the view's EditCell(), and stops there for
 * headers. A client can hold a cell after its widget or row is gone, so isValid() comes before any
 * use of the view.
 */
#include "gridview/stringgridcellaccessible.h"

#include "gridview/celltext.h"
#include "gridview/gridreadout.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <string_view>

namespace {

constexpr int TextInset = GridGeometry::TextInset;

}  // namespace

StringGridCellAccessible::StringGridCellAccessible(QWidget* widget, GridReadout& view, int col, int row)
    : widget_(widget), view_(&view), col_(col), row_(row) {}

// The widget is tested first, because view_ is a plain pointer that can't show that its view is
// gone. The row test catches a grid that has shrunk below this cell.
bool StringGridCellAccessible::isValid() const { return widget_ && row_ < view_->RowCount(); }

QObject* StringGridCellAccessible::object() const { return nullptr; }

// A cell has no QObject of its own, so its window is that of the grid's top-level widget; it is
// null until that widget has a native window.
QWindow* StringGridCellAccessible::window() const { return widget_ ? widget_->window()->windowHandle() : nullptr; }

QAccessibleInterface* StringGridCellAccessible::childAt(int, int) const { return nullptr; }

QAccessibleInterface* StringGridCellAccessible::parent() const { return table(); }

QAccessibleInterface* StringGridCellAccessible::child(int) const { return nullptr; }

int StringGridCellAccessible::childCount() const { return 0; }

int StringGridCellAccessible::indexOfChild(const QAccessibleInterface*) const { return -1; }

QLineEdit* StringGridCellAccessible::Editor() const {
    if (!isValid() || IsHeader()) return nullptr;
    return view_->EditorOver(col_, row_);
}

QString StringGridCellAccessible::Text() const {
    if (!isValid()) return {};
    // While the editor is over the cell its text is what the user sees, and caret and selection
    // offsets refer to it, so it goes before the stored bytes.
    if (const QLineEdit* editor = Editor()) return editor->text();
    const QString shown = DecodeCell(view_->CellBytes(col_, row_));
    return IsHeader() ? shown.trimmed() : shown;
}

QString StringGridCellAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name && t != QAccessible::Value) return {};
    return Text();
}

void StringGridCellAccessible::setText(QAccessible::Text t, const QString& text) {
    // The range covers the whole present text, so the new text takes its place rather than being
    // added to it.
    if (t == QAccessible::Name || t == QAccessible::Value) replaceText(0, characterCount(), text);
}

QRect StringGridCellAccessible::rect() const {
    if (!isValid()) return {};
    const QRect cell = view_->CellRect(col_, row_);
    // An empty cell rectangle stays empty instead of becoming a screen position that a client
    // might point at.
    return cell.isEmpty() ? QRect() : QRect(widget_->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::Role StringGridCellAccessible::role() const {
    // The table's indexOfChild() needs this difference to tell a header from the first row below
    // it.
    return IsHeader() ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QAccessible::State StringGridCellAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    // A cell with no visible area is still valid: its text can be read, and only these two flags
    // mark it as out of sight.
    if (view_->CellRect(col_, row_).isEmpty()) {
        state.invisible = true;
        state.offscreen = true;
    }
    // Headers stop here, so they are never offered for focus, selection or editing.
    if (IsHeader()) return state;
    state.focusable = true;
    state.selectable = true;
    state.editable = true;
    state.selectableText = true;
    if (isSelected()) {
        state.selected = true;
        state.active = true;
        // The current cell stays selected and active while the keyboard is elsewhere; only the
        // focus flag follows the grid.
        state.focused = view_->HasGridFocus();
    }
    return state;
}

void* StringGridCellAccessible::interface_cast(QAccessible::InterfaceType type) {
    switch (type) {
        case QAccessible::TableCellInterface:
            return static_cast<QAccessibleTableCellInterface*>(this);
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface:
            // Headers offer no editing interface, in line with replaceText(), which ignores them.
            return IsHeader() ? nullptr : static_cast<QAccessibleEditableTextInterface*>(this);
        default:
            return nullptr;
    }
}

// ---- table cell ----

bool StringGridCellAccessible::isSelected() const {
    // Both positions count the header as row 0, so they compare directly, unlike the result of
    // rowIndex().
    return isValid() && !IsHeader() && view_->Col() == col_ && view_->Row() == row_;
}

QList<QAccessibleInterface*> StringGridCellAccessible::columnHeaderCells() const {
    if (!isValid() || IsHeader()) return {};
    // Asking the table yields its one registered header object for this column, not a second one
    // for the same place.
    return {table()->child(GridReadout::ChildIndex(col_, 0))};
}

QList<QAccessibleInterface*> StringGridCellAccessible::rowHeaderCells() const { return {}; }

int StringGridCellAccessible::columnIndex() const { return col_; }

// The header row stands above the table's rows; the first position row is row 0.
int StringGridCellAccessible::rowIndex() const { return IsHeader() ? 0 : row_ - 1; }

int StringGridCellAccessible::columnExtent() const { return 1; }

int StringGridCellAccessible::rowExtent() const { return 1; }

QAccessibleInterface* StringGridCellAccessible::table() const {
    // Qt returns the interface it keeps for the widget, which lets the table recognise its own
    // cells by comparing this pointer with itself.
    return widget_ ? QAccessible::queryAccessibleInterface(widget_.data()) : nullptr;
}

// ---- text: the editor's while it is over the cell ----

void StringGridCellAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const QLineEdit* editor = Editor();
    // A line edit has at most one selection, so only index 0 can name one; otherwise both offsets
    // stay 0.
    if (selectionIndex != 0 || !editor || !editor->hasSelectedText()) return;
    *startOffset = editor->selectionStart();
    *endOffset = editor->selectionEnd();
}

int StringGridCellAccessible::selectionCount() const {
    const QLineEdit* editor = Editor();
    return editor && editor->hasSelectedText() ? 1 : 0;
}

// With room for only one selection, adding one replaces whatever was selected before.
void StringGridCellAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void StringGridCellAccessible::removeSelection(int selectionIndex) {
    if (QLineEdit* editor = Editor(); editor && selectionIndex == 0) editor->deselect();
}

void StringGridCellAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    QLineEdit* editor = Editor();
    if (!editor || selectionIndex != 0) return;
    const int count = characterCount();
    startOffset = std::clamp(startOffset, 0, count);
    endOffset = std::clamp(endOffset, 0, count);
    // QLineEdit takes a start and a length, not an end. With 5 characters, a request for 2 to 9 is
    // clamped to 2 to 5 and selects 3.
    editor->setSelection(startOffset, endOffset - startOffset);
}

int StringGridCellAccessible::cursorPosition() const {
    const QLineEdit* editor = Editor();
    return editor ? editor->cursorPosition() : 0;
}

void StringGridCellAccessible::setCursorPosition(int position) {
    if (QLineEdit* editor = Editor()) editor->setCursorPosition(std::clamp(position, 0, characterCount()));
}

QString StringGridCellAccessible::text(int startOffset, int endOffset) const {
    const QString all = Text();
    // A negative end means the end of the text: for ABCDE, 1 to -1 gives BCDE.
    if (endOffset < 0) endOffset = static_cast<int>(all.size());
    startOffset = std::clamp(startOffset, 0, static_cast<int>(all.size()));
    // The end can't fall before the start, so a reversed range such as 3 to 1 gives an empty
    // string and not a negative length.
    endOffset = std::clamp(endOffset, startOffset, static_cast<int>(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int StringGridCellAccessible::characterCount() const { return static_cast<int>(Text().size()); }

QRect StringGridCellAccessible::characterRect(int offset) const {
    const QRect cell = rect();
    const QString all = Text();
    if (cell.isEmpty() || offset < 0 || offset >= all.size()) return {};
    const QFontMetrics metrics(widget_->font());
    // The left edge is the width of all the text before the character, measured from the inset
    // where the cell's text begins.
    const int left = cell.left() + TextInset + metrics.horizontalAdvance(all.left(offset));
    return {left, cell.top() + TextInset, metrics.horizontalAdvance(all.at(offset)), metrics.height()};
}

int StringGridCellAccessible::offsetAtPoint(const QPoint& point) const {
    const QRect cell = rect();
    if (!cell.contains(point)) return -1;
    const QString all = Text();
    const QFontMetrics metrics(widget_->font());
    int x = cell.left() + TextInset;
    for (int i = 0; i < all.size(); ++i) {
        x += metrics.horizontalAdvance(all.at(i));
        // The first character whose right edge lies beyond the point is the hit. With two
        // characters 7 pixels wide, a point 10 pixels into the text gives 1; a point in the left
        // inset gives 0, and one past the last character gives -1.
        if (point.x() < x) return i;
    }
    return -1;
}

void StringGridCellAccessible::scrollToSubstring(int, int) {}

// No formatting is reported, so the whole text is one run from 0; an offset past its end stretches
// the run to include it.
QString StringGridCellAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = std::max(offset, characterCount());
    return {};
}

// ---- editing ----

void StringGridCellAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

// An empty range at the offset replaces nothing, which makes the replacement an insertion.
void StringGridCellAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void StringGridCellAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    if (isValid() && !IsHeader()) view_->EditCell(col_, row_, startOffset, endOffset, text);
}
