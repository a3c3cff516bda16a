#pragma once

#include <QWidget>

class GridStore;

// The position grid as the user sees and works it: shows the texts of a
// GridStore, edits them in place and raises Click() on the user actions that
// evaluate the rows.
class StringGrid : public QWidget {
    Q_OBJECT

public:
    explicit StringGrid(GridStore& store, QWidget* parent = nullptr);
    ~StringGrid() override;

    GridStore& Store() const { return store_; }

    // Column widths in pixels. Setting the default width drops every
    // column's own width.
    int DefaultColWidth() const;
    void SetDefaultColWidth(int width);
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);

    // The current cell; never in row 0.
    int Col() const;
    int Row() const;

signals:
    void Click();

private:
    GridStore& store_;
};
