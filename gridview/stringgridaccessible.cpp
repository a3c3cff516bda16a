#include "gridview/stringgridaccessible.h"

#include "gridview/celleditor.h"
#include "gridview/celltext.h"
#include "gridview/gridgeometry.h"
#include "gridview/stringgrid.h"
#include "gridview/stringgridcellaccessible.h"
#include "grid/gridstore.h"

#include <QLineEdit>

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

constexpr int Columns = GridStore::ColCount;

std::size_t Digest(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

// A change to rows first..last of the grid, every column; the table's rows
// count from the first position row.
void AnnounceTableChange(QObject* grid, QAccessibleTableModelChangeEvent::ModelChangeType type, int first, int last) {
    QAccessibleTableModelChangeEvent changed(grid, type);
    changed.setFirstRow(first - 1);
    changed.setLastRow(last - 1);
    changed.setFirstColumn(0);
    changed.setLastColumn(Columns - 1);
    QAccessible::updateAccessibility(&changed);
}

void AnnounceChild(QObject* grid, QAccessible::Event type, int child) {
    QAccessibleEvent event(grid, type);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

StringGridAccessible::StringGridAccessible(StringGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {
    // The editor's changes are the current cell's. Qt tells them of the
    // editor itself, which clients don't see.
    QLineEdit* editor = grid->Editor();
    QObject::connect(editor, &QLineEdit::textChanged, grid, [this](const QString& text) { EditorTextChanged(text); });
    QObject::connect(editor, &QLineEdit::cursorPositionChanged, grid,
                     [this](int, int position) { EditorCursorMoved(position); });
    QObject::connect(editor, &QLineEdit::selectionChanged, grid, [this] { EditorSelectionChanged(); });
    if (auto* cellEditor = qobject_cast<CellEditor*>(editor)) {
        QObject::connect(cellEditor, &CellEditor::FocusEntered, grid, [grid] {
            FocusEntered(grid);
            QMetaObject::invokeMethod(
                grid, [grid] { CurrentCellChanged(grid); }, Qt::QueuedConnection);
        });
    }
}

StringGridAccessible::~StringGridAccessible() {
    for (const auto& [index, id] : cells_) QAccessible::deleteAccessibleInterface(id);
}

int StringGridAccessible::ChildIndex(int col, int row) { return row * Columns + col; }

StringGrid* StringGridAccessible::Grid() const { return static_cast<StringGrid*>(widget()); }

StringGridAccessible* StringGridAccessible::Of(StringGrid* grid) {
    if (!QAccessible::isActive()) return nullptr;
    return dynamic_cast<StringGridAccessible*>(QAccessible::queryAccessibleInterface(grid));
}

// ---- what the grid tells ----

void StringGridAccessible::CurrentCellChanged(StringGrid* grid) {
    if (StringGridAccessible* table = Of(grid)) table->AnnounceCurrentCell();
}

void StringGridAccessible::FocusEntered(StringGrid* grid) {
    if (StringGridAccessible* table = Of(grid)) table->focused_ = -1;
}

void StringGridAccessible::TextsWritten(StringGrid* grid, bool header, int firstRow, int lastRow,
                                        const std::function<bool(int, int)>& written) {
    if (StringGridAccessible* table = Of(grid)) table->AnnounceTexts(header, firstRow, lastRow, written);
}

void StringGridAccessible::RowCountChanged(StringGrid* grid, int oldCount, int newCount) {
    if (!Of(grid)) return;
    AnnounceTableChange(grid,
                        newCount > oldCount ? QAccessibleTableModelChangeEvent::RowsInserted
                                            : QAccessibleTableModelChangeEvent::RowsRemoved,
                        std::min(oldCount, newCount), std::max(oldCount, newCount) - 1);
}

void StringGridAccessible::RowShifted(StringGrid* grid, int row, bool inserted) {
    StringGridAccessible* table = Of(grid);
    if (!table) return;
    // The cells from `row` on are other rows now: the current cell is told
    // again, and what the view shows is taken afresh.
    table->focused_ = -1;
    table->RememberView();
    AnnounceTableChange(
        grid, inserted ? QAccessibleTableModelChangeEvent::RowsInserted : QAccessibleTableModelChangeEvent::RowsRemoved,
        row, row);
}

// As a Qt table view tells a new current index: the selection first, then
// the focus.
void StringGridAccessible::AnnounceCurrentCell() {
    StringGrid* grid = Grid();
    if (!grid->HasGridFocus() || grid->Store().RowCount() < 2) return;
    const int index = ChildIndex(grid->Col(), grid->Row());
    if (index == focused_) return;
    if (selected_ != index) {
        AnnounceChild(grid, QAccessible::SelectionAdd, index);
        if (selected_ >= 0 && selected_ < grid->Store().RowCount() * Columns)
            AnnounceChild(grid, QAccessible::SelectionRemove, selected_);
        selected_ = index;
    }
    AnnounceChild(grid, QAccessible::Focus, index);
    focused_ = index;
    // The editor arrived with the cell's text; nothing of it is a change.
    editorText_ = grid->Editor()->text();
    editorCell_ = grid->IsEditorOpen() ? index : -1;
    RememberView();
}

void StringGridAccessible::AnnounceTexts(bool header, int firstRow, int lastRow,
                                         const std::function<bool(int, int)>& written) {
    StringGrid* grid = Grid();
    const GridStore& store = grid->Store();
    int changedFirst = -1;
    int changedLast = -1;
    const auto announce = [&](int row) {
        for (int col = 0; col < Columns; ++col) {
            if (!written(col, row) || grid->CellRect(col, row).isEmpty()) continue;
            const int index = ChildIndex(col, row);
            const std::size_t digest = Digest(store.Cell(col, row));
            const auto known = shown_.find(index);
            if (known != shown_.end() && known->second == digest) continue;
            shown_[index] = digest;
            AnnounceChild(grid, QAccessible::NameChanged, index);
            if (row > 0) {
                if (changedFirst < 0) changedFirst = row;
                changedLast = row;
            }
        }
    };
    if (header) announce(0);
    for (int row = firstRow; row <= lastRow; ++row) announce(row);
    if (changedFirst > 0)
        AnnounceTableChange(grid, QAccessibleTableModelChangeEvent::DataChanged, changedFirst, changedLast);
}

void StringGridAccessible::RememberView() {
    StringGrid* grid = Grid();
    const GridStore& store = grid->Store();
    shown_.clear();
    const auto remember = [&](int row) {
        bool inView = false;
        for (int col = 0; col < Columns; ++col) {
            if (grid->CellRect(col, row).isEmpty()) continue;
            inView = true;
            shown_[ChildIndex(col, row)] = Digest(store.Cell(col, row));
        }
        return inView;
    };
    remember(0);
    for (int row = std::max(1, grid->TopRow()); row < store.RowCount() && remember(row); ++row) {
    }
}

// ---- the editor, told as the current cell ----

bool StringGridAccessible::EditorIsOnFocusedCell() const {
    const StringGrid* grid = Grid();
    return QAccessible::isActive() && grid->HasGridFocus() && grid->IsEditorOpen() && focused_ >= 0 &&
           focused_ == ChildIndex(grid->Col(), grid->Row());
}

void StringGridAccessible::EditorTextChanged(const QString& text) {
    const bool sameCell = EditorIsOnFocusedCell() && editorCell_ == focused_;
    const QString before = std::exchange(editorText_, text);
    if (!sameCell) return;
    // Only the stretch that differs, as the editor itself would tell it.
    const qsizetype shorter = std::min(before.size(), text.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == text[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == text[text.size() - 1 - suffix]) ++suffix;
    const QString removed = before.mid(prefix, before.size() - suffix - prefix);
    const QString inserted = text.mid(prefix, text.size() - suffix - prefix);
    QAccessibleInterface* cell = Cell(Grid()->Col(), Grid()->Row());
    const int at = static_cast<int>(prefix);
    if (removed.isEmpty() && inserted.isEmpty()) return;
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(cell, at, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(cell, at, removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(cell, at, removed, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void StringGridAccessible::EditorCursorMoved(int position) {
    if (!EditorIsOnFocusedCell()) return;
    QAccessibleTextCursorEvent event(Cell(Grid()->Col(), Grid()->Row()), position);
    QAccessible::updateAccessibility(&event);
}

void StringGridAccessible::EditorSelectionChanged() {
    if (!EditorIsOnFocusedCell()) return;
    const QLineEdit* editor = Grid()->Editor();
    const int start = editor->hasSelectedText() ? editor->selectionStart() : -1;
    const int end = editor->hasSelectedText() ? editor->selectionEnd() : -1;
    QAccessibleTextSelectionEvent event(Cell(Grid()->Col(), Grid()->Row()), start, end);
    QAccessible::updateAccessibility(&event);
}

// ---- the tree ----

int StringGridAccessible::childCount() const { return Grid()->Store().RowCount() * Columns; }

QAccessibleInterface* StringGridAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return Cell(index % Columns, index / Columns);
}

int StringGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) return -1;
    if (child->role() != QAccessible::Cell && child->role() != QAccessible::ColumnHeader) return -1;
    auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    if (!cell || cell->table() != this) return -1;
    const int row = child->role() == QAccessible::ColumnHeader ? 0 : cell->rowIndex() + 1;
    return ChildIndex(cell->columnIndex(), row);
}

QAccessibleInterface* StringGridAccessible::childAt(int x, int y) const {
    const QPoint pos = Grid()->mapFromGlobal(QPoint(x, y));
    const int col = Grid()->ColumnAt(pos.x());
    const int row = Grid()->RowAt(pos.y());
    return col >= 0 && row >= 0 ? Cell(col, row) : nullptr;
}

QAccessibleInterface* StringGridAccessible::focusChild() const {
    if (!Grid()->HasGridFocus() || rowCount() < 1) return nullptr;
    return Cell(Grid()->Col(), Grid()->Row());
}

void* StringGridAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* StringGridAccessible::Cell(int col, int row) const {
    if (col < 0 || col >= Columns || row < 0 || row >= Grid()->Store().RowCount()) return nullptr;
    const int index = ChildIndex(col, row);
    const auto known = cells_.find(index);
    if (known != cells_.end()) return QAccessible::accessibleInterface(known->second);
    auto* cell = new StringGridCellAccessible(Grid(), col, row);
    cells_.emplace(index, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

// ---- the table ----

QAccessibleInterface* StringGridAccessible::caption() const { return nullptr; }

QAccessibleInterface* StringGridAccessible::summary() const { return nullptr; }

QAccessibleInterface* StringGridAccessible::cellAt(int row, int column) const { return Cell(column, row + 1); }

// Only the current cell counts as selected: the range Shift draws is read by
// nothing.
int StringGridAccessible::selectedCellCount() const { return rowCount() > 0 ? 1 : 0; }

QList<QAccessibleInterface*> StringGridAccessible::selectedCells() const {
    if (rowCount() == 0) return {};
    return {Cell(Grid()->Col(), Grid()->Row())};
}

// The header as it reads: without the blanks that set it off on screen.
QString StringGridAccessible::columnDescription(int column) const {
    if (column < 0 || column >= Columns) return {};
    return DecodeCell(Grid()->Store().Cell(column, 0)).trimmed();
}

QString StringGridAccessible::rowDescription(int) const { return {}; }

int StringGridAccessible::selectedColumnCount() const { return 0; }

int StringGridAccessible::selectedRowCount() const { return 0; }

int StringGridAccessible::columnCount() const { return Columns; }

int StringGridAccessible::rowCount() const { return Grid()->Store().RowCount() - 1; }

QList<int> StringGridAccessible::selectedColumns() const { return {}; }

QList<int> StringGridAccessible::selectedRows() const { return {}; }

bool StringGridAccessible::isColumnSelected(int) const { return false; }

bool StringGridAccessible::isRowSelected(int) const { return false; }

// A client never moves the current cell: that would evaluate the rows, which
// only the user's own presses and keys do.
bool StringGridAccessible::selectRow(int) { return false; }

bool StringGridAccessible::selectColumn(int) { return false; }

bool StringGridAccessible::unselectRow(int) { return false; }

bool StringGridAccessible::unselectColumn(int) { return false; }

void StringGridAccessible::modelChange(QAccessibleTableModelChangeEvent* event) {
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::RowsRemoved) return;
    // Cells of rows gone from view are dropped; asked for again, they are made anew.
    const int firstGone = ChildIndex(0, Grid()->Store().RowCount());
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (it->first >= firstGone) {
            QAccessible::deleteAccessibleInterface(it->second);
            it = cells_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(shown_, [firstGone](const auto& entry) { return entry.first >= firstGone; });
    if (selected_ >= firstGone) selected_ = -1;
    if (focused_ >= firstGone) focused_ = -1;
}
