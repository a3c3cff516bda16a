#pragma once

#include "gridview/cellpainter.h"
#include "gridview/editorplacement.h"
#include "gridview/gridannouncer.h"
#include "gridview/gridgeometry.h"
#include "gridview/gridmenu.h"
#include "gridview/gridreadout.h"
#include "gridview/headerdrag.h"
#include "gridview/wheelnotches.h"
#include "grid/gridobserver.h"
#include "grid/gridstore.h"

#include <QFrame>

#include <functional>
#include <memory>

struct CellMove;
class QAction;
class QLineEdit;

// Reproduces the VCL's TStringGrid as the position grid uses it.
//
// The position grid as the user sees and works it: shows the texts of a
// GridStore, edits them in place and raises Click() on the user actions that
// evaluate the rows.
//
// Row 0 is a fixed header row; rows 1 and below hold positions. The view
// scrolls by whole rows and columns, only to keep the current cell fully in
// sight, and paints just the rows it shows, so a million rows cost no more
// than ten.
//
// The widget holds the current cell, the view and the failure mark, and
// composes the rest: the editor with its placement (EditorPlacement), the
// painting of a cell (CellPainter), keys and wheel notches (CellMove,
// WheelNotches), header drags (HeaderDrag), its menu (GridMenu) and what
// assistive technology is told (GridAnnouncer), which reads it as a
// GridReadout.
class StringGrid : public QFrame, public GridReadout, private GridObserver {
    Q_OBJECT

public:
    static constexpr int RowHeight = GridGeometry::RowHeight;
    static constexpr int GridLine = GridGeometry::GridLine;

    // Shows `store` from now on: every change of it, by any writer, shows
    // here. Should the store end first, the grid shows an empty one.
    explicit StringGrid(GridStore& store, QWidget* parent = nullptr);
    ~StringGrid() override;

    GridStore& Store() const { return *store_; }

    // Column widths in pixels. Setting the default width drops every
    // column's own width.
    int DefaultColWidth() const;
    void SetDefaultColWidth(int width);
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);

    // The current cell; never in row 0.
    int Col() const override { return col_; }
    int Row() const override { return row_; }
    // The current cell goes to (col, row), clamped to the position rows, as
    // a key would take it but without raising Click(): for a change the
    // program shows, such as an undone edit.
    void SetCurrentCell(int col, int row);

    // The first position row and the first column in view.
    int TopRow() const override { return topRow_; }
    int LeftCol() const { return leftCol_; }

    // The part of cell (col, row) in view, in the grid's coordinates, without
    // its grid lines; empty when the cell is out of view or hidden.
    QRect CellRect(int col, int row) const override;

    bool IsEditorOpen() const;
    QLineEdit* Editor() const;
    // Whether the grid or its editor holds the keyboard focus.
    bool HasGridFocus() const override;

    // The column and row at x and y in the grid's coordinates, -1 outside
    // the cells; row 0 is the header row.
    int ColumnAt(int x) const override;
    int RowAt(int y) const override;

    // An empty row put in above the current cell's row, or that row taken
    // out; the current cell stays in its column on the row now standing where
    // it was. The only position row is emptied instead of taken out. Neither
    // raises Click(). Both are in the grid's context menu and on keys.
    void InsertRow();
    void DeleteRow();
    QAction* InsertRowAction() const { return menu_.InsertRow(); }
    QAction* DeleteRowAction() const { return menu_.DeleteRow(); }
    // A group of a window's own commands for the grid's context menu, below
    // the row commands (and above the editor's); the window keeps them.
    void AddMenuActions(const QList<QAction*>& actions) { menu_.AddGroup(actions); }

    // The cell at which an evaluation failed, framed and flagged until
    // cleared, moved with its row and column, and cleared by an edit of its
    // text; -1 for none.
    void MarkFailedCell(int col, int row);
    void ClearFailedCell() { MarkFailedCell(-1, -1); }
    int FailedCol() const { return failedCol_; }
    int FailedRow() const { return failedRow_; }

    // The store writes made while one lives are the user's edits of cells:
    // each takes the failure mark from a cell it writes. Typing, a paste and
    // a screen reader's text go through one already; an undo of the user's
    // edits opens one around its writes (outside any GridStore::Batch).
    class UserEdit {
    public:
        explicit UserEdit(StringGrid& grid) : grid_(grid) { ++grid_.userEdits_; }
        ~UserEdit() { --grid_.userEdits_; }
        UserEdit(const UserEdit&) = delete;
        UserEdit& operator=(const UserEdit&) = delete;

    private:
        StringGrid& grid_;
    };

    // The selected range's texts as shown, a tab between cells and "\n"
    // after each row; empty when the range is the current cell alone.
    QString SelectedRangeText() const;

    // GridReadout
    QWidget* Widget() const override { return const_cast<StringGrid*>(this); }
    int RowCount() const override { return store_->RowCount(); }
    std::string_view CellBytes(int col, int row) const override { return store_->Cell(col, row); }
    QLineEdit* EditorOver(int col, int row) const override;
    void EditCell(int col, int row, int start, int end, const QString& text) override;

signals:
    void Click();
    // The current cell left cell (col, row) for another, by any move: the
    // end of whatever the user was typing there.
    void CurrentCellLeft(int col, int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // GridObserver
    void CellsChanged(const ChangedCells& cells) override;
    void RowCountChanged(int oldCount, int newCount) override;
    void ColumnMoved(int from, int to) override;
    // The current cell keeps its place, now on the row standing there.
    void RowsShifted(int row, int by, int oldCount, int newCount) override;
    void StoreEnded() override;

    // The grid's menu at `globalPos`; from the editor, with its own commands below.
    void ShowMenu(const QPoint& globalPos, bool withEditorCommands);
    void ShowMenuAtCurrentCell();
    // Ctrl+C on a range of cells; false when there is none to copy.
    bool CopyRange();

    // Where the cells are in the view as it is now.
    GridGeometry Geometry() const;
    int LastRow() const { return store_->RowCount() - 1; }

    void ScrollIntoView(int col, int row);
    // The current cell goes to (col, row) and into view; with `extend` the
    // selected range stretches to it.
    void MoveTo(int col, int row, bool extend);
    void Apply(const CellMove& move);
    // After the row count changed to `newCount`: the current cell moves up
    // into the rows left, if it has to, and the view with it. True when it
    // moved.
    bool KeepCurrentCellIn(int newCount);
    void UpdateRows(int first, int last);

    void EnterGrid();
    void LeaveGrid(Qt::FocusReason reason);
    // Opens, moves or closes the editor to match the current cell; `reload`
    // shows the cell's text afresh even where the editor already was.
    void PlaceEditor(bool reload = false, Qt::FocusReason reason = Qt::OtherFocusReason);
    // The one path of the user's edits into the store: the editor's text,
    // and a screen reader's text for another cell.
    void WriteCell(int col, int row, const QString& text);
    void WriteEditorText(const QString& text);
    void Wheel(const QWheelEvent& event);
    // How cell (col, row) is painted, as the view stands.
    CellPainter::Look LookOf(int col, int row, bool focused) const;

    // After texts of rows first..last were written (those for which
    // written(col, row) holds): a user's edit takes the failure mark,
    // assistive technology is told, and the editor shows its cell's new text.
    void TextsWritten(int first, int last, const std::function<bool(int, int)>& written);
    // Tells assistive technology of the texts written in view.
    void AnnounceTexts(int firstRow, int lastRow, const std::function<bool(int, int)>& written);
    void AnnounceCurrentCell() { announcer_.CurrentCell(); }

    GridStore* store_;
    // The empty store shown once the store shown before has ended.
    std::unique_ptr<GridStore> ended_;
    EditorPlacement editor_;
    GridMenu menu_;
    GridAnnouncer announcer_;
    GridGeometry::Widths widths_;
    int defaultWidth_ = 64;

    int col_ = 0;
    int row_ = 1;
    // The other corner of the selected range; only drawn, never read.
    int anchorCol_ = 0;
    int anchorRow_ = 1;
    int topRow_ = 1;
    int leftCol_ = 0;

    WheelNotches wheel_;
    HeaderDrag drag_;

    int failedCol_ = -1;
    int failedRow_ = -1;
    // UserEdit objects alive.
    int userEdits_ = 0;
};
