#include "gridview/stringgridcellaccessible.h"

#include "gridview/celleditor.h"
#include "gridview/celltext.h"
#include "gridview/stringgrid.h"
#include "gridview/stringgridaccessible.h"
#include "grid/gridstore.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <string_view>

namespace {

constexpr int TextInset = 2;

QString WithoutRefused(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text)
        if (!CellEditor::IsRefused(c)) kept += c;
    return kept;
}

}  // namespace

StringGridCellAccessible::StringGridCellAccessible(StringGrid* grid, int col, int row)
    : grid_(grid), col_(col), row_(row) {}

bool StringGridCellAccessible::isValid() const { return grid_ && row_ < grid_->Store().RowCount(); }

QObject* StringGridCellAccessible::object() const { return nullptr; }

QWindow* StringGridCellAccessible::window() const { return grid_ ? grid_->window()->windowHandle() : nullptr; }

QAccessibleInterface* StringGridCellAccessible::childAt(int, int) const { return nullptr; }

QAccessibleInterface* StringGridCellAccessible::parent() const { return table(); }

QAccessibleInterface* StringGridCellAccessible::child(int) const { return nullptr; }

int StringGridCellAccessible::childCount() const { return 0; }

int StringGridCellAccessible::indexOfChild(const QAccessibleInterface*) const { return -1; }

QLineEdit* StringGridCellAccessible::Editor() const {
    if (!isValid() || IsHeader() || !grid_->IsEditorOpen()) return nullptr;
    return grid_->Col() == col_ && grid_->Row() == row_ ? grid_->Editor() : nullptr;
}

QString StringGridCellAccessible::Text() const {
    if (!isValid()) return {};
    if (const QLineEdit* editor = Editor()) return editor->text();
    const QString shown = DecodeCell(grid_->Store().Cell(col_, row_));
    return IsHeader() ? shown.trimmed() : shown;
}

QString StringGridCellAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name && t != QAccessible::Value) return {};
    return Text();
}

void StringGridCellAccessible::setText(QAccessible::Text t, const QString& text) {
    if (t == QAccessible::Name || t == QAccessible::Value) replaceText(0, characterCount(), text);
}

QRect StringGridCellAccessible::rect() const {
    if (!isValid()) return {};
    const QRect cell = grid_->CellRect(col_, row_);
    return cell.isEmpty() ? QRect() : QRect(grid_->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::Role StringGridCellAccessible::role() const {
    return IsHeader() ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QAccessible::State StringGridCellAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    if (grid_->CellRect(col_, row_).isEmpty()) {
        state.invisible = true;
        state.offscreen = true;
    }
    if (IsHeader()) return state;
    state.focusable = true;
    state.selectable = true;
    state.editable = true;
    state.selectableText = true;
    if (isSelected()) {
        state.selected = true;
        state.active = true;
        state.focused = grid_->HasGridFocus();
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
            return IsHeader() ? nullptr : static_cast<QAccessibleEditableTextInterface*>(this);
        default:
            return nullptr;
    }
}

// ---- table cell ----

bool StringGridCellAccessible::isSelected() const {
    return isValid() && !IsHeader() && grid_->Col() == col_ && grid_->Row() == row_;
}

QList<QAccessibleInterface*> StringGridCellAccessible::columnHeaderCells() const {
    if (!isValid() || IsHeader()) return {};
    auto* grid = static_cast<StringGridAccessible*>(table());
    return {grid->Cell(col_, 0)};
}

QList<QAccessibleInterface*> StringGridCellAccessible::rowHeaderCells() const { return {}; }

int StringGridCellAccessible::columnIndex() const { return col_; }

// The header row stands above the table's rows; the first position row is row 0.
int StringGridCellAccessible::rowIndex() const { return IsHeader() ? 0 : row_ - 1; }

int StringGridCellAccessible::columnExtent() const { return 1; }

int StringGridCellAccessible::rowExtent() const { return 1; }

QAccessibleInterface* StringGridCellAccessible::table() const {
    return grid_ ? QAccessible::queryAccessibleInterface(grid_.data()) : nullptr;
}

// ---- text: the editor's while it is over the cell ----

void StringGridCellAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const QLineEdit* editor = Editor();
    if (selectionIndex != 0 || !editor || !editor->hasSelectedText()) return;
    *startOffset = editor->selectionStart();
    *endOffset = editor->selectionEnd();
}

int StringGridCellAccessible::selectionCount() const {
    const QLineEdit* editor = Editor();
    return editor && editor->hasSelectedText() ? 1 : 0;
}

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
    if (endOffset < 0) endOffset = static_cast<int>(all.size());
    startOffset = std::clamp(startOffset, 0, static_cast<int>(all.size()));
    endOffset = std::clamp(endOffset, startOffset, static_cast<int>(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int StringGridCellAccessible::characterCount() const { return static_cast<int>(Text().size()); }

QRect StringGridCellAccessible::characterRect(int offset) const {
    const QRect cell = rect();
    const QString all = Text();
    if (cell.isEmpty() || offset < 0 || offset >= all.size()) return {};
    const QFontMetrics metrics(grid_->font());
    const int left = cell.left() + TextInset + metrics.horizontalAdvance(all.left(offset));
    return {left, cell.top() + TextInset, metrics.horizontalAdvance(all.at(offset)), metrics.height()};
}

int StringGridCellAccessible::offsetAtPoint(const QPoint& point) const {
    const QRect cell = rect();
    if (!cell.contains(point)) return -1;
    const QString all = Text();
    const QFontMetrics metrics(grid_->font());
    int x = cell.left() + TextInset;
    for (int i = 0; i < all.size(); ++i) {
        x += metrics.horizontalAdvance(all.at(i));
        if (point.x() < x) return i;
    }
    return -1;
}

void StringGridCellAccessible::scrollToSubstring(int, int) {}

QString StringGridCellAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = std::max(offset, characterCount());
    return {};
}

// ---- editing ----

void StringGridCellAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

void StringGridCellAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void StringGridCellAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    if (!isValid() || IsHeader()) return;
    const int count = characterCount();
    startOffset = std::clamp(startOffset, 0, count);
    endOffset = std::clamp(endOffset, startOffset, count);
    if (QLineEdit* editor = Editor()) {
        // As if the user had selected the stretch and pasted the text.
        editor->setSelection(startOffset, endOffset - startOffset);
        editor->insert(text);
        return;
    }
    const std::string_view bytes = grid_->Store().Cell(col_, row_);
    QString edited = DecodeCell(bytes);
    edited.replace(startOffset, endOffset - startOffset, WithoutRefused(text));
    const EncodedCell cell = EncodeCell(edited, EncodingOf(bytes));
    grid_->Store().SetCell(col_, row_,
                           std::string_view(cell.bytes.constData(), static_cast<std::size_t>(cell.bytes.size())));
}
