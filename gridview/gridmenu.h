#pragma once

#include <QList>

class QAction;
class QLineEdit;
class QPoint;
class QWidget;

// The grid's context menu: its row commands, the groups of commands a
// window adds (undo, export …), and, opened from the cell editor, the
// editor's own commands below them. The row commands and the menu's key
// (Shift+F10) are the grid's actions, working while the grid or its editor
// has the focus.
class GridMenu {
public:
    // The actions are made as the grid's.
    explicit GridMenu(QWidget* grid);
    GridMenu(const GridMenu&) = delete;
    GridMenu& operator=(const GridMenu&) = delete;

    QAction* InsertRow() const { return insertRow_; }
    QAction* DeleteRow() const { return deleteRow_; }
    // Shift+F10: the grid opens the menu at its current cell.
    QAction* MenuKey() const { return menuKey_; }

    // A group of commands shown below those there already, set off by a
    // separator. The caller keeps them; the menu only shows them.
    void AddGroup(const QList<QAction*>& actions);

    // Opens the menu at `globalPos` without waiting for it to close, so the
    // event that opened it is not held up; with the editor's commands when
    // `editor` is given.
    void Popup(const QPoint& globalPos, QLineEdit* editor) const;

private:
    QWidget* grid_;
    QAction* insertRow_;
    QAction* deleteRow_;
    QAction* menuKey_;
    QList<QList<QAction*>> groups_;
};
