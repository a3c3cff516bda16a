#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "app/headlessrun.h"

// The program's command line, read before Qt opens a display: --help and
// --version are answered without one, -C changes the working directory,
// --evaluate asks for a run without the window, an option the program
// doesn't know is refused, and Qt's own options (-platform, -style,
// -geometry ...) are left for QApplication, which reads them from the same
// arguments.
class CommandLine {
public:
    CommandLine(int argc, char** argv);

    // The exit status when the program ends here, having written its answer
    // to standard output or error: 0 after --help or --version, 1 when that
    // answer can't be written, a -C directory can't be entered or no display
    // can be opened, 2 for an unknown option, an option without its value or
    // with one it takes none, or an argument. None when the program goes on,
    // in the directory -C named: with a run without the window when
    // Headless() says so, else with the window; a display Qt then still
    // fails to open is reported in one line with status 1 too, in place of
    // Qt's abort.
    std::optional<int> EndsHere() const;

    // What to do instead of opening the window, if anything.
    const std::optional<HeadlessRun::Options>& Headless() const { return headless_; }

    static QString Version();
    static QString UsageText();

private:
    void Read(const QStringList& arguments);
    // Reads our option `argument` (the next ones, from `next` on, may hold
    // its value); returns how many of those it took.
    int ReadOption(const QString& argument, const QStringList& arguments, qsizetype next);
    void Refuse(const QString& message);

    // The first thing wrong with the arguments, as told on standard error.
    QString error_;
    bool help_ = false;
    bool version_ = false;
    // Each -C in turn, a relative one from the one before.
    QStringList directories_;
    std::optional<QString> commission_;
    std::optional<HeadlessRun::Options> headless_;
    // The platforms Qt is asked for by -platform, if any.
    QString platform_;
    // The X display named by -display, if any.
    QString display_;
};
