#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <unordered_map>

class GridReadout;

// What the grid view tells assistive technology, as a Qt table view tells
// it, and what it has told so far. The view calls it where its own state
// changes (the current cell, the focus, texts, rows) and with its editor's
// changes, which are told as the current cell's: the editor itself stays
// out of sight. Each call does nothing while no assistive technology
// listens, and only what changed is told: a cell already focused is not
// focused again, and a write that leaves a text as it was says nothing.
class GridAnnouncer {
public:
    explicit GridAnnouncer(const GridReadout& view) : view_(view) {}

    // The current cell after a move, or after the grid or its editor took
    // the keyboard: the cell left is unselected, the new one selected and
    // focused. Nothing when the focus already is on that cell.
    void CurrentCell();
    // The grid or its editor took the keyboard: the next CurrentCell tells
    // the current cell again, as the focus is no longer on it.
    void FocusEntered() { focused_ = -1; }
    // Texts were written (those for which written(col, row) holds) in the
    // header row if `header`, and in rows first..last, the rows in view
    // among those written: the cells in view whose texts differ from what
    // they showed before say their new texts, and no others.
    void TextsWritten(bool header, int first, int last, const std::function<bool(int, int)>& written);
    void RowCountChanged(int oldCount, int newCount);
    // A row was put in at `row`, or taken out there.
    void RowShifted(int row, bool inserted);

    // The editor's text, caret and selection changed.
    void EditorTextChanged(const QString& text);
    void EditorCursorMoved(int position);
    void EditorSelectionChanged();

private:
    // Remembers what every cell in view shows now.
    void RememberView();
    // Cells of rows at and below the row count are gone.
    void ForgetRowsGone();
    bool EditorIsOnFocusedCell() const;

    const GridReadout& view_;
    // The cell last told as focused and as selected; -1 for none.
    int focused_ = -1;
    int selected_ = -1;
    // A digest of the text of each cell in view when last told.
    std::unordered_map<int, std::size_t> shown_;
    // The editor's text as last told, and the cell it was on.
    QString editorText_;
    int editorCell_ = -1;
};
