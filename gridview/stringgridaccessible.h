#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

#include <cstddef>
#include <functional>
#include <unordered_map>

class StringGrid;

// What assistive technology sees of the position grid: a table of 8 columns
// and one row per position row, whose column headers are the texts of row 0,
// the same view Qt's item views give. Children are numbered like the grid's
// own cells, row by row from the header row (child row * 8 + col). Cells are
// made when first asked for and live as long as the table.
//
// The cell editor is not a child: the current cell stands for it (see
// StringGridCellAccessible), so moving through the grid moves the focus
// from cell to cell, as in a Qt table view.
class StringGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit StringGridAccessible(StringGrid* grid);
    ~StringGridAccessible() override;

    // The child index of cell (col, row).
    static int ChildIndex(int col, int row);

    // What the grid tells assistive technology, as a Qt table view tells it;
    // each does nothing while none listens.
    //
    // The current cell after a move, or after the grid or its editor took
    // the keyboard: the cell left is unselected, the new one selected and
    // focused. Nothing when the focus already is on that cell.
    static void CurrentCellChanged(StringGrid* grid);
    // The grid or its editor took the keyboard: the next CurrentCellChanged
    // tells the current cell again, as the focus is no longer on it.
    static void FocusEntered(StringGrid* grid);
    // Texts were written (those for which written(col, row) holds) in the
    // header row if `header`, and in rows firstRow..lastRow, the rows in view
    // among those written: the cells in view whose texts differ from what
    // they showed before say their new texts, and no others.
    static void TextsWritten(StringGrid* grid, bool header, int firstRow, int lastRow,
                             const std::function<bool(int, int)>& written);
    static void RowCountChanged(StringGrid* grid, int oldCount, int newCount);
    // A row was put in at `row`, or taken out there.
    static void RowShifted(StringGrid* grid, int row, bool inserted);

    StringGrid* Grid() const;

    // QAccessibleInterface
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface; rows count from the first position row.
    QAccessibleInterface* caption() const override;
    QAccessibleInterface* summary() const override;
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // The interface of cell (col, row) of the grid, row 0 being the headers.
    QAccessibleInterface* Cell(int col, int row) const;

private:
    static StringGridAccessible* Of(StringGrid* grid);

    void AnnounceCurrentCell();
    void AnnounceTexts(bool header, int firstRow, int lastRow, const std::function<bool(int, int)>& written);
    // Remembers what every cell in view shows now.
    void RememberView();
    // The editor's changes, told as the current cell's.
    void EditorTextChanged(const QString& text);
    void EditorCursorMoved(int position);
    void EditorSelectionChanged();
    bool EditorIsOnFocusedCell() const;

    // Registered ids of the cells made so far, by child index.
    mutable std::unordered_map<int, QAccessible::Id> cells_;
    // The cell last told as focused and as selected; -1 for none.
    int focused_ = -1;
    int selected_ = -1;
    // A digest of the text of each cell in view when last told.
    std::unordered_map<int, std::size_t> shown_;
    // The editor's text as last told, and the cell it was on.
    QString editorText_;
    int editorCell_ = -1;
};
