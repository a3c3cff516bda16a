#pragma once

#include <QAccessible>
#include <QPointer>

class QLineEdit;

// The cell editor as assistive technology sees it: not at all. The current
// cell stands for it (StringGridCellAccessible), so the editor answers as an
// object that is no longer there; what Qt tells of it on its own, taking the
// keyboard or a change of its text, reaches no client as a second focused
// object, and the grid tells the same as the current cell's.
class CellEditorAccessible : public QAccessibleInterface, public QAccessibleTextInterface {
public:
    explicit CellEditorAccessible(QLineEdit* editor);

    // QAccessibleInterface
    bool isValid() const override;
    QObject* object() const override;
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

    // QAccessibleTextInterface: empty, so the text events Qt sends for the
    // editor go nowhere instead of being refused with a warning.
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

private:
    QPointer<QLineEdit> editor_;
};
