// What the window says of a save whose file calls fail in ways the disk
// alone decides: the positions written but their folder not synced, and a
// temporary file that could not be removed. The faults come from the shim
// preloaded into this program (tests/faultshim).

#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "apptestsupport.h"
#include "tests/faultshim/faultshim.h"

namespace {

const QString DataFile = QStringLiteral("data.pdb");

}  // namespace

class WindowSaveFaultsTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    void Arm(const char* rules) { quillbarn_faults_arm(QDir::currentPath().toUtf8().constData(), rules); }

private slots:
    void init() { SetUpWindowTest(); }
    void cleanup() {
        Arm("");
        TearDownWindowTest();
    }

    // The new file is in place; only its name may not survive a power loss.
    // The box says so, and Exit still closes: nothing more can be saved.
    void folderNotSynced_data() {
        QTest::addColumn<bool>("viaExit");
        QTest::newRow("Save") << false;
        QTest::newRow("Exit") << true;
    }
    void folderNotSynced() {
        QFETCH(bool, viaExit);
        QVERIFY(WriteFile(DataFile, "old;;;;;;;#"));
        auto form = ShowForm();
        form->Store().SetCell(0, 1, "new");
        boxes_.answerYes = true;
        Arm("fsync:2:EIO");
        QTest::mouseClick(viaExit ? Controls(*form).exit : Controls(*form).save, Qt::LeftButton);
        Arm("");
        QStringList expected{"SaveFailed"};
        if (viaExit) expected.prepend("ConfirmSaveBeforeExit");
        QCOMPARE(boxes_.Kinds(), expected);
        QCOMPARE(boxes_.boxes.back().text,
                 QStringLiteral("data.pdb was saved, but its folder could not be synced (Input/output error): the "
                                "positions may not survive a power loss."));
        QCOMPARE(ReadFile(DataFile), QByteArray("new;;;;;;;#;;;;;;;#"));
        QCOMPARE(form->isVisible(), !viaExit);
    }

    void temporaryLeftBehindIsLogged() {
        QVERIFY(WriteFile(DataFile, "old;;;;;;;#"));
        auto form = ShowForm();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Saving data.pdb: Can't remove the temporary file "
                                                               ".*: Input/output error$")));
        Arm("create:1:EOPNOTSUPP,write:1:EIO,unlink:1:EIO");
        QTest::mouseClick(Controls(*form).save, Qt::LeftButton);
        Arm("");
        QCOMPARE(boxes_.Kinds(), QStringList{"SaveFailed"});
        QCOMPARE(boxes_.boxes.back().text, QStringLiteral("Can't save data.pdb: Input/output error."));
        QCOMPARE(ReadFile(DataFile), QByteArray("old;;;;;;;#"));
    }
};

int main(int argc, char** argv) {
    if (!PreloadFaultShim(argv, FAULT_SHIM)) return 1;
    Application application(argc, argv);
    WindowSaveFaultsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "windowsavefaults_test.moc"
