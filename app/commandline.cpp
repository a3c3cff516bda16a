#include "app/commandline.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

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
    return argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
}

QString Environment(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// The platforms Qt tries, in its order, when none is asked for.
QStringList DefaultPlatforms() {
    const QString fromEnvironment = Environment("QT_QPA_PLATFORM");
    if (!fromEnvironment.isEmpty()) return fromEnvironment.split(u';');
    const QString session = Environment("XDG_SESSION_TYPE");
    if (session == QStringLiteral("wayland")) return {QStringLiteral("wayland"), QStringLiteral("xcb")};
    return {QStringLiteral("xcb")};
}

bool WaylandDisplayExists() {
    const QString display = Environment("WAYLAND_DISPLAY");
    if (QFileInfo(display).isAbsolute()) return QFileInfo::exists(display);
    const QString runtime = Environment("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() &&
           QFileInfo::exists(runtime + u'/' + (display.isEmpty() ? QStringLiteral("wayland-0") : display));
}

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

const char* const NoDisplay =
    "quillbarn: no display could be opened: start it in a desktop session, or set DISPLAY (X11) or "
    "WAYLAND_DISPLAY, e.g. run it under xvfb-run for a virtual screen\n";

QtMessageHandler previousHandler = nullptr;

// Qt ends the program with a fatal message when no platform plugin can
// start (a DISPLAY whose server doesn't answer); this says what to do in
// place of the abort that would follow.
void ExplainFailedDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg &&
        message.startsWith(QStringLiteral("This application failed to start because no Qt platform plugin"))) {
        std::fputs(NoDisplay, stderr);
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
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (!arguments.isEmpty()) ours_ << arguments.takeFirst();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const QString name = OptionName(argument);
        const qsizetype equals = name.indexOf(u'=');
        if (equals > 0 && QtOptionsJoined.contains(name.left(equals))) continue;
        if (QtFlags.contains(name)) continue;
        if (QtOptionsWithValue.contains(name) && i + 1 < arguments.size()) {
            const QString& value = arguments[++i];
            if (name == QStringLiteral("platform")) platform_ = value;
            if (name == QStringLiteral("display")) display_ = value;
            continue;
        }
        ours_ << argument;
    }
}

QString CommandLine::Version() { return QStringLiteral(QUILLBARN_VERSION); }

QString CommandLine::UsageText() {
    return QStringLiteral(
        "Usage: quillbarn [options]\n"
        "Calculator for the profit and loss of share trades. The positions are read from and\n"
        "saved to data.pdb in the working directory.\n"
        "\n"
        "Options:\n"
        "  -h, --help     Show this help and exit.\n"
        "  -v, --version  Show the program's name and version and exit.\n"
        "\n"
        "Qt's own options, such as -platform, -style, -geometry, -display and -reverse,\n"
        "are passed on to Qt.\n");
}

std::optional<int> CommandLine::EndsHere() const {
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, {});
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(ours_)) {
        // Named as it was typed, "-x" or "--x", rather than as the parser
        // knows it.
        QString unknown = parser.unknownOptionNames().value(0);
        for (const QString& argument : ours_.mid(1)) {
            const QString name = OptionName(argument).section(u'=', 0, 0);
            if (!name.isEmpty() && name != QStringLiteral("h") && name != QStringLiteral("help") &&
                name != QStringLiteral("v") && name != QStringLiteral("version")) {
                unknown = argument.section(u'=', 0, 0);
                break;
            }
        }
        Print(stderr, QStringLiteral("%1: unknown option '%2'; see '%1 --help'\n").arg(ProgramName, unknown));
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        Print(stderr, QStringLiteral("%1: unexpected argument '%2'; see '%1 --help'\n")
                          .arg(ProgramName, parser.positionalArguments().constFirst()));
        return 2;
    }
    if (parser.isSet(help)) {
        Print(stdout, UsageText());
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, ProgramName + u' ' + Version() + u'\n');
        return 0;
    }

    const QStringList platforms = platform_.isEmpty() ? DefaultPlatforms() : platform_.split(u';');
    bool displayFound = false;
    for (const QString& platform : platforms) {
        const QString name = platform.section(u':', 0, 0);
        if (name == QStringLiteral("xcb")) {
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
    previousHandler = qInstallMessageHandler(ExplainFailedDisplay);
    return std::nullopt;
}
