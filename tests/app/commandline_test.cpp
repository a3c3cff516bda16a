#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Program = QStringLiteral(QUILLBARN_PROGRAM);

struct Run {
    int status = -1;
    bool crashed = false;
    QString out;
    QString err;
};

// The program as a user starts it from a terminal with no display: no X or
// Wayland display, no platform chosen, an empty runtime folder, plus
// `environment` ("NAME=value"), in an empty working directory.
QProcessEnvironment WithoutDisplay(const QString& runtimeFolder, const QStringList& environment) {
    QProcessEnvironment result = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        result.remove(QString::fromLatin1(name));
    result.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    for (const QString& setting : environment) result.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    return result;
}

int Lines(const QString& text) { return int(text.count(u'\n')); }

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir workingDirectory_;
    QTemporaryDir runtimeFolder_;

    void Start(QProcess& process, const QStringList& arguments, const QStringList& environment) {
        process.setProcessEnvironment(WithoutDisplay(runtimeFolder_.path(), environment));
        process.setWorkingDirectory(workingDirectory_.path());
        process.start(Program, arguments);
    }

private slots:
    void answersWithoutADisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<int>("status");
        // Patterns the whole of standard output and error must match.
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString usage = QStringLiteral("Usage: quillbarn \\[options\\]\n(.*\n)*.*--version.*\n(.*\n)*");
        const QString version = QStringLiteral("quillbarn ") + QRegularExpression::escape(QUILLBARN_VERSION) + '\n';
        const QString noDisplay = QStringLiteral("quillbarn: no display could be opened: .*DISPLAY.*xvfb-run.*\n");
        // clang-format off
        QTest::newRow("--help") << QStringList{"--help"} << QStringList{} << 0 << usage << "";
        QTest::newRow("-h") << QStringList{"-h"} << QStringList{} << 0 << usage << "";
        QTest::newRow("--help after Qt's options") << QStringList{"-style", "fusion", "-reverse", "--help"}
                                                   << QStringList{} << 0 << usage << "";
        QTest::newRow("--version") << QStringList{"--version"} << QStringList{} << 0 << version << "";
        QTest::newRow("-v") << QStringList{"-v"} << QStringList{} << 0 << version << "";
        QTest::newRow("--version with an X11 session")
            << QStringList{"--version"} << QStringList{"XDG_SESSION_TYPE=x11"} << 0 << version << "";
        QTest::newRow("unknown long option") << QStringList{"--bogus"} << QStringList{} << 2 << ""
                                             << "quillbarn: unknown option '--bogus'; see 'quillbarn --help'\n";
        QTest::newRow("unknown option with a value") << QStringList{"--bogus=1"} << QStringList{} << 2 << ""
                                                     << ".*'--bogus'.*\n";
        QTest::newRow("unknown short option") << QStringList{"-x"} << QStringList{} << 2 << "" << ".*'-x'.*\n";
        QTest::newRow("unknown after --help") << QStringList{"--help", "-x"} << QStringList{} << 2 << ""
                                              << ".*'-x'.*\n";
        QTest::newRow("unknown after Qt's options") << QStringList{"-platform", "offscreen", "--nope"}
                                                    << QStringList{} << 2 << "" << ".*'--nope'.*\n";
        QTest::newRow("an argument") << QStringList{"data.pdb"} << QStringList{} << 2 << ""
                                     << "quillbarn: unexpected argument 'data.pdb'; see 'quillbarn --help'\n";
        QTest::newRow("no display") << QStringList{} << QStringList{} << 1 << "" << noDisplay;
        QTest::newRow("no display, Qt's options") << QStringList{"-style", "fusion"} << QStringList{} << 1 << ""
                                                  << noDisplay;
        QTest::newRow("no display in a Wayland session") << QStringList{} << QStringList{"XDG_SESSION_TYPE=wayland"}
                                                         << 1 << "" << noDisplay;
        QTest::newRow("X11 asked for, none set") << QStringList{"-platform", "xcb"} << QStringList{} << 1 << ""
                                                 << noDisplay;
        // The X server doesn't answer: Qt says why, then the program says
        // what to do, in place of Qt's abort.
        QTest::newRow("display that doesn't answer") << QStringList{} << QStringList{"DISPLAY=:987"} << 1 << ""
                                                     << "(qt\\.qpa.*\n)*" + noDisplay;
        // clang-format on
    }
    void answersWithoutADisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess process;
        Start(process, arguments, environment);
        QVERIFY(process.waitForFinished(60000));
        const QString stdOut = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(out)).match(stdOut).hasMatch(),
                 qPrintable("standard output: " + stdOut));
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(err)).match(stdErr).hasMatch(),
                 qPrintable("standard error: " + stdErr));
        if (status == 2) QCOMPARE(Lines(stdErr), 1);
        QVERIFY2(QDir(workingDirectory_.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 "the working directory was written");
    }

    // With a platform that needs no display server, Qt's options are taken
    // and the window is built: its start-up load reports the missing file.
    void qtOptionsReachQt_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        // clang-format off
        QTest::newRow("-platform") << QStringList{"-platform", "offscreen"} << QStringList{};
        QTest::newRow("--platform") << QStringList{"--platform", "offscreen"} << QStringList{};
        QTest::newRow("-style, -reverse") << QStringList{"-platform", "offscreen", "-style", "fusion", "-reverse"}
                                          << QStringList{};
        QTest::newRow("-style=, -stylesheet=") << QStringList{"-platform", "offscreen", "-style=fusion",
                                                              "-stylesheet=none.qss"} << QStringList{};
        QTest::newRow("window geometry and title") << QStringList{"-platform", "offscreen", "-qwindowgeometry",
                                                                  "640x480+10+10", "-qwindowtitle", "Q"}
                                                   << QStringList{};
        QTest::newRow("-geometry, -display, -name") << QStringList{"-geometry", "640x480", "-display", ":987",
                                                                   "-name", "q", "-platform", "offscreen"}
                                                    << QStringList{};
        QTest::newRow("QT_QPA_PLATFORM") << QStringList{} << QStringList{"QT_QPA_PLATFORM=offscreen"};
        // clang-format on
    }
    void qtOptionsReachQt() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        Start(process, arguments, environment);
        QVERIFY(process.waitForStarted());
        QString output;
        QElapsedTimer waited;
        waited.start();
        while (!output.contains(QStringLiteral("Can't load data.pdb")) && process.state() == QProcess::Running &&
               waited.elapsed() < 60000) {
            process.waitForReadyRead(1000);
            output += QString::fromLocal8Bit(process.readAll());
        }
        const bool running = process.state() == QProcess::Running;
        process.kill();
        process.waitForFinished();
        QVERIFY2(running, qPrintable("the program ended: " + output));
        QVERIFY2(output.contains(QStringLiteral("Can't load data.pdb")), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "commandline_test.moc"
