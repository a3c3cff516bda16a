#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

#include <unordered_map>

class GridReadout;

// What assistive technology sees of the position grid: a table of 8 columns
// and one row per position row, whose column headers are the texts of row 0,
// the same view Qt's item views give. Children are numbered like the grid's
// own cells, row by row from the header row (GridReadout::ChildIndex).
// Cells are made when first asked for and live as long as the table; apart
// from them it keeps nothing, and reads the view whenever it is asked. The
// view itself tells what changes (GridAnnouncer).
//
// The cell editor is not a child: the current cell stands for it (see
// StringGridCellAccessible), so moving through the grid moves the focus
// from cell to cell, as in a Qt table view.
class StringGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    StringGridAccessible(QWidget* widget, GridReadout& view);
    ~StringGridAccessible() override;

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

private:
    // The interface of cell (col, row) of the grid, row 0 being the headers.
    QAccessibleInterface* Cell(int col, int row) const;

    GridReadout& view_;
    // Registered ids of the cells made so far, by child index.
    mutable std::unordered_map<int, QAccessible::Id> cells_;
};
