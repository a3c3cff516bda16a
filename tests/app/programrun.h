#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The environment of the program as a user starts it from a terminal with no
// display: no X or Wayland display, no platform chosen, an empty runtime
// folder, plus `environment` ("NAME=value").
inline QProcessEnvironment WithoutDisplay(const QString& runtimeFolder, const QStringList& environment) {
    QProcessEnvironment result = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        result.remove(QString::fromLatin1(name));
    result.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    for (const QString& setting : environment) result.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    return result;
}
