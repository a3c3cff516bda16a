#pragma once

#include "gridview/celltext.h"

#include <QRect>
#include <QScopedValueRollback>
#include <Qt>

#include <string_view>

class CellEditor;
class GridStore;
class QWidget;

// The cell editor with where it stands and what the grid is doing to it, as
// one unit: the grid says where its current cell is, and this opens, moves,
// reloads or hides the editor there. The editor's text is written back in
// its cell's own encoding, so an edit of an old single-byte text keeps it
// single-byte.
class EditorPlacement {
public:
    // The editor is made as a child of `grid`, hidden.
    explicit EditorPlacement(QWidget* grid);
    EditorPlacement(const EditorPlacement&) = delete;
    EditorPlacement& operator=(const EditorPlacement&) = delete;

    CellEditor* Editor() const { return editor_; }
    bool IsOpen() const;
    // Open over cell (col, row) and showing its text.
    bool Shows(int col, int row) const { return col == col_ && row == row_ && IsOpen(); }
    // The cell whose text the editor shows; -1 while closed.
    int Col() const { return col_; }
    int Row() const { return row_; }

    // Whether the grid has been on screen: until then a write opens nothing.
    bool WasShown() const { return mode_ != Mode::Unshown; }
    // Open on the current cell, unless that has no area in view.
    bool Wanted() const { return mode_ == Mode::Open || mode_ == Mode::Focused; }
    // The grid is on screen for the first time.
    void Shown();
    // The grid or its editor took the focus; false when it held it already.
    bool Enter();
    // The focus went to another control: the editor closes. True when the
    // grid held the focus until now.
    bool Leave();
    // The editor opens on the current cell, focused or not.
    void Want();

    // Over cell (col, row) at `area` (hidden when empty), showing the cell's
    // text afresh when it arrives there, opens or `reload` asks; it takes
    // the focus from the grid that holds it.
    void Place(const QRect& area, int col, int row, const GridStore& store, bool reload, Qt::FocusReason reason);
    // Hidden; the focus it held stays with the grid.
    void Hide();
    // After a column move: the text shown now stands in column `col`.
    void FollowColumn(int col) { col_ = col; }

    enum class Task { None, Writing, Refocusing };

    // The grid takes the focus from the editor it hides: not the user
    // entering the grid.
    bool Refocusing() const { return task_ == Task::Refocusing; }
    // The editor's text is on its way into the store: not a write from
    // elsewhere, which the editor would show afresh.
    bool Writing() const { return task_ == Task::Writing; }
    // Marks the editor's own write for as long as it lives.
    [[nodiscard]] QScopedValueRollback<Task> WhileWriting();
    // The editor's text as its cell's bytes.
    EncodedCell Encode(const QString& text);

private:
    enum class Mode {
        Unshown,  // the grid was never on screen: a write opens nothing
        Closed,   // the focus is elsewhere
        Open,     // opened by a write or a press while the focus is elsewhere
        Focused,  // the grid or its editor holds the focus; the wheel works the grid
    };

    QWidget* grid_;
    CellEditor* editor_;
    Mode mode_ = Mode::Unshown;
    Task task_ = Task::None;
    int col_ = -1;
    int row_ = -1;
    CellEncoding encoding_ = CellEncoding::Utf8;
};
