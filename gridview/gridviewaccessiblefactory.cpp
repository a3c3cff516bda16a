/*
 * Picks the accessible object for a grid or cell editor by class name, making a new one at each
 * call.
 */
#include "gridview/gridviewaccessiblefactory.h"

#include "gridview/celleditor.h"
#include "gridview/celleditoraccessible.h"
#include "gridview/stringgrid.h"
#include "gridview/stringgridaccessible.h"

#include <QAccessible>

QAccessibleInterface* CreateGridViewAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(StringGrid::staticMetaObject.className())) {
        // The name that matched is the object's own class or a base of it, which the cast relies
        // on.
        auto* grid = static_cast<StringGrid*>(object);
        return new StringGridAccessible(grid, *grid);
    }
    if (className == QLatin1String(CellEditor::staticMetaObject.className()))
        return new CellEditorAccessible(static_cast<CellEditor*>(object));
    return nullptr;
}
