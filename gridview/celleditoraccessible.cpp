/*
 * Answers accessibility queries about the editor with constants: no children, no text, an empty
 * rectangle, an invalid and invisible state. Setters and selection calls do nothing, so nothing a
 * client sends reaches the widget. Only object() and parent() look at the editor, through a
 * QPointer that turns null once the widget is destroyed.
 */
#include "gridview/celleditoraccessible.h"

#include <QLineEdit>

CellEditorAccessible::CellEditorAccessible(QLineEdit* editor) : editor_(editor) {}

// False even while the editor exists and object() still returns it.
bool CellEditorAccessible::isValid() const { return false; }

QObject* CellEditorAccessible::object() const { return editor_; }

QAccessibleInterface* CellEditorAccessible::childAt(int, int) const { return nullptr; }

QAccessibleInterface* CellEditorAccessible::parent() const {
    // This interface can outlive the widget, so the pointer is tested before parentWidget() is
    // called.
    return editor_ ? QAccessible::queryAccessibleInterface(editor_->parentWidget()) : nullptr;
}

QAccessibleInterface* CellEditorAccessible::child(int) const { return nullptr; }

int CellEditorAccessible::childCount() const { return 0; }

int CellEditorAccessible::indexOfChild(const QAccessibleInterface*) const { return -1; }

QString CellEditorAccessible::text(QAccessible::Text) const { return {}; }

void CellEditorAccessible::setText(QAccessible::Text, const QString&) {}

QRect CellEditorAccessible::rect() const { return {}; }

QAccessible::Role CellEditorAccessible::role() const { return QAccessible::EditableText; }

QAccessible::State CellEditorAccessible::state() const {
    QAccessible::State state;
    state.invalid = true;
    state.invisible = true;
    return state;
}

void* CellEditorAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast matters: with two base classes, a plain this converted to void* would not point at
    // the text interface part.
    return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
}

// Both outputs are written, so a caller never reads uninitialised offsets; 0 to 0 is an empty
// range.
void CellEditorAccessible::selection(int, int* startOffset, int* endOffset) const { *startOffset = *endOffset = 0; }

int CellEditorAccessible::selectionCount() const { return 0; }

void CellEditorAccessible::addSelection(int, int) {}

void CellEditorAccessible::removeSelection(int) {}

void CellEditorAccessible::setSelection(int, int, int) {}

int CellEditorAccessible::cursorPosition() const { return 0; }

void CellEditorAccessible::setCursorPosition(int) {}

QString CellEditorAccessible::text(int, int) const { return {}; }

int CellEditorAccessible::characterCount() const { return 0; }

QRect CellEditorAccessible::characterRect(int) const { return {}; }

// -1 means no character there, in keeping with a characterCount() of 0.
int CellEditorAccessible::offsetAtPoint(const QPoint&) const { return -1; }

void CellEditorAccessible::scrollToSubstring(int, int) {}

QString CellEditorAccessible::attributes(int, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    return {};
}
