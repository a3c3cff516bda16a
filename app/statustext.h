#pragma once

#include <QString>
#include <QTime>

#include "calc/failedcell.h"

class Exception;
class GridStore;

// The texts of the status bar, as functions of what happened: which data
// file the window works on and how it went, and where an evaluation failed.
class StatusText {
public:
    static QString Loaded(const QString& file, long long positions);
    static QString Missing(const QString& file);
    static QString Unreadable(const QString& file);
    static QString Saved(const QString& file, const QTime& time);
    // One of the above, where the file was first rolled back from a save
    // that was interrupted.
    static QString AfterRollBack(const QString& status);

    // `Row 3, Buy: "abc" is not a number`. `column` names the cell's column
    // (its header, trimmed) or the commission box, `text` is the text the
    // cell or the box shows.
    static QString Failed(const FailedCell& cell, const QString& column, const QString& text, const Exception& failure);
    // The same for a failed evaluation of `store`, which carries its cell:
    // a cell's column is named by its header in row 0, trimmed, and its text
    // decoded as the grid shows it; the commission box by its `caption`,
    // with the `commission` text it holds.
    static QString Failed(const Exception& failure, const GridStore& store, const QString& caption,
                          const QString& commission);
};
