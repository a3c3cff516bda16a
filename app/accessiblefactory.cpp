#include "app/accessiblefactory.h"

#include "app/celleditor.h"
#include "app/celleditoraccessible.h"
#include "app/stringgrid.h"
#include "app/stringgridaccessible.h"
#include "app/tform1.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface* Create(const QString& className, QObject* object) {
    if (className == QLatin1String(StringGrid::staticMetaObject.className()))
        return new StringGridAccessible(static_cast<StringGrid*>(object));
    if (className == QLatin1String(CellEditor::staticMetaObject.className()))
        return new CellEditorAccessible(static_cast<CellEditor*>(object));
    if (className == QLatin1String(TForm1::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

}  // namespace

void InstallAccessibleFactory() { QAccessible::installFactory(Create); }
