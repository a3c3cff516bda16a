/*
 * Runs the built program as a child process and checks its exit status and what it prints. Start
 * launches it for each test, with an environment from WithoutDisplay and a temporary working
 * directory that the tests share. The largest table pairs command lines with a status and patterns
 * for both outputs, then makes sure that nothing was written to that directory. The other two
 * tests send standard output to a device that refuses writes, and let the program come up on the
 * offscreen platform until it reports its missing data file, after which it is killed.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "programrun.h"

namespace {

// The build has to define QUILLBARN_PROGRAM as a string literal, since QStringLiteral takes
// nothing else.
const QString Program = QStringLiteral(QUILLBARN_PROGRAM);

struct Run {
    int status = -1;
    bool crashed = false;
    QString out;
    QString err;
};

// Counts line feeds, so a last line without one isn't counted: "a\nb" gives 1.
int Lines(const QString& text) { return int(text.count(u'\n')); }

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private:
    // Shared by the rows, so a file left behind by one row would also fail the rows after it.
    QTemporaryDir workingDirectory_;
    QTemporaryDir runtimeFolder_;

    // In an empty working directory.
    void Start(QProcess& process, const QStringList& arguments, const QStringList& environment) {
        // Environment and directory must be set before start(), as a running child keeps those it
        // began with. The arguments go over as a list with no shell between, so "--=" or a text
        // with blanks arrives as written here.
        process.setProcessEnvironment(WithoutDisplay(runtimeFolder_.path(), environment));
        process.setWorkingDirectory(workingDirectory_.path());
        process.start(Program, arguments);
    }

private slots:
    void answersWithoutADisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        // 0 when the program gave its answer, 1 when a well-formed command line failed later on, 2
        // when the command line itself was refused.
        QTest::addColumn<int>("status");
        // Patterns the whole of standard output and error must match.
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // A dot doesn't match a line feed, so "(.*\n)*" steps over whole lines: the first line is
        // fixed, and some later line has to name --version.
        const QString usage = QStringLiteral("Usage: quillbarn \\[options\\]\n(.*\n)*.*--version.*\n(.*\n)*");
        // Escaped because the dots in a version number would otherwise match any character.
        const QString version = QStringLiteral("quillbarn ") + QRegularExpression::escape(QUILLBARN_VERSION) + '\n';
        // One line that has to name DISPLAY first and xvfb-run after it.
        const QString noDisplay = QStringLiteral("quillbarn: no display could be opened: .*DISPLAY.*xvfb-run.*\n");
        // clang-format off
        QTest::newRow("--help") << QStringList{"--help"} << QStringList{} << 0 << usage << "";
        QTest::newRow("-h") << QStringList{"-h"} << QStringList{} << 0 << usage << "";
        // The parser has to know that -style takes "fusion" as its value, or "fusion" would be
        // refused as an unexpected argument before --help is answered.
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
        // The whole command line is checked before anything is answered: the bad -x wins although
        // --help stands first, and standard output stays empty.
        QTest::newRow("unknown after --help") << QStringList{"--help", "-x"} << QStringList{} << 2 << ""
                                              << ".*'-x'.*\n";
        QTest::newRow("unknown after Qt's options") << QStringList{"-platform", "offscreen", "--nope"}
                                                    << QStringList{} << 2 << "" << ".*'--nope'.*\n";
        QTest::newRow("an argument") << QStringList{"data.pdb"} << QStringList{} << 2 << ""
                                     << "quillbarn: unexpected argument 'data.pdb'; see 'quillbarn --help'\n";
        // After "--" nothing is an option any more, so --help becomes a plain argument, and those
        // are refused.
        QTest::newRow("an argument after --") << QStringList{"--", "--help"} << QStringList{} << 2 << ""
                                              << ".*unexpected argument '--help'.*\n";
        // Named as typed, not as the option the parser took it for.
        QTest::newRow("--help with a value") << QStringList{"--help=1"} << QStringList{} << 2 << ""
            << "quillbarn: option '--help' takes no value, as in '--help=1'; see 'quillbarn --help'\n";
        QTest::newRow("--version with a value") << QStringList{"--version=x"} << QStringList{} << 2 << ""
                                                << ".*'--version=x'.*\n";
        QTest::newRow("--evaluate with a value") << QStringList{"--evaluate=yes"} << QStringList{} << 2 << ""
                                                 << ".*'--evaluate=yes'.*\n";
        // The name before the equals sign is empty, so the message quotes the argument as a whole.
        QTest::newRow("no name") << QStringList{"--="} << QStringList{} << 2 << ""
                                 << "quillbarn: unknown option '--='; see 'quillbarn --help'\n";
        // Short options aren't split up: -hv is one unknown option, not -h and -v.
        QTest::newRow("short options run together") << QStringList{"-hv"} << QStringList{} << 2 << ""
                                                    << ".*unknown option '-hv'.*\n";
        QTest::newRow("-platform without its value") << QStringList{"-platform"} << QStringList{} << 2 << ""
            << "quillbarn: option '-platform' needs a value; see 'quillbarn --help'\n";
        // Qt's options are taken with one dash or two, and the message keeps the dashes that were
        // typed.
        QTest::newRow("-style without its value") << QStringList{"-reverse", "--style"} << QStringList{} << 2 << ""
                                                  << ".*'--style' needs a value.*\n";
        QTest::newRow("-C without its value") << QStringList{"--evaluate", "-C"} << QStringList{} << 2 << ""
                                              << ".*'-C' needs a value.*\n";
        QTest::newRow("--commission without its value") << QStringList{"--evaluate", "--commission"}
                                                        << QStringList{} << 2 << "" << ".*'--commission' needs.*\n";
        // The value is there and well formed; what is refused is a commission without the run that
        // would use it.
        QTest::newRow("--commission without --evaluate") << QStringList{"--commission", "5"} << QStringList{} << 2
                                                         << "" << ".*--commission.*--evaluate.*\n";
        // Taken as the value, whatever it looks like.
        QTest::newRow("a value that looks like an option") << QStringList{"--commission", "--help", "-x"}
                                                           << QStringList{} << 2 << "" << ".*'-x'.*\n";
        // Status 1 and not 2: the command line is in order, and only carrying it out fails.
        QTest::newRow("-C into a folder that isn't there") << QStringList{"-C", "nowhere", "--evaluate"}
            << QStringList{} << 1 << ""
            << "quillbarn: can't change to the directory 'nowhere': No such file or directory\n";
        // Both the folder and the display are missing here. The message is about the folder, so
        // the change of directory has to come before the display is opened.
        QTest::newRow("-C for the window, before the display") << QStringList{"-C", "nowhere"} << QStringList{} << 1
            << "" << ".*can't change to the directory 'nowhere'.*\n";
        // The same bad folder does no harm here, because help is answered before the directory is
        // changed.
        QTest::newRow("--help before -C is tried") << QStringList{"-C", "nowhere", "--help"} << QStringList{} << 0
                                                   << usage << "";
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
        // Has to come before the exit code, which means nothing after a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        // The anchored pattern must cover the whole text, so an empty pattern demands empty output
        // and a stray extra line fails the row.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(out)).match(stdOut).hasMatch(),
                 qPrintable("standard output: " + stdOut));
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(err)).match(stdErr).hasMatch(),
                 qPrintable("standard error: " + stdErr));
        // A refused command line gets a single line that points to --help, not the usage text
        // itself.
        if (status == 2) QCOMPARE(Lines(stdErr), 1);
        // Hidden makes dot files count as well, and NoDotAndDotDot leaves out the two entries that
        // would keep any folder from being empty.
        QVERIFY2(QDir(workingDirectory_.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 "the working directory was written");
    }

    // A full disk or a closed output must not pass for an answer given.
    void answerThatCannotBeWrittenFails_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("--version") << QStringList{"--version"};
    }
    void answerThatCannotBeWrittenFails() {
        QFETCH(QStringList, arguments);
        QProcess process;
        // /dev/full can be opened like any file, but writes to it fail with ENOSPC, whose text
        // ends the message expected below. Buffered output may meet that error only when it is
        // flushed, so the program has to check that too before it reports success.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        Start(process, arguments, {});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()),
                 QStringLiteral("quillbarn: can't write the output: No space left on device\n"));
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
        // Both options take the next argument as their value. If the program didn't know that, it
        // would refuse "Q" as an unexpected argument and the window would never come up.
        QTest::newRow("window geometry and title") << QStringList{"-platform", "offscreen", "-qwindowgeometry",
                                                                  "640x480+10+10", "-qwindowtitle", "Q"}
                                                   << QStringList{};
        QTest::newRow("-geometry, -display, -name") << QStringList{"-geometry", "640x480", "-display", ":987",
                                                                   "-name", "q", "-platform", "offscreen"}
                                                    << QStringList{};
        // No argument names a platform here; the environment alone has to be enough for the
        // program to go on without a display.
        QTest::newRow("QT_QPA_PLATFORM") << QStringList{} << QStringList{"QT_QPA_PLATFORM=offscreen"};
        // clang-format on
    }
    void qtOptionsReachQt() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QProcess process;
        // Merged so that the loop below finds the message whichever channel it was written to.
        process.setProcessChannelMode(QProcess::MergedChannels);
        Start(process, arguments, environment);
        QVERIFY(process.waitForStarted());
        QString output;
        QElapsedTimer waited;
        waited.start();
        // Ends when the message has come, the program has ended or a minute has passed. The text
        // is gathered over the rounds because one message can arrive in several pieces. The result
        // of waitForReadyRead isn't needed: a second without output just leads to another look at
        // the conditions.
        while (!output.contains(QStringLiteral("Can't load data.pdb")) && process.state() == QProcess::Running &&
               waited.elapsed() < 60000) {
            process.waitForReadyRead(1000);
            output += QString::fromLocal8Bit(process.readAll());
        }
        // Must be read before kill(), after which the program has ended in any case. A program
        // that prints the message and then exits by itself fails the test too.
        const bool running = process.state() == QProcess::Running;
        process.kill();
        process.waitForFinished();
        QVERIFY2(running, qPrintable("the program ended: " + output));
        QVERIFY2(output.contains(QStringLiteral("Can't load data.pdb")), qPrintable(output));
    }
};

// The test starts processes but shows no window, so it gets an application object that needs no
// display itself.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "commandline_test.moc"
