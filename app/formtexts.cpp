/*
 * Supplies the shared texts; the default commission uses the separator current at the call, so
 * number formats must be read first.
 */
#include "app/formtexts.h"

#include "calc/numberformatsettings.h"

void FormTexts::WriteHeaders(GridStore& store) {
    for (int col = 0; col < GridStore::ColCount; ++col) store.SetCell(col, 0, Headers[col]);
}

QString FormTexts::CommissionCaption() { return QStringLiteral("Comission"); }

QString FormTexts::DefaultCommission() {
    return QStringLiteral("     9") + QLatin1Char(NumberFormatSettings::Current().DecimalSeparator) +
           QStringLiteral("99");
}
