#pragma once

#include "gridview/celltext.h"
#include "gridview/gridgeometry.h"
#include "gridview/headerdrag.h"
#include "gridview/wheelnotches.h"
#include "grid/gridobserver.h"
#include "grid/gridstore.h"

#include <QFrame>

#include <functional>

class CellEditor;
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
class StringGrid : public QFrame, private GridObserver {
    Q_OBJECT

public:
    static constexpr int RowHeight = GridGeometry::RowHeight;
    static constexpr int GridLine = GridGeometry::GridLine;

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

    // The first position row and the first column in view.
    int TopRow() const { return topRow_; }
    int LeftCol() const { return leftCol_; }

    // The part of cell (col, row) in view, in the grid's coordinates, without
    // its grid lines; empty when the cell is out of view or hidden.
    QRect CellRect(int col, int row) const;

    bool IsEditorOpen() const;
    QLineEdit* Editor() const;
    // Whether the grid or its editor holds the keyboard focus.
    bool HasGridFocus() const;

    // The column and row at x and y in the grid's coordinates, -1 outside
    // the cells; row 0 is the header row.
    int ColumnAt(int x) const;
    int RowAt(int y) const;

    // An empty row put in above the current cell's row, or that row taken
    // out; the current cell stays in its column on the row now standing where
    // it was. The only position row is emptied instead of taken out. Neither
    // raises Click(). Both are in the grid's context menu and on keys.
    void InsertRow();
    void DeleteRow();
    QAction* InsertRowAction() const { return insertRow_; }
    QAction* DeleteRowAction() const { return deleteRow_; }

    // The cell at which an evaluation failed, framed and flagged until
    // cleared, moved with its row and column, and cleared by an edit of its
    // text; -1 for none.
    void MarkFailedCell(int col, int row);
    void ClearFailedCell() { MarkFailedCell(-1, -1); }
    int FailedCol() const { return failedCol_; }
    int FailedRow() const { return failedRow_; }

    // The selected range's texts as shown, a tab between cells and "\n"
    // after each row; empty when the range is the current cell alone.
    QString SelectedRangeText() const;

signals:
    void Click();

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
    // Where the cell editor stands, and what the grid is doing to it.
    struct EditorState {
        enum class Mode {
            Unshown,  // the grid was never on screen: a write opens nothing
            Closed,   // the focus is elsewhere
            Open,     // opened by a write or a press while the focus is elsewhere
            Focused,  // the grid or its editor holds the focus; the wheel works the grid
        };
        // Changes the grid makes itself, not to be taken for the user's or
        // the store's.
        enum class Task {
            None,
            Writing,     // the editor's text goes into the store
            Refocusing,  // the grid takes the focus from the editor it hides
        };

        Mode mode = Mode::Unshown;
        Task task = Task::None;

        // Open on the current cell, unless that has no area in view.
        bool Wanted() const { return mode == Mode::Open || mode == Mode::Focused; }
    };

    // GridObserver
    void CellsChanged(const ChangedCells& cells) override;
    void RowCountChanged(int oldCount, int newCount) override;
    void ColumnMoved(int from, int to) override;
    // The current cell keeps its place, now on the row standing there.
    void RowsShifted(int row, int by, int oldCount, int newCount) override;

    void CreateActions();
    // The grid's menu at `globalPos`; from the editor, with its own commands below.
    void ShowMenu(const QPoint& globalPos, bool withEditorCommands);
    void ShowMenuAtCurrentCell();
    // Ctrl+C on a range of cells; false when there is none to copy.
    bool CopyRange();

    // Where the cells are in the view as it is now.
    GridGeometry Geometry() const;
    int LastRow() const { return store_.RowCount() - 1; }

    void ScrollIntoView(int col, int row);
    void MoveTo(int col, int row, bool extend);
    void Apply(const CellMove& move);
    void UpdateRows(int first, int last);

    void EnterGrid();
    void LeaveGrid(Qt::FocusReason reason);
    // Opens, moves or closes the editor to match the current cell; `reload`
    // shows the cell's text afresh even where the editor already was.
    void PlaceEditor(bool reload = false, Qt::FocusReason reason = Qt::OtherFocusReason);
    void HideEditor();
    // The editor opens on the current cell, focused or not.
    void WantEditor();
    void WriteEditorText(const QString& text);
    void Wheel(const QWheelEvent& event);
    void DrawCell(QPainter& painter, int col, int row, const QRect& cell) const;

    // After texts of rows first..last were written (those for which
    // written(col, row) holds): assistive technology is told, and the editor
    // shows its cell's new text.
    void TextsWritten(int first, int last, const std::function<bool(int, int)>& written);

    // Tell assistive technology; nothing is done while none listens.
    void AnnounceCurrentCell();
    // The cells of rows firstRow..lastRow for which written(col, row) holds.
    void AnnounceTexts(int firstRow, int lastRow, const std::function<bool(int, int)>& written);
    void AnnounceRowCount(int oldCount, int newCount);

    GridStore& store_;
    CellEditor* editor_;
    GridGeometry::Widths widths_;
    int defaultWidth_ = 64;

    int col_ = 0;
    int row_ = 1;
    // The other corner of the selected range; only drawn, never read.
    int anchorCol_ = 0;
    int anchorRow_ = 1;
    int topRow_ = 1;
    int leftCol_ = 0;

    EditorState editorState_;
    // The cell whose text the editor shows.
    int editorCol_ = -1;
    int editorRow_ = -1;
    CellEncoding editorEncoding_ = CellEncoding::Utf8;
    WheelNotches wheel_;

    QAction* insertRow_ = nullptr;
    QAction* deleteRow_ = nullptr;
    int failedCol_ = -1;
    int failedRow_ = -1;

    HeaderDrag drag_;
};
