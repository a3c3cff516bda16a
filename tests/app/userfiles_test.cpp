// The files users have, old and odd: single-byte texts shown and edited as
// what they say, texts of any length, data files that are no plain file, and
// saves where no new file can be made. Nothing a user loads, edits or saves
// is damaged.

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "apptestsupport.h"
#include "gridview/stringgrid.h"
#include "calc/numberformatsettings.h"
#include "tests/childprocess.h"

namespace {

const QString DataFile = QStringLiteral("data.pdb");
constexpr uid_t Nobody = 65534;

QByteArray Cell(TForm1& form, int col, int row) {
    const std::string_view text = form.Store().Cell(col, row);
    return {text.data(), static_cast<qsizetype>(text.size())};
}

// The spare empty row a start-up load adds, as a save writes it.
const QByteArray SpareRow = ";;;;;;;#";

// Old single-byte names beside bytes that are no character in UTF-8.
const QByteArray SingleByteFile =
    QByteArray("Soci\xE9t\xE9;10;;\x80;;\x81;\xFF;", 27) + QByteArray("a\0b#", 4) + QByteArray("\x80;;;;;;;\xFF#");

// Types characters QTest has no key for, too.
void TypeText(QWidget* widget, const QString& text) {
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace

class UserFilesTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    // Tab from "Reload data" into the grid: the editor opens on the first
    // cell without a click, so nothing is evaluated.
    static QLineEdit* TabIntoGrid(TForm1& form) {
        for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QLineEdit* editor = Controls(form).grid->Editor();
        return editor->hasFocus() ? editor : nullptr;
    }

private slots:
    void init() { SetUpWindowTest(); }
    void cleanup() { TearDownWindowTest(); }

    void singleByteTextsShownEditedAndKept_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("nothing typed") << QString() << SingleByteFile + SpareRow;
        QTest::newRow("a letter stays single-byte") << "X" << QByteArray(SingleByteFile).insert(7, 'X') + SpareRow;
        QTest::newRow("the euro sign has a byte")
            << QString(QChar(0x20AC)) << QByteArray(SingleByteFile).insert(7, '\x80') + SpareRow;
        QTest::newRow("Cyrillic turns the cell into UTF-8")
            << QString(QChar(0x0416))
            << QByteArray(SingleByteFile).replace(0, 7, "Soci\xC3\xA9t\xC3\xA9\xD0\x96") + SpareRow;
    }
    void singleByteTextsShownEditedAndKept() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, saved);
        QVERIFY(WriteFile(DataFile, SingleByteFile));
        auto form = ShowForm();
        QLineEdit* editor = TabIntoGrid(*form);
        QVERIFY(editor);
        QCOMPARE(editor->text(), QString::fromUtf8("Soci\xC3\xA9t\xC3\xA9"));
        if (!typed.isEmpty()) {
            // Enter puts the caret behind the text.
            QTest::keyClick(editor, Qt::Key_Return);
            TypeText(editor, typed);
        }
        QTest::mouseClick(Controls(*form).save, Qt::LeftButton);
        QCOMPARE(boxes_.Kinds(), QStringList{});
        QCOMPARE(ReadFile(DataFile), saved);
    }

    // Copied from one cell and pasted over another single-byte one, the text
    // comes out as the same bytes.
    void copyPasteCarriesTheText() {
        QVERIFY(WriteFile(DataFile, SingleByteFile));
        auto form = ShowForm();
        QLineEdit* editor = TabIntoGrid(*form);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8("Soci\xC3\xA9t\xC3\xA9"));
        // Moving evaluates the rows; the names in column 0 play no part.
        QTest::keyClick(editor, Qt::Key_Down);
        QCOMPARE(Controls(*form).grid->Row(), 2);
        QCOMPARE(editor->text(), QString(QChar(0x20AC)));
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Cell(*form, 0, 2), QByteArray("Soci\xE9t\xE9"));
        QCOMPARE(Cell(*form, 0, 1), QByteArray("Soci\xE9t\xE9"));
    }

    // Longer than the 32,767 characters a line edit takes by default.
    void longTextEditedWhole() {
        QByteArray name(100'000, 'n');
        for (int i = 0; i < name.size(); i += 1000) name[i] = static_cast<char>('0' + i / 1000 % 10);
        QVERIFY(WriteFile(DataFile, name + ";1;2;;3;;;#"));
        auto form = ShowForm();
        QLineEdit* editor = TabIntoGrid(*form);
        QVERIFY(editor);
        QCOMPARE(editor->text().size(), 100'000);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClick(editor, Qt::Key_Z);
        QTest::mouseClick(Controls(*form).save, Qt::LeftButton);
        QCOMPARE(boxes_.Kinds(), QStringList{});
        QCOMPARE(ReadFile(DataFile), name + "z;1;2;;3;;;#" + SpareRow);
    }

    void dataFileThatIsNoPlainFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("device") << "device";
        QTest::newRow("socket") << "socket";
        QTest::newRow("directory") << "directory";
    }
    // At start-up and on "Reload data": the "File Error" box, never a wait,
    // and the grid as it was.
    void dataFileThatIsNoPlainFile() {
        QFETCH(QString, kind);
        const auto make = [&kind]() -> int {
            const QByteArray path = DataFile.toLocal8Bit();
            if (kind == "pipe") return ::mkfifo(path.constData(), 0600) == 0 ? -1 : -2;
            if (kind == "device") return QFile::link(QStringLiteral("/dev/zero"), DataFile) ? -1 : -2;
            if (kind == "directory") return QDir().mkdir(DataFile) ? -1 : -2;
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
            return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? fd : -2;
        };

        int held = make();
        QVERIFY(held != -2);
        {
            auto form = std::make_unique<TForm1>(boxes_);
            QCOMPARE(boxes_.Kinds(), QStringList{"LoadFailed"});
            QCOMPARE(form->Store().RowCount(), 10);
            QCOMPARE(Cell(*form, 0, 0), QByteArray(" Stock"));
        }
        if (held >= 0) ::close(held);
        QVERIFY(QFile::remove(DataFile) || QDir().rmdir(DataFile));

        QVERIFY(WriteFile(DataFile, "A;1;2;;3;;;#B;4;5;;6;;;#"));
        auto form = ShowForm();
        form->Store().SetCell(0, 1, "edited");
        boxes_ = FakeDialogs();
        QVERIFY(QFile::remove(DataFile));
        held = make();
        QVERIFY(held != -2);
        QTest::mouseClick(Controls(*form).reload, Qt::LeftButton);
        if (held >= 0) ::close(held);
        QCOMPARE(boxes_.Kinds(), QStringList{"LoadFailed"});
        QCOMPARE(form->Store().RowCount(), 4);
        QCOMPARE(Cell(*form, 0, 1), QByteArray("edited"));
        QCOMPARE(Cell(*form, 0, 2), QByteArray("B"));
    }

    void inPlaceSaveFailureIsShownAndKeepsTheWindow_data() {
        QTest::addColumn<bool>("viaExit");
        QTest::newRow("Save") << false;
        QTest::newRow("Exit") << true;
    }
    // The folder refuses new files, so the save writes data.pdb in place,
    // and the disk fills up part-way. Root is bound by no permission bits,
    // so as root the window lives in a child that is somebody else.
    void inPlaceSaveFailureIsShownAndKeepsTheWindow() {
        QFETCH(bool, viaExit);
        const QString folder = QDir::current().filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QDir::setCurrent(folder));
        const QByteArray previous = "A;1;2;;3;;;#";
        QVERIFY(WriteFile(DataFile, previous));
        QVERIFY(QFile::setPermissions(DataFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadOther | QFileDevice::WriteOther));
        if (::geteuid() == 0) QCOMPARE(::chown(".", Nobody, Nobody), 0);
        QCOMPARE(::chmod(".", 0555), 0);
        // The saver's own state folder, for the journal of the write in place.
        if (::geteuid() == 0) QCOMPARE(::chown(stateDirectory_->path().toUtf8().constData(), Nobody, Nobody), 0);

        const QString answer = InChild([&] {
            if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
                return QStringLiteral("setuid failed");
            auto form = ShowForm();
            const Controls controls(*form);
            boxes_ = FakeDialogs();
            boxes_.answerYes = true;
            // Far more than the limit lets through.
            for (int row = 1; row < 100; ++row) form->Store().SetCell(0, row, std::string(1000, 'p'));
            form->Store().SetRowCount(100);
            {
                FileSizeLimit limit(4096);
                QTest::mouseClick(viaExit ? controls.exit : controls.save, Qt::LeftButton);
            }
            QStringList seen = boxes_.Kinds();
            if (!boxes_.boxes.empty()) seen << boxes_.boxes.back().text;
            seen << (form->isVisible() ? "open" : "closed");
            seen << QString::number(QDir().entryList(QDir::Files | QDir::Hidden | QDir::System).size());
            return seen.join(QLatin1Char('|'));
        });
        QCOMPARE(::chmod(".", 0700), 0);
        QStringList expected{"SaveFailed", "Can't save data.pdb: File too large.", "open", "1"};
        if (viaExit) expected.prepend("ConfirmSaveBeforeExit");
        QCOMPARE(answer, expected.join(QLatin1Char('|')));
    }
};

QUILLBARN_APP_TEST_MAIN(UserFilesTest)
#include "userfiles_test.moc"
