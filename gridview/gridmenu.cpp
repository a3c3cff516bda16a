#include "gridview/gridmenu.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

GridMenu::GridMenu(QWidget* grid)
    : grid_(grid),
      insertRow_(new QAction(QStringLiteral("&Insert row"), grid)),
      deleteRow_(new QAction(QStringLiteral("&Delete row"), grid)),
      menuKey_(new QAction(grid)) {
    insertRow_->setObjectName(QStringLiteral("InsertRow"));
    // One sequence each. Qt's key mapping already finds Ctrl+Plus in Shift+=
    // (a US keyboard), in a plus key of its own and in the keypad's; a second
    // sequence that also matched would make the key ambiguous, and it would
    // do nothing.
    insertRow_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus)});
    deleteRow_->setObjectName(QStringLiteral("DeleteRow"));
    deleteRow_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    menuKey_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    for (QAction* action : {insertRow_, deleteRow_, menuKey_}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        grid->addAction(action);
    }
}

void GridMenu::AddGroup(const QList<QAction*>& actions) {
    if (!actions.isEmpty()) groups_.append(actions);
}

void GridMenu::Popup(const QPoint& globalPos, QLineEdit* editor) const {
    QMenu* menu = editor ? editor->createStandardContextMenu() : new QMenu(grid_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* first = menu->actions().value(0);
    menu->insertActions(first, {insertRow_, deleteRow_});
    for (const QList<QAction*>& group : groups_) {
        menu->insertSeparator(first);
        menu->insertActions(first, group);
    }
    if (first) menu->insertSeparator(first);
    menu->popup(globalPos);
}
