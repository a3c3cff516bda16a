/*
 * Reads all arguments into members first and acts on them later. The constructor calls Read, which
 * passes over Qt's options, noting the platform and display, and hands the rest to ReadOption;
 * Refuse keeps the first error. EndsHere then works in a fixed order: error, help, version,
 * directory changes and, if a window is wanted, the search for a display. For a windowed run it
 * finally installs a message handler that takes the place of Qt's abort when no platform plugin
 * starts.
 */
#include "app/commandline.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

const QString ProgramName = QStringLiteral("quillbarn");

// Qt's own options, as QGuiApplication, QApplication and the X11 platform
// read them, with one or two leading dashes.
const QStringList QtOptionsWithValue = {
    QStringLiteral("platform"),
    QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"),
    QStringLiteral("geometry"),
    QStringLiteral("qwindowtitle"),
    QStringLiteral("title"),
    QStringLiteral("qwindowicon"),
    QStringLiteral("icon"),
    QStringLiteral("session"),
    QStringLiteral("style"),
    QStringLiteral("stylesheet"),
    QStringLiteral("display"),
    QStringLiteral("name"),
    QStringLiteral("visual"),
};
const QStringList QtFlags = {
    QStringLiteral("reverse"), QStringLiteral("testability"), QStringLiteral("widgetcount"),
    QStringLiteral("dograb"),  QStringLiteral("nograb"),
};
// Written as -name=value.
const QStringList QtOptionsJoined = {QStringLiteral("style"), QStringLiteral("stylesheet"),
                                     QStringLiteral("qmljsdebugger")};

// "-style", "--style" -> "style"; anything else gives an empty name.
QString OptionName(const QString& argument) {
    if (!argument.startsWith(u'-')) return {};
    // A lone "-" or "--" gives an empty name as well, which Read deals with before it looks up any
    // option.
    return argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
}

enum class Ours { Help, Version, Evaluate, Directory, Commission };

// Our options, by the names they are given with after the dashes.
struct OurOption {
    Ours id;
    QChar shortName;   // given as -C; null for none
    QString longName;  // given as --directory
    bool takesValue;
};

const OurOption OurOptions[] = {
    {Ours::Help, u'h', QStringLiteral("help"), false},
    {Ours::Version, u'v', QStringLiteral("version"), false},
    {Ours::Evaluate, QChar(), QStringLiteral("evaluate"), false},
    {Ours::Directory, u'C', QStringLiteral("directory"), true},
    {Ours::Commission, QChar(), QStringLiteral("commission"), true},
};

// The option `given` names after its dashes ("help" of --help, "C" of -C),
// if it is ours.
const OurOption* FindOption(const QString& given, bool isLong) {
    // Long names must match in full, so --comm is not taken for --commission.
    for (const OurOption& option : OurOptions)
        if (isLong ? option.longName == given : given.size() == 1 && option.shortName == given.front()) return &option;
    return nullptr;
}

QString Environment(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// The platforms Qt tries, in its order, when none is asked for.
QStringList DefaultPlatforms() {
    const QString fromEnvironment = Environment("QT_QPA_PLATFORM");
    // The variable may list several platforms: "wayland;xcb" gives both, in that order.
    if (!fromEnvironment.isEmpty()) return fromEnvironment.split(u';');
    const QString session = Environment("XDG_SESSION_TYPE");
    if (session == QStringLiteral("wayland")) return {QStringLiteral("wayland"), QStringLiteral("xcb")};
    return {QStringLiteral("xcb")};
}

bool WaylandDisplayExists() {
    const QString display = Environment("WAYLAND_DISPLAY");
    // An absolute WAYLAND_DISPLAY is the socket's own path; any other is a name inside
    // XDG_RUNTIME_DIR. With "wayland-1" and /run/user/1000 the socket looked for is
    // /run/user/1000/wayland-1.
    if (QFileInfo(display).isAbsolute()) return QFileInfo::exists(display);
    const QString runtime = Environment("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() &&
           QFileInfo::exists(runtime + u'/' + (display.isEmpty() ? QStringLiteral("wayland-0") : display));
}

// False, with errno set, when the text could not be written.
bool Print(std::FILE* stream, const QString& text) {
    const bool written = std::fputs(text.toLocal8Bit().constData(), stream) >= 0;
    // The flush comes first in the test so that it runs even after a failed fputs. Buffered text
    // may reach the file only here, so a full disk can show up at this point.
    return std::fflush(stream) == 0 && written;
}

// Our answer on standard output, or why it couldn't be written on standard
// error: a closed or full output must not pass for a success.
int Answer(const QString& text) {
    if (Print(stdout, text)) return 0;
    // Kept at once, since the calls that build the message may change errno.
    const int error = errno;
    Print(stderr,
          QStringLiteral("quillbarn: can't write the output: %1\n").arg(QString::fromLocal8Bit(std::strerror(error))));
    return 1;
}

const char* const NoDisplay =
    "quillbarn: no display could be opened: start it in a desktop session, or set DISPLAY (X11) or "
    "WAYLAND_DISPLAY, e.g. run it under xvfb-run for a virtual screen\n";

// Null until EndsHere installs the handler below, which passes on the messages it doesn't replace.
QtMessageHandler previousHandler = nullptr;

// Qt ends the program with a fatal message when no platform plugin can
// start (a DISPLAY whose server doesn't answer); this says what to do in
// place of the abort that would follow.
void ExplainFailedDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The message is recognised by how its text begins. With any other wording it goes to the
    // previous handler, and Qt aborts as usual.
    if (type == QtFatalMsg &&
        message.startsWith(QStringLiteral("This application failed to start because no Qt platform plugin"))) {
        std::fputs(NoDisplay, stderr);
        // Leaves without running static destructors or exit handlers, as Qt is still in the middle
        // of starting up.
        std::_Exit(1);
    }
    if (previousHandler) {
        previousHandler(type, context, message);
    } else {
        Print(stderr, qFormatLogMessage(type, context, message) + u'\n');
    }
}

}  // namespace

CommandLine::CommandLine(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    Read(arguments);
    if (!error_.isEmpty()) return;
    // Checked only once all arguments are read, so --commission may stand before --evaluate.
    if (commission_ && !headless_) Refuse(QStringLiteral("--commission is used only with --evaluate"));
    if (headless_) headless_->commission = commission_;
}

void CommandLine::Refuse(const QString& message) {
    // Reading goes on after an error, but the user is told only the first one.
    if (error_.isEmpty()) error_ = message;
}

void CommandLine::Read(const QStringList& arguments) {
    bool optionsEnd = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // After "--" each argument counts as nameless and is refused below, as the program takes
        // no plain arguments.
        const QString name = optionsEnd ? QString() : OptionName(argument);
        if (argument == QStringLiteral("--") && !optionsEnd) {
            optionsEnd = true;
            continue;
        }
        if (name.isEmpty()) {
            // A lone "-" is called an unknown option; "file", or whatever follows "--", an
            // unexpected argument.
            Refuse(argument.startsWith(u'-') && !optionsEnd ? QStringLiteral("unknown option '%1'").arg(argument)
                                                            : QStringLiteral("unexpected argument '%1'").arg(argument));
            continue;
        }
        // Qt's, which QApplication reads again from the same arguments.
        const qsizetype equals = name.indexOf(u'=');
        // Just the listed names may be joined to a value: "-style=fusion" passes, while
        // "-platform=xcb" falls through to ReadOption and is refused.
        if (equals > 0 && QtOptionsJoined.contains(name.left(equals))) continue;
        if (QtFlags.contains(name)) continue;
        // Qt's names are looked up before ours: ReadOption would take "-visual" for -v with text
        // attached and refuse it.
        if (QtOptionsWithValue.contains(name)) {
            if (i + 1 == arguments.size()) {
                Refuse(QStringLiteral("option '%1' needs a value").arg(argument));
                continue;
            }
            // The value is stepped over whatever it looks like, so it is not read as an option
            // itself. Platform and display are kept for the display search in EndsHere, a later
            // one replacing an earlier one.
            const QString& value = arguments[++i];
            if (name == QStringLiteral("platform")) platform_ = value;
            if (name == QStringLiteral("display")) display_ = value;
            continue;
        }
        // Steps past a value taken from the next argument; the loop's own step covers the option.
        // For "-C dir" at index 0 this adds 1, and reading goes on at index 2.
        i += ReadOption(argument, arguments, i + 1);
    }
}

int CommandLine::ReadOption(const QString& argument, const QStringList& arguments, qsizetype next) {
    const bool isLong = argument.startsWith(QStringLiteral("--"));
    const QString name = OptionName(argument);
    // --name=value, and -CDIR as make and tar take it.
    const QString given = isLong ? name.section(u'=', 0, 0) : name.left(1);
    std::optional<QString> attached;
    // Everything after the first equals sign: "--commission=a=b" attaches "a=b", and
    // "--commission=" attaches an empty text, which still counts as a value.
    if (isLong && name.contains(u'=')) attached = name.section(u'=', 1);
    if (!isLong && name.size() > 1) attached = name.mid(1);

    const OurOption* const found = given.isEmpty() ? nullptr : FindOption(given, isLong);
    // Short options can't be bundled: "-hv" is refused as unknown, while "--help=1" goes on to the
    // message that the option takes no value.
    if (!found || (attached && !isLong && !found->takesValue)) {
        // Named as it was typed: "--bogus" of "--bogus=1", or all of "--=".
        const QString typed = isLong ? argument.section(u'=', 0, 0) : argument;
        Refuse(QStringLiteral("unknown option '%1'").arg(typed.size() > 2 ? typed : argument));
        return 0;
    }
    const QString shown = isLong ? QStringLiteral("--") + given : QStringLiteral("-") + given;
    if (attached && !found->takesValue) {
        Refuse(QStringLiteral("option '%1' takes no value, as in '%2'").arg(shown, argument));
        return 0;
    }
    int taken = 0;
    if (found->takesValue && !attached) {
        if (next == arguments.size()) {
            Refuse(QStringLiteral("option '%1' needs a value").arg(shown));
            return 0;
        }
        // Taken as it stands, even with a leading dash, so "--commission -5" gives "-5".
        attached = arguments[next];
        taken = 1;
    }
    switch (found->id) {
        case Ours::Help:
            help_ = true;
            break;
        case Ours::Version:
            version_ = true;
            break;
        case Ours::Evaluate:
            // A repeated --evaluate keeps the options already made. Their commission is filled in
            // by the constructor, after reading.
            if (!headless_) headless_.emplace();
            headless_->evaluate = true;
            break;
        case Ours::Directory:
            directories_ << *attached;
            break;
        case Ours::Commission:
            // The last --commission given wins.
            commission_ = *attached;
            break;
    }
    return taken;
}

QString CommandLine::Version() { return QStringLiteral(QUILLBARN_VERSION); }

QString CommandLine::UsageText() {
    return QStringLiteral(
        "Usage: quillbarn [options]\n"
        "       quillbarn --evaluate [-C DIR] [--commission TEXT]\n"
        "Calculator for the profit and loss of share trades. The positions are read from and\n"
        "saved to data.pdb in the working directory.\n"
        "\n"
        "Options:\n"
        "  -h, --help                Show this help and exit.\n"
        "  -v, --version             Show the program's name and version and exit.\n"
        "  -C, --directory DIR       Change to DIR first, so that its data.pdb is used.\n"
        "      --evaluate            Without a window: evaluate every row of data.pdb, as\n"
        "                            \"Reload data\" and a click in the grid do, and save it.\n"
        "                            Nothing is written if a row fails; the reason goes to\n"
        "                            standard error and the exit status is 1.\n"
        "      --commission TEXT     The commission for --evaluate; without it, the window's\n"
        "                            default.\n"
        "\n"
        "Example: quillbarn --evaluate -C ~/shares --commission 5\n"
        "\n"
        "Qt's own options, such as -platform, -style, -geometry, -display and -reverse,\n"
        "are passed on to Qt.\n");
}

// To be called once, before the QApplication is made. A second call would apply relative
// directories again from the new place and make ExplainFailedDisplay its own previous handler,
// which would then call itself without end.
std::optional<int> CommandLine::EndsHere() const {
    // Comes before help and version, so "--help --bogus" ends with status 2 and prints no help.
    if (!error_.isEmpty()) {
        Print(stderr, QStringLiteral("%1: %2; see '%1 --help'\n").arg(ProgramName, error_));
        return 2;
    }
    if (help_) return Answer(UsageText());
    if (version_) return Answer(ProgramName + u' ' + Version() + u'\n');
    for (const QString& directory : directories_) {
        // Each change starts from the directory the one before led to: "-C a -C b" ends in a/b.
        // With no -C the working directory stays.
        if (::chdir(QFile::encodeName(directory).constData()) != 0) {
            const int error = errno;
            Print(stderr, QStringLiteral("%1: can't change to the directory '%2': %3\n")
                              .arg(ProgramName, directory, QString::fromLocal8Bit(std::strerror(error))));
            return 1;
        }
    }
    // Without the window no display is needed.
    if (headless_) return std::nullopt;

    const QStringList platforms = platform_.isEmpty() ? DefaultPlatforms() : platform_.split(u';');
    // One platform with a display is enough. For "wayland;xcb" with no Wayland socket but DISPLAY
    // set, the first entry leaves this false and the second makes it true.
    bool displayFound = false;
    for (const QString& platform : platforms) {
        // Drops the plugin's own parameters: "vnc:size=800x600" is compared as "vnc".
        const QString name = platform.section(u':', 0, 0);
        if (name == QStringLiteral("xcb")) {
            // This tests only that a display is named, not that its server answers;
            // ExplainFailedDisplay covers a server that doesn't.
            displayFound = displayFound || !display_.isEmpty() || !Environment("DISPLAY").isEmpty();
        } else if (name.startsWith(QStringLiteral("wayland"))) {
            displayFound = displayFound || WaylandDisplayExists();
        } else {
            // offscreen, vnc, eglfs, linuxfb ...: no display server to find.
            displayFound = true;
        }
    }
    if (!displayFound) {
        std::fputs(NoDisplay, stderr);
        return 1;
    }
    // Must be in place before main() constructs the Application, since Qt raises the fatal message
    // while starting its platform plugin.
    previousHandler = qInstallMessageHandler(ExplainFailedDisplay);
    return std::nullopt;
}
