/*
 * Builds the status bar's sentences from the values passed in and keeps no state. For a failed
 * evaluation, the second Failed() looks up the column's name and the cell's text and hands them to
 * the first, which picks the reason by the cell's cause and, for a failed result, by the
 * exception's type.
 */
#include "app/statustext.h"

#include "calc/exception.h"
#include "grid/gridstore.h"
#include "gridview/celltext.h"

namespace {

// Enough of a text to find it by; the cell holds the rest.
constexpr qsizetype QuotedLength = 40;

QString Quoted(const QString& text) {
    // A text of 45 characters shows its first 40 and an ellipsis; one of exactly 40 stays whole.
    const QString shown = text.size() > QuotedLength ? text.left(QuotedLength) + QChar(0x2026) : text;
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

QString WhyNoResult(const Exception& failure) {
    // Only the exception's type is looked at, and one that is neither of the two tested here gets
    // the overflow text.
    if (dynamic_cast<const EZeroDivide*>(&failure)) return QStringLiteral("division by zero");
    // 0 / 0, in practice: a zero buy total with a zero profit.
    if (dynamic_cast<const EInvalidOp*>(&failure)) return QStringLiteral("zero divided by zero");
    // An overflow, or a figure beyond single precision when it is rounded.
    return QStringLiteral("the result is too large");
}

}  // namespace

QString StatusText::Loaded(const QString& file, long long positions) {
    return positions == 1 ? QStringLiteral("%1: 1 position read").arg(file)
                          : QStringLiteral("%1: %2 positions read").arg(file).arg(positions);
}

QString StatusText::Missing(const QString& file) {
    return QStringLiteral("%1 is missing; Save will create it").arg(file);
}

QString StatusText::Unreadable(const QString& file) { return QStringLiteral("%1 could not be read").arg(file); }

QString StatusText::Saved(const QString& file, const QTime& time) {
    // Both arguments go in with one call, so a "%2" inside the file name isn't taken for the place
    // of the time.
    return QStringLiteral("%1 saved at %2").arg(file, time.toString(QStringLiteral("HH:mm:ss")));
}

QString StatusText::AfterRollBack(const QString& status) {
    return status + QStringLiteral(", after rolling back an interrupted save");
}

QString StatusText::Failed(const FailedCell& cell, const QString& column, const QString& text,
                           const Exception& failure) {
    QString why;
    switch (cell.cause) {
        case FailedCell::Cause::NotANumber:
            why = Quoted(text) + QStringLiteral(" is not a number");
            break;
        case FailedCell::Cause::NotAPrice:
            why = Quoted(text) + QStringLiteral(" is not a price");
            break;
        case FailedCell::Cause::Result:
            why = WhyNoResult(failure);
            break;
    }
    // The row can go in first because it is a plain number. Column and reason follow in one call,
    // so a percent sign typed into a cell can't be mistaken for a place marker.
    return QStringLiteral("Row %1, %2: %3").arg(cell.row).arg(column, why);
}

QString StatusText::Failed(const Exception& failure, const GridStore& store, const QString& caption,
                           const QString& commission) {
    const FailedCell cell = failure.Cell().value_or(FailedCell{});
    // The commission box is no column of the store, so it has to be caught before store.Cell() is
    // asked for it.
    if (cell.col == FailedCell::Commission) return Failed(cell, caption, commission, failure);
    return Failed(cell, DecodeCell(store.Cell(cell.col, 0)).trimmed(), DecodeCell(store.Cell(cell.col, cell.row)),
                  failure);
}
