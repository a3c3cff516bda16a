/*
 * Offers each object to the grid's factory first, then matches the main window by class name; null
 * leaves the object to Qt's other factories.
 */
#include "app/accessiblefactory.h"

#include "app/tform1.h"
#include "gridview/gridviewaccessiblefactory.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface* Create(const QString& className, QObject* object) {
    if (QAccessibleInterface* grid = CreateGridViewAccessible(className, object)) return grid;
    if (className == QLatin1String(TForm1::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

}  // namespace

void InstallAccessibleFactory() { QAccessible::installFactory(Create); }
