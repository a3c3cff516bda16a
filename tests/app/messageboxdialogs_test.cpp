/*
 * Opens the real message boxes of MessageBoxDialogs, answers them with a key or by closing them,
 * and checks their wording, icon, buttons and result. A box blocks its caller until it is
 * answered, so each test first queues AnswerNextBox and only then calls the dialog method. The
 * queued function runs inside the box's own event loop, copies what is on show into a BoxSeen and
 * answers. When the call returns, the test compares that copy and, for a question, the returned
 * answer.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "apptestsupport.h"
#include "app/messageboxdialogs.h"

namespace {

// A copy of what the box showed, taken while it was open, because the tests compare only after the
// call has returned. The button names stay empty when the box has no default or escape button.
struct BoxSeen {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;  // texts, left to right
    QString defaultButton;
    QString escapeButton;
    QPoint centre;
};

// Waits for the next modal box, notes what it shows and answers it with `key`,
// or with its close box for Qt::Key_unknown.
void AnswerNextBox(BoxSeen& seen, Qt::Key key) {
    // A zero timer fires as soon as an event loop runs, here the one of the box opened next.
    // `seen` is held by reference, so it has to live until the box is answered.
    QTimer::singleShot(0, [&seen, key] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // No message box is up yet, so the function queues itself again and looks on the next
            // turn of the loop. It stops only when a box appears.
            AnswerNextBox(seen, key);
            return;
        }
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        QList<QAbstractButton*> buttons = box->buttons();
        // buttons() promises no screen order, so the buttons are sorted by their x position to
        // compare them as a user sees them.
        std::sort(buttons.begin(), buttons.end(),
                  [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
        // The texts keep their "&", which is why the questions expect "&Yes" and "&No".
        for (QAbstractButton* button : buttons) seen.buttons << button->text();
        if (box->defaultButton()) seen.defaultButton = box->defaultButton()->text();
        if (box->escapeButton()) seen.escapeButton = box->escapeButton()->text();
        seen.centre = box->frameGeometry().center();
        // Key_unknown is no key to press here but the mark for the close box, so that both ways of
        // answering fit in one data column.
        if (key == Qt::Key_unknown)
            box->close();
        else
            QTest::keyClick(box, key);
    });
}

}  // namespace

class MessageBoxDialogsTest : public QObject {
    Q_OBJECT

private:
    MessageBoxDialogs dialogs_;

private slots:
    // LoadFailed takes no argument, so its row pins the wording built into the dialog. SaveFailed
    // gets its text from the caller and must show it unchanged.
    void fileErrorBoxes_data() {
        QTest::addColumn<bool>("afterSave");
        QTest::addColumn<QString>("text");
        QTest::newRow("load") << false
                              << "Can't perform one of the following file operations: Open, Seek, Read, Close.";
        QTest::newRow("save") << true << "Can't save data.pdb: No space left on device.";
    }
    void fileErrorBoxes() {
        QFETCH(bool, afterSave);
        QFETCH(QString, text);
        BoxSeen seen;
        // Has to be queued before the dialog call, which does not return until the box is
        // answered.
        AnswerNextBox(seen, Qt::Key_Return);
        if (afterSave)
            dialogs_.SaveFailed(text);
        else
            dialogs_.LoadFailed();
        QCOMPARE(seen.caption, QStringLiteral("File Error"));
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.buttons, (QStringList{"OK", "Cancel"}));
        QCOMPARE(seen.defaultButton, QStringLiteral("OK"));
    }

    // Enter takes the default button, Yes. Esc and the close box take the escape button, so
    // leaving the question without an answer counts as No.
    void exitQuestion_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Enter") << int(Qt::Key_Return) << true;
        QTest::newRow("Y") << int(Qt::Key_Y) << true;
        QTest::newRow("N") << int(Qt::Key_N) << false;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << false;
        QTest::newRow("close box") << int(Qt::Key_unknown) << false;
    }
    void exitQuestion() {
        QFETCH(int, key);
        QFETCH(bool, yes);
        BoxSeen seen;
        AnswerNextBox(seen, Qt::Key(key));
        QCOMPARE(dialogs_.ConfirmSaveBeforeExit(), yes);
        QCOMPARE(seen.caption, QStringLiteral("Confirm"));
        QCOMPARE(seen.text, QStringLiteral("Save your changes before exit?"));
        QCOMPARE(seen.icon, QMessageBox::Question);
        QCOMPARE(seen.buttons, (QStringList{"&Yes", "&No"}));
        QCOMPARE(seen.defaultButton, QStringLiteral("&Yes"));
        QCOMPARE(seen.escapeButton, QStringLiteral("&No"));
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // Allows 2 pixels in total over both axes for rounding: one off in x and one in y passes,
        // two in x and one in y makes 3 and fails.
        QVERIFY2((seen.centre - screenCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("box centred at %1,%2").arg(seen.centre.x()).arg(seen.centre.y())));
    }

    // Replacing a file that could not be read takes a deliberate Yes: Enter
    // answers No.
    void replaceUnreadableQuestion_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("yes");
        // The one row whose answer differs from exitQuestion: here Enter gives false, because No
        // is the default button.
        QTest::newRow("Enter") << int(Qt::Key_Return) << false;
        QTest::newRow("Y") << int(Qt::Key_Y) << true;
        QTest::newRow("N") << int(Qt::Key_N) << false;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << false;
        QTest::newRow("close box") << int(Qt::Key_unknown) << false;
    }
    void replaceUnreadableQuestion() {
        QFETCH(int, key);
        QFETCH(bool, yes);
        BoxSeen seen;
        AnswerNextBox(seen, Qt::Key(key));
        QCOMPARE(dialogs_.ConfirmReplaceUnreadable(QStringLiteral("/home/ann/data.pdb")), yes);
        QCOMPARE(seen.caption, QStringLiteral("Confirm"));
        // Only the start of the message is pinned, the path and what happened to it. The rest may
        // be reworded without touching this test.
        QVERIFY2(seen.text.startsWith(QStringLiteral("/home/ann/data.pdb could not be read")), qPrintable(seen.text));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.buttons, (QStringList{"&Yes", "&No"}));
        QCOMPARE(seen.defaultButton, QStringLiteral("&No"));
        QCOMPARE(seen.escapeButton, QStringLiteral("&No"));
    }

    // The beginning and the end of the message are checked, and the words between them are left
    // free. OK is the only button, as there is nothing to decide.
    void rolledBackBox() {
        BoxSeen seen;
        AnswerNextBox(seen, Qt::Key_Return);
        dialogs_.FileRolledBack(QStringLiteral("/home/ann/data.pdb"));
        QCOMPARE(seen.caption, QStringLiteral("Interrupted Save"));
        QVERIFY2(seen.text.startsWith(QStringLiteral("/home/ann/data.pdb was found part written by a save that was "
                                                     "interrupted")),
                 qPrintable(seen.text));
        QVERIFY2(seen.text.endsWith(QStringLiteral("rolled back to the positions it held before that save.")),
                 qPrintable(seen.text));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.buttons, QStringList{"OK"});
    }

    void errorBox() {
        BoxSeen seen;
        AnswerNextBox(seen, Qt::Key_Return);
        // Caption and text both come from the caller and must arrive in the box unchanged.
        dialogs_.ShowError(QStringLiteral("Quillbarn"), QStringLiteral("Invalid variant type conversion."));
        QCOMPARE(seen.caption, QStringLiteral("Quillbarn"));
        QCOMPARE(seen.text, QStringLiteral("Invalid variant type conversion."));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, QStringList{"OK"});
    }
};

QUILLBARN_APP_TEST_MAIN(MessageBoxDialogsTest)
#include "messageboxdialogs_test.moc"
