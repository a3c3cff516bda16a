// quillbarn --evaluate, run as a script runs it, with no display: what it
// writes and says for each outcome, and that it saves the very bytes the
// window saves after "Reload data", a click in the grid and "Save", on the
// project's data files and on random ones.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>

#include <random>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/headlessrun.h"
#include "apptestsupport.h"
#include "bench/storage/positions.h"
#include "storage/inplacefile.h"
#include "storage/savetarget.h"
#include "programrun.h"

namespace {

const QString Program = QStringLiteral(QUILLBARN_PROGRAM);
const QString DataFile = QStringLiteral("data.pdb");
// Environment entries that choose the decimal sign of the saved numbers: 1247,49 with the first
// and 1247.49 with the second.
const QStringList Comma{QStringLiteral("LC_ALL=de_DE.UTF-8")};
const QStringList Point{QStringLiteral("LC_ALL=C")};

// The status stays -1 unless the program ended by itself, so a crash or a timeout matches none of
// the expected statuses.
struct Outcome {
    int status = -1;
    QByteArray err;
};

// A file that is no plain one, or none at all, in place of the bytes.
const QByteArray Missing = "<missing>";
const QByteArray Folder = "<folder>";
const QByteArray Pipe = "<pipe>";

// Puts the data file, or what a marker stands for, into the directory. For Missing there is
// nothing to make, which counts as success.
bool MakeDataFile(const QString& directory, const QByteArray& contents) {
    const QString path = QDir(directory).filePath(DataFile);
    if (contents == Missing) return true;
    if (contents == Folder) return QDir().mkdir(path);
    // Opening a pipe to read blocks until somebody writes to it, and here nobody does. The program
    // therefore has to look at the kind of file first, or the row runs into the timeout.
    if (contents == Pipe) return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    return WriteFile(path, contents);
}

// The reverse of MakeDataFile, so that a row can name a marker for what it expects afterwards. The
// kind is settled before the read, since reading a pipe without a writer would hang the test.
QByteArray DataFileIn(const QString& directory) {
    const QFileInfo info(QDir(directory).filePath(DataFile));
    if (!info.exists()) return Missing;
    if (info.isDir()) return Folder;
    if (!info.isFile()) return Pipe;
    return ReadFile(info.filePath());
}

// A data file of `records` random records: mostly eight fields of numbers,
// prices in the notation and odd texts, now and then a record of more or
// fewer fields, a line feed, a long text or a tail without its end. One file
// in three also holds texts that fail.
QByteArray RandomFile(std::uint32_t seed, int records) {
    // The standard fixes the numbers this generator yields for a seed, and they are cut down with
    // % rather than with a library distribution. A row that fails can so be made again from the
    // seed in its name.
    std::mt19937 random(seed);
    const bool failing = random() % 3 == 0;
    // Takes one of the usual texts or, in a failing file, a bad one in about one draw of eight.
    // The generator is captured by reference: a copy would give the draws here and those outside
    // the same numbers.
    const auto pick = [&random, failing](std::initializer_list<const char*> texts,
                                         std::initializer_list<const char*> bad) {
        if (failing && bad.size() > 0 && random() % 8 == 0) return QByteArray(bad.begin()[random() % bad.size()]);
        return QByteArray(texts.begin()[random() % texts.size()]);
    };
    QByteArray bytes;
    for (int r = 0; r < records; ++r) {
        // The stock is held as raw bytes, once with single-byte accents and once as UTF-8, so a
        // save has to handle both in one file. One time in eight it is a long text of 100 to 299
        // letters.
        const QByteArray stock = random() % 8 ? pick({"ACME", "", "Soci\xE9t\xE9", "Gro\xC3\x9F", "a b"}, {"\t"})
                                              : QByteArray(static_cast<int>(100 + random() % 200), 'L');
        const QByteArray shares = pick({"100", "10", "", "0", "1,5", "2500", "7", "1e3", "1.000"}, {"abc", " 1/2"});
        const QByteArray buy = pick({"12", "12,5", "12 3/8", "", "1/2", "0", "31,25", " 1/2  1/4"}, {"x", "3 1/0"});
        const QByteArray sell = pick({"13", "13 1/4", "", "11,75", "0", "99", "1e20", "10 1/2", "7/8"}, {"1 1/"});
        const QByteArray old = pick({"", "1247,49", "-13,73", "junk"}, {});
        // Nine records in ten have eight fields, the rest have 1 to 10. The array below needs its
        // ten entries for the longest of them.
        const int fields = random() % 10 ? 8 : 1 + static_cast<int>(random() % 10);
        const QByteArray all[] = {stock, shares, buy, old, sell, old, old, old, "extra", "more"};
        for (int f = 0; f < fields; ++f) {
            bytes += all[f];
            // A semicolon between fields and a # after the last, except that about one record in
            // twelve gets a line feed where the # would be.
            bytes += f + 1 < fields ? ";" : random() % 12 ? "#" : "\n";
        }
    }
    if (random() % 4 == 0) bytes += "tail;without;end";
    return bytes;
}

}  // namespace

// The window runs inside this process and the program as a child of it, so one test can put the
// same bytes through both. WindowFixture supplies what the window side needs, boxes_ among it.
class EvaluateTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    QTemporaryDir runtimeFolder_;

    // Runs the program to its end and returns its status and standard error. A run that crashes or
    // takes over a minute returns the default Outcome.
    Outcome RunEvaluate(const QString& directory, const QStringList& arguments, const QStringList& environment,
                        const std::function<void()>& inChild = {}) {
        QProcess process;
        process.setProcessEnvironment(WithoutDisplay(runtimeFolder_.path(), environment));
        process.setWorkingDirectory(directory);
        // Runs in the child after the fork and before the program is loaded, so what it changes
        // leaves the test process alone. Only calls that are allowed between fork and exec may be
        // made in it.
        if (inChild) process.setChildProcessModifier(inChild);
        process.start(Program, QStringList{QStringLiteral("--evaluate")} + arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return {};
        return {process.exitCode(), process.readAllStandardError()};
    }

    // What the window leaves: the saved bytes, or the status bar's failure
    // when the click failed (then nothing is saved).
    struct WindowResult {
        QByteArray saved;
        QString failure;
    };
    // Takes the bytes through the window and returns what it saved. No commission leaves the field
    // as the window fills it, while an empty one clears it. Results in angle brackets mark a step
    // that went wrong, and make the later comparison fail with a text that names it.
    WindowResult WindowSaves(const QByteArray& file, const std::optional<QString>& commission) {
        if (!WriteFile(DataFile, file)) return {"<not written>", {}};
        auto form = ShowForm();
        const Controls controls(*form);
        QTest::mouseClick(controls.reload, Qt::LeftButton);
        if (commission) {
            // Selected first so that typing replaces the old value. An empty commission types
            // nothing, which leaves the old value standing, so Delete has to remove it.
            controls.commission->selectAll();
            QTest::keyClicks(controls.commission, *commission);
            if (commission->isEmpty()) QTest::keyClick(controls.commission, Qt::Key_Delete);
        }
        // Forgets the boxes shown during the load, so that the checks below see only what the
        // click in the grid brings up.
        boxes_ = FakeDialogs();
        const QRect cell = controls.grid->CellRect(1, 1);
        QTest::mouseClick(controls.grid, Qt::LeftButton, {}, cell.center());
        // One error box is a proper outcome: its text is read from the status bar, and Save isn't
        // clicked. Other boxes weren't expected, so their names are returned in place of the saved
        // bytes.
        if (boxes_.Kinds() == QStringList{QStringLiteral("ShowError")})
            return {{}, controls.statusBar->currentMessage()};
        if (!boxes_.boxes.empty()) return {"<boxes: " + boxes_.Kinds().join(u',').toUtf8() + ">", {}};
        QTest::mouseClick(controls.save, Qt::LeftButton);
        return {ReadFile(DataFile), {}};
    }

    // The commission is stored as a flag and a text, because the text alone couldn't tell "not
    // given" from "given but empty". The test puts the two together again.
    void AddDifferentialRow(const QString& name, const QByteArray& file, bool comma,
                            const std::optional<QString>& commission = std::nullopt) {
        QTest::newRow(qPrintable(name)) << file << comma << commission.has_value() << commission.value_or(QString());
    }

private slots:
    // Qt Test calls init and cleanup around each data row, not just once per test function.
    void init() { SetUpWindowTest(); }
    void cleanup() { TearDownWindowTest(); }

    void outcomes_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");  // a pattern, "%1" standing for the data file's path
        QTest::addColumn<QByteArray>("after");
        // The first row can be evaluated and the second can't, which shows that a good row isn't
        // saved when a later one fails.
        const QByteArray twoRows = "A;10;2;;3;;;#B;4;abc;;6;;;#";
        // clang-format off
        QTest::newRow("saved, decimal comma") << QByteArray("ACME;100;12 3/8;;13;;;#") << QStringList{} << Comma
            << 0 << "" << QByteArray("ACME;100;12 3/8;1247,49;13;1290,01;42,52;3,41#");
        // With no --commission it is 9.99. Buying costs 100 * 12.375 + 9.99 = 1247.49, selling
        // brings 100 * 13 - 9.99 = 1290.01, the profit is 42.52, and 42.52 / 1247.49 gives 3.41 %.
        QTest::newRow("saved, decimal point") << QByteArray("ACME;100;12 3/8;;13;;;#") << QStringList{} << Point
            << 0 << "" << QByteArray("ACME;100;12 3/8;1247.49;13;1290.01;42.52;3.41#");
        // A commission of 1 is added to the cost and taken from the proceeds: 20 + 1 = 21 and 30 -
        // 1 = 29, so the profit is 8, and 8 / 21 is 38.10 %.
        QTest::newRow("--commission") << QByteArray("A;10;2;;3;;;#") << QStringList{"--commission", "1"} << Comma
            << 0 << "" << QByteArray("A;10;2;21;3;29;8,00;38,10#");
        QTest::newRow("--commission=") << QByteArray("A;10;2;;3;;;#") << QStringList{"--commission=1,5"} << Comma
            << 0 << "" << QByteArray("A;10;2;21,5;3;28,5;7,00;32,56#");
        // An empty value doesn't fall back to 9.99: cost and proceeds stay at 20 and 30, and 10 /
        // 20 is 50 %.
        QTest::newRow("an empty commission is 0") << QByteArray("A;10;2;;3;;;#") << QStringList{"--commission", ""}
            << Comma << 0 << "" << QByteArray("A;10;2;20;3;30;10,00;50,00#");
        // The grid's nine rows before a load, as the window has them.
        QTest::newRow("an empty file") << QByteArray() << QStringList{} << Comma << 0 << ""
            << QByteArray(";0;0;9,99;0;-9,99;-19,98;-200,00#").repeated(9);
        QTest::newRow("a failed row writes nothing") << twoRows << QStringList{} << Comma << 1
            << "quillbarn: Row 2, Buy: \"abc\" is not a number\n" << twoRows;
        // With a commission of 0 an empty row has neither cost nor profit, so the percentage is 0
        // / 0. At 9.99 the same row works out at -19.98 / 9.99, which is -200 %.
        QTest::newRow("zero divided by zero") << QByteArray(";;;;;;;#") << QStringList{"--commission", "0"} << Comma
            << 1 << "quillbarn: Row 1, Profit %: zero divided by zero\n" << QByteArray(";;;;;;;#");
        // Blanks aren't the empty text, which would count as 0. The commission already fails at
        // row 1, before the "abc" in row 2 is reached.
        QTest::newRow("a commission that is no number") << twoRows << QStringList{"--commission", "   "} << Comma
            << 1 << "quillbarn: Row 1, Comission: \"   \" is not a number\n" << twoRows;
        QTest::newRow("missing") << Missing << QStringList{} << Comma << 1
            << "quillbarn: can't read %1: No such file or directory\n" << Missing;
        QTest::newRow("a folder") << Folder << QStringList{} << Comma << 1 << "quillbarn: can't read %1: Is a directory\n"
            << Folder;
        QTest::newRow("a named pipe") << Pipe << QStringList{} << Comma << 1
            << "quillbarn: can't read %1: Not a regular file\n" << Pipe;
        // clang-format on
    }
    void outcomes() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(int, status);
        QFETCH(QString, err);
        QFETCH(QByteArray, after);
        // -C names the folder; the program starts elsewhere.
        const QString folder = QDir::current().filePath(QStringLiteral("positions"));
        // mkdir fails for a folder that exists, so each row has to begin in a fresh current
        // directory.
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(MakeDataFile(folder, file));
        const Outcome outcome =
            RunEvaluate(QDir::currentPath(), QStringList{"-C", "positions"} + arguments, environment);
        QCOMPARE(outcome.status, status);
        // The folder was given as a relative path, but the message has to show the full one. It is
        // escaped because a path can hold characters that mean something in a pattern; a text
        // without %1 stays as it is.
        const QString pattern = err.arg(QRegularExpression::escape(QDir(folder).filePath(DataFile)));
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(outcome.err).hasMatch(),
                 outcome.err.constData());
        QCOMPARE(DataFileIn(folder), after);
        // Nothing may turn up where the program was started, which would mean that -C came too
        // late.
        QVERIFY(!QFileInfo::exists(DataFile));
    }

    void printableForATerminal_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printable");
        QTest::newRow("plain") << "Row 3, Buy: \"abc\""
                               << "Row 3, Buy: \"abc\"";
        // Built from a QChar because a string literal would end at the NUL and give an empty text.
        QTest::newRow("NUL") << QString(QChar(0)) << "\\x00";
        QTest::newRow("escape sequence") << "\x1B]0;title\x07"
                                         << "\\x1B]0;title\\x07";
        QTest::newRow("tab, line feed, DEL") << "\t\n\x7F"
                                             << "\\x09\\x0A\\x7F";
        // Also from a QChar: a lone byte 0x85 in a literal isn't valid UTF-8 and wouldn't become
        // this character.
        QTest::newRow("C1 control") << QString(QChar(0x85)) << "\\x85";
        QTest::newRow("letters stay") << QString::fromUtf8("Soci\xC3\xA9t\xC3\xA9 \xE2\x82\xAC")
                                      << QString::fromUtf8("Soci\xC3\xA9t\xC3\xA9 \xE2\x82\xAC");
    }
    void printableForATerminal() {
        QFETCH(QString, text);
        QFETCH(QString, printable);
        QCOMPARE(HeadlessRun::Printable(text), printable);
    }

    // Another program's save holds the file for longer than a load waits.
    void fileInUse() {
        QVERIFY(WriteFile(DataFile, "A;1;2;;3;;;#"));
        // A flock belongs to the open file, not to the process, so the program's own opening of
        // the file runs into it. A read-only descriptor is enough for an exclusive lock.
        // RunEvaluate returns only once the program has ended, so the lock lasts for the whole
        // run.
        const int held = ::open(DataFile.toLocal8Bit().constData(), O_RDONLY);
        QCOMPARE(::flock(held, LOCK_EX), 0);
        const Outcome outcome = RunEvaluate(QDir::currentPath(), {}, Comma);
        ::close(held);
        QCOMPARE(outcome.status, 1);
        QCOMPARE(outcome.err, "quillbarn: can't read " + QDir::current().filePath(DataFile).toLocal8Bit() +
                                  ": The file is in use by another program\n");
        QCOMPARE(ReadFile(DataFile), QByteArray("A;1;2;;3;;;#"));
    }

    // A save written in place was killed half way: the run rolls the file
    // back first, says so, and evaluates the positions it held before.
    void interruptedSaveIsRolledBack() {
        const QByteArray previous("A;1;2;;3;;;#B;4;5;;6;;;#");
        QVERIFY(WriteFile(DataFile, previous));
        {
            // The save announces 300 bytes and writes 150. The block then ends and destroys both
            // objects, file before target, with the save unfinished, which stands in for the
            // killed program.
            SaveTarget target(DataFile.toStdString(), std::chrono::seconds(1));
            InPlaceFile file(target);
            QVERIFY(target.Open() && file.Open(300) && file.Write(std::string(150, 'x')));
        }
        // Without this the test would also pass if the half save had left the file untouched and
        // there was nothing to roll back.
        QVERIFY(ReadFile(DataFile) != previous);
        const Outcome outcome = RunEvaluate(QDir::currentPath(), {}, Comma);
        QCOMPARE(outcome.status, 0);
        QCOMPARE(outcome.err, "quillbarn: " + QDir::current().filePath(DataFile).toLocal8Bit() +
                                  " was part written by an interrupted save; it was rolled back to the positions it "
                                  "held before that save\n");
        // The same positions, never damaged, are evaluated in a folder of their own. Equal results
        // show that the roll back brought back the exact bytes before they were evaluated.
        QVERIFY(QDir().mkdir(QStringLiteral("fresh")));
        QVERIFY(WriteFile(QStringLiteral("fresh/") + DataFile, previous));
        QCOMPARE(RunEvaluate(QDir::current().filePath(QStringLiteral("fresh")), {}, Comma).status, 0);
        QCOMPARE(ReadFile(DataFile), ReadFile(QStringLiteral("fresh/") + DataFile));
    }

    // The disk fills up under the save: the old bytes stay.
    void saveThatFails() {
        // Ten records of 12 bytes make 120, so even the old contents are over the limit of 100 set
        // below, and the evaluated rows are longer still.
        const QByteArray previous = QByteArray("A;1;2;;3;;;#").repeated(10);
        QVERIFY(WriteFile(DataFile, previous));
        const Outcome outcome = RunEvaluate(QDir::currentPath(), {}, Comma, [] {
            // By default this signal ends the process. Ignored, it lets the write fail with an
            // error that the program can report. Both the ignored signal and the limit outlive the
            // loading of the program.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{100, 100};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        QCOMPARE(outcome.status, 1);
        QVERIFY2(
            outcome.err.startsWith("quillbarn: can't save " + QDir::current().filePath(DataFile).toLocal8Bit() + ": "),
            outcome.err.constData());
        QCOMPARE(ReadFile(DataFile), previous);
    }

    void savesWhatTheWindowSaves_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("comma");
        QTest::addColumn<bool>("commissionGiven");
        QTest::addColumn<QString>("commission");
        QDirIterator corpus(QStringLiteral(QUILLBARN_SOURCE_DIR "/fuzz/corpus/portfolio_fuzz"), QDir::Files);
        while (corpus.hasNext()) {
            const QString path = corpus.next();
            AddDifferentialRow(QFileInfo(path).fileName(), ReadFile(path), true);
            AddDifferentialRow(QFileInfo(path).fileName() + ", decimal point", ReadFile(path), false);
        }
        AddDifferentialRow(QStringLiteral("typical positions"),
                           QByteArray::fromStdString(positions::TypicalPositionFile(300)), true);
        AddDifferentialRow(QStringLiteral("typical positions, commission 1,5"),
                           QByteArray::fromStdString(positions::TypicalPositionFile(300, 2)), true,
                           QStringLiteral("1,5"));
        // This generator only chooses the number of records, 1 to 25; the contents come from the
        // seed of the row.
        std::mt19937 random(27);
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            const QByteArray file = RandomFile(seed, 1 + static_cast<int>(random() % 25));
            const bool comma = seed % 3 != 0;
            std::optional<QString> commission;
            // The later lines override the earlier ones: seed 4 gets "2,5", seed 12 "2.5" with the
            // decimal point, seed 20 the empty commission and seed 60 the " x" that is no number.
            // The other seeds that match none of the three give no commission.
            if (seed % 4 == 0) commission = comma ? QStringLiteral("2,5") : QStringLiteral("2.5");
            if (seed % 10 == 0) commission = QString();
            if (seed % 15 == 0) commission = QStringLiteral(" x");
            AddDifferentialRow(QStringLiteral("random %1").arg(seed), file, comma, commission);
        }
    }
    void savesWhatTheWindowSaves() {
        QFETCH(QByteArray, file);
        QFETCH(bool, comma);
        QFETCH(bool, commissionGiven);
        QFETCH(QString, commission);
        const std::optional<QString> given = commissionGiven ? std::optional(commission) : std::nullopt;
        // The window reads its separators from this process and the program reads them from
        // LC_ALL. Both have to be set from the same flag, or the files would differ in every
        // decimal sign.
        const ScopedFormatSettings locale(comma ? ',' : '.', comma ? '.' : ',');
        const WindowResult window = WindowSaves(file, given);

        // A folder apart from the current one, where the window has just saved, so the program
        // starts from the original bytes and not from the window's result.
        const QTemporaryDir folder;
        QVERIFY(MakeDataFile(folder.path(), file));
        const Outcome outcome = RunEvaluate(folder.path(), given ? QStringList{"--commission", *given} : QStringList{},
                                            comma ? Comma : Point);
        // The window decides what is expected: if it saved, the program must save the same bytes
        // and say nothing; if it failed, the program must give the same reason and leave its file
        // as it was.
        if (window.failure.isEmpty()) {
            QCOMPARE(outcome.err, QByteArray());
            QCOMPARE(outcome.status, 0);
            QCOMPARE(DataFileIn(folder.path()), window.saved);
        } else {
            // The status bar shows the text as it is, while the program writes it for a terminal,
            // so the window's text goes through Printable before the two are compared.
            QCOMPARE(QString::fromLocal8Bit(outcome.err),
                     QStringLiteral("quillbarn: %1\n").arg(HeadlessRun::Printable(window.failure)));
            QCOMPARE(outcome.status, 1);
            QCOMPARE(DataFileIn(folder.path()), file);
        }
    }
};

QUILLBARN_APP_TEST_MAIN(EvaluateTest)
#include "evaluate_test.moc"
