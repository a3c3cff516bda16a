#pragma once

#include <QAccessible>
#include <QPointer>

class GridReadout;
class QLineEdit;
class QWidget;

// One cell of the position grid for assistive technology: its text as the
// grid shows it, its row and column, and whether it is the current cell.
// A cell of row 0 is a column header, named by its text without the blanks
// around it.
//
// The current cell is where the keyboard is, so it is the one object that
// says it is focused; the cell editor over it stays out of sight, and the
// cell reads and edits its text instead: the caret and selection are the
// editor's, and what a client writes is typed into the editor, so it obeys
// the same rules as the user's typing. Any other cell takes a client's text
// under the same rules from the view (GridReadout::EditCell). A cell keeps
// nothing but its place, and reads the view whenever it is asked.
class StringGridCellAccessible : public QAccessibleInterface,
                                 public QAccessibleTableCellInterface,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface {
public:
    StringGridCellAccessible(QWidget* widget, GridReadout& view, int col, int row);

    // QAccessibleInterface
    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableCellInterface; rows count from the first position row.
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override;
    int rowExtent() const override;
    QAccessibleInterface* table() const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    bool IsHeader() const { return row_ == 0; }
    // The editor while it shows this cell's text, else null.
    QLineEdit* Editor() const;
    QString Text() const;

    // The view while its widget lives.
    QPointer<QWidget> widget_;
    GridReadout* view_;
    int col_;
    int row_;
};
