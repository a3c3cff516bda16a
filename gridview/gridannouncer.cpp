/*
 * Turns changes in the grid view into QAccessible events and holds back what was told before.
 * CurrentCell sets the baseline: the focused and selected cell, the editor's text and a digest of
 * each cell in view. TextsWritten and EditorTextChanged compare against it and move it on. Cells
 * are kept by child index, which counts row by row from the header, so a change of rows has to
 * drop or retake what is kept.
 */
#include "gridview/gridannouncer.h"

#include "gridview/gridreadout.h"

#include <QAccessible>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

constexpr int Columns = GridGeometry::ColCount;

// A cell's text may be megabytes long, so only its hash is kept for comparing.
std::size_t Digest(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

// A change to rows first..last of the grid, every column; the table's rows
// count from the first position row.
void AnnounceTableChange(QObject* grid, QAccessibleTableModelChangeEvent::ModelChangeType type, int first, int last) {
    // Grid rows 3 to 5 go out as table rows 2 to 4.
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

// The current cell's object, which text events are about.
QAccessibleInterface* CurrentCellOf(const GridReadout& view) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view.Widget());
    return table ? table->child(GridReadout::ChildIndex(view.Col(), view.Row())) : nullptr;
}

}  // namespace

// As a Qt table view tells a new current index: the selection first, then
// the focus.
void GridAnnouncer::CurrentCell() {
    // Fewer than 2 rows means the header row alone, with no position cell to tell.
    if (!QAccessible::isActive() || !view_.HasGridFocus() || view_.RowCount() < 2) return;
    QObject* grid = view_.Widget();
    const int index = GridReadout::ChildIndex(view_.Col(), view_.Row());
    if (index == focused_) return;
    if (selected_ != index) {
        AnnounceChild(grid, QAccessible::SelectionAdd, index);
        // The cell left may have gone with its row: with 3 rows, indices from 3 * Columns on name
        // no cell, and no event may point there.
        if (selected_ >= 0 && selected_ < view_.RowCount() * Columns)
            AnnounceChild(grid, QAccessible::SelectionRemove, selected_);
        selected_ = index;
    }
    AnnounceChild(grid, QAccessible::Focus, index);
    focused_ = index;
    // The editor arrived with the cell's text; nothing of it is a change.
    const QLineEdit* editor = view_.EditorOver(view_.Col(), view_.Row());
    editorText_ = editor ? editor->text() : QString();
    // With -1, which no focused cell equals, EditorTextChanged refreshes the text it keeps but
    // tells nothing.
    editorCell_ = editor ? index : -1;
    // The move may have scrolled other cells into view; their texts become the baseline without
    // being told as changes.
    RememberView();
}

void GridAnnouncer::TextsWritten(bool header, int first, int last, const std::function<bool(int, int)>& written) {
    if (!QAccessible::isActive()) return;
    QObject* grid = view_.Widget();
    int changedFirst = -1;
    int changedLast = -1;
    const auto announce = [&](int row) {
        for (int col = 0; col < Columns; ++col) {
            if (!written(col, row) || view_.CellRect(col, row).isEmpty()) continue;
            const int index = GridReadout::ChildIndex(col, row);
            const std::size_t digest = Digest(view_.CellBytes(col, row));
            const auto known = shown_.find(index);
            // A cell in view without a digest counts as changed. One with an equal digest is
            // passed over, so writing the same text again stays silent.
            if (known != shown_.end() && known->second == digest) continue;
            shown_[index] = digest;
            AnnounceChild(grid, QAccessible::NameChanged, index);
            if (row > 0) {
                // Rows are visited from the top down, so the first hit starts the range and the
                // latest one ends it; unchanged rows between them are included. The header row is
                // told by its name change alone.
                if (changedFirst < 0) changedFirst = row;
                changedLast = row;
            }
        }
    };
    if (header) announce(0);
    for (int row = first; row <= last; ++row) announce(row);
    if (changedFirst > 0)
        AnnounceTableChange(grid, QAccessibleTableModelChangeEvent::DataChanged, changedFirst, changedLast);
}

void GridAnnouncer::RowCountChanged(int oldCount, int newCount) {
    if (!QAccessible::isActive()) return;
    const bool inserted = newCount > oldCount;
    // ForgetRowsGone reads the row count from the view, so the view must already hold the new
    // count here.
    if (!inserted) ForgetRowsGone();
    // Rows come and go at the end: growing from 10 to 13 inserts grid rows 10 to 12, and shrinking
    // from 13 to 10 removes the same three.
    AnnounceTableChange(
        view_.Widget(),
        inserted ? QAccessibleTableModelChangeEvent::RowsInserted : QAccessibleTableModelChangeEvent::RowsRemoved,
        std::min(oldCount, newCount), std::max(oldCount, newCount) - 1);
}

void GridAnnouncer::RowShifted(int row, bool inserted) {
    if (!QAccessible::isActive()) return;
    // The cells from `row` on are other rows now: the current cell is told
    // again, and what the view shows is taken afresh.
    focused_ = -1;
    // The view is read as it is now, so the row must have been put in or taken out before this
    // call.
    RememberView();
    if (!inserted) ForgetRowsGone();
    AnnounceTableChange(
        view_.Widget(),
        inserted ? QAccessibleTableModelChangeEvent::RowsInserted : QAccessibleTableModelChangeEvent::RowsRemoved, row,
        row);
}

void GridAnnouncer::RememberView() {
    shown_.clear();
    const auto remember = [&](int row) {
        bool inView = false;
        for (int col = 0; col < Columns; ++col) {
            if (view_.CellRect(col, row).isEmpty()) continue;
            inView = true;
            shown_[GridReadout::ChildIndex(col, row)] = Digest(view_.CellBytes(col, row));
        }
        return inView;
    };
    remember(0);
    // The walk ends at the first row with no cell in view, so its cost follows the height of the
    // view and not the row count. Starting at 1 or later keeps the header row from being taken
    // twice.
    for (int row = std::max(1, view_.TopRow()); row < view_.RowCount() && remember(row); ++row) {
    }
}

void GridAnnouncer::ForgetRowsGone() {
    // Indices grow row by row, so the index of column 0 in the first missing row separates the
    // cells that remain from those gone.
    const int firstGone = GridReadout::ChildIndex(0, view_.RowCount());
    std::erase_if(shown_, [firstGone](const auto& entry) { return entry.first >= firstGone; });
    if (selected_ >= firstGone) selected_ = -1;
    if (focused_ >= firstGone) focused_ = -1;
}

// ---- the editor, told as the current cell ----

bool GridAnnouncer::EditorIsOnFocusedCell() const {
    // The last comparison fails while the view has moved on but CurrentCell has not told the new
    // cell yet; editor events in between are not told for the wrong cell.
    return QAccessible::isActive() && view_.HasGridFocus() && view_.EditorOver(view_.Col(), view_.Row()) &&
           focused_ >= 0 && focused_ == GridReadout::ChildIndex(view_.Col(), view_.Row());
}

void GridAnnouncer::EditorTextChanged(const QString& text) {
    const bool sameCell = EditorIsOnFocusedCell() && editorCell_ == focused_;
    // The kept text moves on even when nothing is told, so the next comparison starts from what
    // the editor held last.
    const QString before = std::exchange(editorText_, text);
    if (!sameCell) return;
    // Only the stretch that differs, as the editor itself would tell it.
    const qsizetype shorter = std::min(before.size(), text.size());
    // From "abcd" to "abXd" the prefix is 2 and the suffix 1, which leaves "c" removed and "X"
    // inserted at position 2.
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == text[prefix]) ++prefix;
    // The suffix may not reach into the prefix. From "aa" to "aaa" the prefix takes 2, so the
    // suffix stays 0 and one "a" is inserted at 2; without the bound the two would overlap.
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == text[text.size() - 1 - suffix]) ++suffix;
    const QString removed = before.mid(prefix, before.size() - suffix - prefix);
    const QString inserted = text.mid(prefix, text.size() - suffix - prefix);
    if (removed.isEmpty() && inserted.isEmpty()) return;
    QAccessibleInterface* cell = CurrentCellOf(view_);
    const int at = static_cast<int>(prefix);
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

void GridAnnouncer::EditorCursorMoved(int position) {
    if (!EditorIsOnFocusedCell()) return;
    QAccessibleTextCursorEvent event(CurrentCellOf(view_), position);
    QAccessible::updateAccessibility(&event);
}

void GridAnnouncer::EditorSelectionChanged() {
    if (!EditorIsOnFocusedCell()) return;
    // Not null, as EditorIsOnFocusedCell has just found an editor over this same cell.
    const QLineEdit* editor = view_.EditorOver(view_.Col(), view_.Row());
    // Both ends are -1 when nothing is selected.
    const int start = editor->hasSelectedText() ? editor->selectionStart() : -1;
    const int end = editor->hasSelectedText() ? editor->selectionEnd() : -1;
    QAccessibleTextSelectionEvent event(CurrentCellOf(view_), start, end);
    QAccessible::updateAccessibility(&event);
}
