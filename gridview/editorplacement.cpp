/*
 * Keeps one cell editor over the grid's current cell. Shown, Enter, Leave and Want move the mode
 * that says whether the editor is wanted, while Place and Hide do the showing, so an editor can be
 * wanted yet hidden for lack of room. Place takes the encoding from the cell's bytes at each load,
 * and Encode relies on it when the edited text goes back.
 */
#include "gridview/editorplacement.h"

#include "gridview/celleditor.h"
#include "grid/gridstore.h"

EditorPlacement::EditorPlacement(QWidget* grid) : grid_(grid), editor_(new CellEditor(grid)) { editor_->hide(); }

bool EditorPlacement::IsOpen() const { return !editor_->isHidden(); }

void EditorPlacement::Shown() {
    if (mode_ == Mode::Unshown) mode_ = Mode::Closed;
}

bool EditorPlacement::Enter() {
    if (mode_ == Mode::Focused) return false;
    mode_ = Mode::Focused;
    return true;
}

bool EditorPlacement::Leave() {
    const bool held = mode_ == Mode::Focused;
    mode_ = Mode::Closed;
    Hide();
    return held;
}

void EditorPlacement::Want() {
    if (mode_ != Mode::Focused) mode_ = Mode::Open;
}

void EditorPlacement::Place(const QRect& area, int col, int row, const GridStore& store, bool reload,
                            Qt::FocusReason reason) {
    if (area.isEmpty()) {
        Hide();
        return;
    }
    const bool opening = editor_->isHidden();
    if (editor_->geometry() != area) editor_->setGeometry(area);
    // A call for the same cell without `reload` only moves or resizes the open editor, so a
    // half-typed text survives it.
    if (opening || reload || col_ != col || row_ != row) {
        col_ = col;
        row_ = row;
        const std::string_view bytes = store.Cell(col, row);
        encoding_ = EncodingOf(bytes);
        editor_->Load(DecodeCell(bytes, encoding_));
    }
    if (opening) editor_->show();
    // The grid held the focus while the editor had no room.
    if (grid_->hasFocus()) editor_->setFocus(reason);
}

void EditorPlacement::Hide() {
    if (editor_->isHidden()) return;
    if (editor_->hasFocus()) {
        // Hiding the focused editor would pass the focus on to the next
        // control; the grid keeps it instead.
        QScopedValueRollback guard(task_, Task::Refocusing);
        grid_->setFocus(Qt::OtherFocusReason);
    }
    editor_->hide();
    col_ = row_ = -1;
}

QScopedValueRollback<EditorPlacement::Task> EditorPlacement::WhileWriting() {
    return QScopedValueRollback(task_, Task::Writing);
}

EncodedCell EditorPlacement::Encode(const QString& text) {
    EncodedCell cell = EncodeCell(text, encoding_);
    // Once a text has forced the cell into UTF-8, later edits start from UTF-8 too, until Place
    // loads a cell again.
    encoding_ = cell.encoding;
    return cell;
}
