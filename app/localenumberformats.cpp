/*
 * Takes the system's locale, not QLocale's default, and replaces the process-wide separators with
 * its own, passed as UTF-8.
 */
#include "app/localenumberformats.h"

#include <QLocale>

#include "calc/numberformatsettings.h"

void LocaleNumberFormats::Read() {
    const QLocale locale = QLocale::system();
    NumberFormatSettings::SetCurrent(NumberFormatSettings::FromLocaleStrings(
        locale.decimalPoint().toUtf8().toStdString(), locale.groupSeparator().toUtf8().toStdString()));
}
