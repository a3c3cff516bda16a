/*
 * Sends key presses to the two places of the main window that take text, a grid cell's editor and
 * the commission box, and checks which chords type, which edit and which click a button. A window
 * test opens its form on the one-position file that init writes, gets a focused box from Edit or
 * EditCommission, and sends keys to it. It then compares the box with what Held reads back from
 * the program, so a character that shows in the editor but never reaches the store fails as well.
 * The filter's own rule is also tested directly through KeyChordFilter::Types, without a window.
 */
#include <QAccessible>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>

#include "apptestsupport.h"
#include "gridview/keychordfilter.h"
#include "gridview/stringgrid.h"

namespace {

const QString DataFile = QStringLiteral("data.pdb");
// One record: ";" ends a field and "#" ends the record. Counting from 0, field 2 is "88 1/2", and
// it is read back as cell (2, 1), because row 0 of the grid is its header.
const QByteArray OnePosition = "ACME;10;88 1/2;;13;;;#";

// Decodes the cell's bytes as UTF-8, so "€" compares as one character. The result owns its text
// and stays valid when the store changes afterwards.
QString Cell(TForm1& form, int col, int row) {
    return QString::fromStdString(std::string(form.Store().Cell(col, row)));
}

// Presses a key as a keyboard with these modifiers held makes it: the
// modifier keys first, then the key carrying `text`.
void PressChord(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    const bool altGr = modifiers & Qt::GroupSwitchModifier;
    // QTest presses and releases Shift, Ctrl, Alt and Meta around a click by itself, but not
    // AltGr, so AltGr needs its own press before the key and its own release after it.
    if (altGr) QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_AltGr, QString(), Qt::GroupSwitchModifier);
    QTest::sendKeyEvent(QTest::Click, widget, key, text, modifiers);
    if (altGr) QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_AltGr, QString(), Qt::NoModifier);
}

}  // namespace

// Qt Test runs init and cleanup around every data row, so each row starts from a newly written
// file and no row depends on what an earlier one typed or saved.
class KeyChordsTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    // The Buy cell of the first position in the editor, caret after "88 1/2".
    QLineEdit* EditBuyCell(TForm1& form) {
        StringGrid* grid = Controls(form).grid;
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(2, 1).center());
        QLineEdit* editor = grid->Editor();
        // Without an open, focused editor the keys would go somewhere else. The null makes the
        // caller's QVERIFY fail before a key is sent.
        if (!editor || !editor->hasFocus()) return nullptr;
        // The callers compare with the old text plus the typed text, so the caret has to stand at
        // the end before they start.
        QTest::keyClick(editor, Qt::Key_Return);
        return editor;
    }

    // The commission box with the caret at the end of its text.
    QLineEdit* EditCommission(TForm1& form) {
        QLineEdit* box = Controls(form).commission;
        QTest::mouseClick(box, Qt::LeftButton);
        // The click puts the caret wherever the middle of the box happens to be, and End moves it
        // behind the last character.
        QTest::keyClick(box, Qt::Key_End);
        return box->hasFocus() ? box : nullptr;
    }

    // Null means the box did not get the focus, so callers must check the result before they use
    // it.
    QLineEdit* Edit(TForm1& form, bool cell) { return cell ? EditBuyCell(form) : EditCommission(form); }
    // What the program holds for the box: the cell's text, or the box's.
    QString Held(TForm1& form, bool cell) { return cell ? Cell(form, 2, 1) : Controls(form).commission->text(); }

private slots:
    void init() {
        SetUpWindowTest();
        QVERIFY(WriteFile(DataFile, OnePosition));
    }
    void cleanup() { TearDownWindowTest(); }

    // Each row gives the modifiers and the text of one key event, and whether that pair may insert
    // its text. The modifiers travel as an int and become flags again in the test.
    void typesOnlyWithoutChordModifiers_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("types");
        QTest::newRow("plain") << int(Qt::NoModifier) << "e" << true;
        QTest::newRow("Shift") << int(Qt::ShiftModifier) << "E" << true;
        QTest::newRow("AltGr on X11") << int(Qt::GroupSwitchModifier) << "€" << true;
        QTest::newRow("AltGr as Ctrl+Alt") << int(Qt::ControlModifier | Qt::AltModifier) << "@" << true;
        // Same modifiers as the row above with another answer: "\x05" is the control character of
        // Ctrl+E, while "@" is printable. With Ctrl+Alt it is the text that tells a chord from an
        // AltGr character.
        QTest::newRow("Ctrl+Alt on X11") << int(Qt::ControlModifier | Qt::AltModifier) << "\x05" << false;
        QTest::newRow("Alt") << int(Qt::AltModifier) << "e" << false;
        QTest::newRow("Alt+Shift") << int(Qt::AltModifier | Qt::ShiftModifier) << "E" << false;
        // AltGr alone types this "€", but a further Alt makes it a chord. Meta does the same to
        // Ctrl+Alt with "@" below.
        QTest::newRow("Alt+AltGr") << int(Qt::AltModifier | Qt::GroupSwitchModifier) << "€" << false;
        QTest::newRow("Ctrl") << int(Qt::ControlModifier) << "e" << false;
        QTest::newRow("Meta") << int(Qt::MetaModifier) << "e" << false;
        QTest::newRow("Ctrl+Alt+Meta") << int(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) << "@" << false;
    }
    void typesOnlyWithoutChordModifiers() {
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, types);
        QCOMPARE(KeyChordFilter::Types(Qt::KeyboardModifiers(modifiers), text), types);
    }

    void chordsNeverType_data() {
        QTest::addColumn<bool>("cell");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        struct Row {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QString text;
            QString typed;
        };
        // `typed` is what the press must add behind the old text, and it is empty for a chord.
        // Ctrl+Alt on the E key appears twice: with "\x05" it adds nothing, with "€" it adds "€".
        const Row rows[] = {
            {"Alt+E", Qt::Key_E, Qt::AltModifier, "e", ""},
            {"Alt+Shift+E", Qt::Key_E, Qt::AltModifier | Qt::ShiftModifier, "E", ""},
            {"Ctrl+E", Qt::Key_E, Qt::ControlModifier, "\x05", ""},
            {"Ctrl+Alt+E", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, "\x05", ""},
            {"Meta+E", Qt::Key_E, Qt::MetaModifier, "e", ""},
            {"Alt+1", Qt::Key_1, Qt::AltModifier, "1", ""},
            // A German layout's third level, as X11 reports it.
            {"AltGr+E", Qt::Key_E, Qt::GroupSwitchModifier, "€", "€"},
            {"AltGr+Q", Qt::Key_Q, Qt::GroupSwitchModifier, "@", "@"},
            // The same keys where AltGr arrives as Ctrl+Alt.
            {"AltGr+E as Ctrl+Alt", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, "€", "€"},
            {"AltGr+Q as Ctrl+Alt", Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "@", "@"},
            {"plain e", Qt::Key_E, Qt::NoModifier, "e", "e"},
        };
        // The 11 rows run once in the cell and once in the commission box, 22 cases in all,
        // because both boxes have to follow the same rule.
        for (const bool cell : {true, false})
            for (const Row& row : rows)
                QTest::addRow("%s, %s", cell ? "cell" : "commission", row.name)
                    << cell << int(row.key) << int(row.modifiers) << row.text << row.typed;
    }
    void chordsNeverType() {
        QFETCH(bool, cell);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, typed);
        auto form = ShowForm();
        QLineEdit* box = Edit(*form, cell);
        QVERIFY(box);
        // Taken after the box is open, so that whatever opening it does to the text is already
        // part of the old value.
        const QString before = Held(*form, cell);

        PressChord(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers), text);

        // In the cell, AltGr+E turns "88 1/2" into "88 1/2€", while Alt+E leaves "88 1/2".
        QCOMPARE(box->text(), before + typed);
        // The program must hold the new text while the box still has the focus, without a Return
        // or a click elsewhere.
        QCOMPARE(Held(*form, cell), before + typed);
        QVERIFY(box->hasFocus());
    }

    void editingShortcutsStillWork_data() {
        QTest::addColumn<bool>("cell");
        QTest::newRow("cell") << true;
        QTest::newRow("commission") << false;
    }
    // One sequence in which every step builds on the one before: the clipboard filled by the copy
    // feeds both pastes, and the undo needs the first paste. Steps can't be reordered without new
    // expected texts.
    void editingShortcutsStillWork() {
        QFETCH(bool, cell);
        auto form = ShowForm();
        QLineEdit* box = Edit(*form, cell);
        QVERIFY(box);
        const QString before = Held(*form, cell);

        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(box->selectedText(), before);
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), before);
        // Drops the selection and puts the caret at the end. With everything still selected, the
        // paste would replace the text and leave `before` instead of `before` twice.
        box->end(false);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text(), before + before);
        QCOMPARE(Held(*form, cell), before + before);
        // One undo takes back the whole paste, not a single character of it.
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->text(), before);
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(box->text(), before + before);
        // The cut takes the doubled text, so the clipboard ends with `before` twice. That differs
        // from what the copy left there and shows that the cut filled it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        // The commission box, emptied, holds "0".
        QCOMPARE(Held(*form, cell), cell ? QString() : QStringLiteral("0"));
        QCOMPARE(QGuiApplication::clipboard()->text(), before + before);
    }

    void mnemonicsClickTheButtons_data() {
        QTest::addColumn<bool>("cell");
        QTest::newRow("from a cell") << true;
        QTest::newRow("from the commission box") << false;
    }
    void mnemonicsClickTheButtons() {
        QFETCH(bool, cell);
        auto form = ShowForm();
        QLineEdit* box = Edit(*form, cell);
        QVERIFY(box);
        const QString before = box->text();

        // Alt+S saves what the grid holds (the click in it evaluated the
        // row), untouched by the chord.
        QVERIFY(WriteFile(DataFile, ""));
        QTest::keyClick(box, Qt::Key_S, Qt::AltModifier);
        // A mnemonic clicks its button as a press and release of the mouse.
        QTRY_VERIFY(ReadFile(DataFile).startsWith("ACME;10;88 1/2;"));
        QCOMPARE(box->text(), before);

        // Alt+R reads the file again.
        QVERIFY(WriteFile(DataFile, "ACME;10;77;;13;;;#"));
        // The click may have moved the focus to the button, so the chord goes to whichever widget
        // has it now.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
        // "77" stands only in the newly written file, so seeing it in the cell proves that the
        // file was read again.
        QTRY_COMPARE(Cell(*form, 2, 1), QStringLiteral("77"));

        // Alt+X asks and closes.
        QVERIFY(boxes_.boxes.empty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);
        QTRY_COMPARE(boxes_.Kinds(), QStringList{"ConfirmSaveBeforeExit"});
        QTRY_VERIFY(!form->isVisible());
    }

    // The rows pair a button's object name with the caption a user reads and the key that clicks
    // it.
    void buttonsShowAndReadTheirCaptions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("keys");
        QTest::newRow("Button3") << "Button3"
                                 << "Reload data"
                                 << "Alt+R";
        QTest::newRow("Button2") << "Button2"
                                 << "Save"
                                 << "Alt+S";
        QTest::newRow("Button1") << "Button1"
                                 << "Exit"
                                 << "Alt+X";
    }
    void buttonsShowAndReadTheirCaptions() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, keys);
        auto form = ShowForm();
        auto* button = form->findChild<QPushButton*>(name);
        QVERIFY(button);
        // Away from the buttons, so none is the default one, whose key is Enter.
        QVERIFY(EditCommission(*form));
        // The caption drawn is the text without its "&", which underlines
        // the next letter.
        QCOMPARE(QString(button->text()).remove(u'&'), caption);
        // Qt derives a button's shortcut from the letter behind "&" in its text, so this checks
        // that the mark sits on the right letter.
        QCOMPARE(button->shortcut(), QKeySequence(keys));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), caption);
        // Compared as key sequences and not as strings, so only the keys count and not how the
        // text spells them.
        QCOMPARE(QKeySequence(iface->text(QAccessible::Accelerator)), QKeySequence(keys));
    }
};

QUILLBARN_APP_TEST_MAIN(KeyChordsTest)
#include "keychords_test.moc"
