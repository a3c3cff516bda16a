#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// How assistive technology sees the grid view's widgets: the grid as a table
// of cells, its cell editor as part of the current cell. Null for any other
// class, so a program's own factory can ask here first.
QAccessibleInterface* CreateGridViewAccessible(const QString& className, QObject* object);
