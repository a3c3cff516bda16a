#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The program's command line, read before Qt opens a display: --help and
// --version are answered without one, an option the program doesn't know is
// refused, and Qt's own options (-platform, -style, -geometry ...) are left
// for QApplication, which reads them from the same arguments.
class CommandLine {
public:
    CommandLine(int argc, char** argv);

    // The exit status when the program ends here, having written its answer
    // to standard output or error: 0 after --help or --version, 2 for an
    // unknown option or an argument, 1 when no display can be opened. None
    // when the window is to be opened; a display Qt then still fails to open
    // is reported in one line with status 1 too, in place of Qt's abort.
    std::optional<int> EndsHere() const;

    static QString Version();
    static QString UsageText();

private:
    // Qt's options with their values taken out.
    QStringList ours_;
    // The platforms Qt is asked for by -platform, if any.
    QString platform_;
    // The X display named by -display, if any.
    QString display_;
};
