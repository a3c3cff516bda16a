#pragma once

#include <QString>

#include <optional>

// The program without its window, for scripts: --evaluate reads data.pdb in
// the working directory, evaluates every row as "Reload data" followed by a
// click in the grid does, and saves it as "Save" does. It needs no display
// and makes no application object.
class HeadlessRun {
public:
    struct Options {
        bool evaluate = false;
        // The commission box's text; none for the window's default.
        std::optional<QString> commission;
    };

    // Runs it, telling on standard error what went wrong: 0 once saved; 1
    // when the file could not be read (nothing is written then), a row
    // failed (said as the status bar says it; nothing is written, no
    // partly evaluated rows either) or the save failed (the file is as it
    // was).
    static int Run(const Options& options);

    // `text` as it may go to a terminal: control characters, from a cell or
    // a file name, would act on it instead of showing, so each is written
    // as \xNN. "a\0b" gives "a\x00b".
    static QString Printable(const QString& text);
};
