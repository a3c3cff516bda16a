// The window's commands on rows, the status bar and the failed cell, driven
// as a user drives them.

// Mouse events go through the window system layer, so a right press brings
// the context menu event a user's brings.
#define QTEST_QPA_MOUSE_HANDLING

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>

#include <memory>

#include "apptestsupport.h"
#include "gridview/stringgrid.h"
#include "calc/numberformatsettings.h"

namespace {

const QString DataFile = QStringLiteral("data.pdb");

// Decodes the stored bytes as UTF-8, so it suits cells whose text is ASCII or UTF-8, not
// single-byte text with accents.
QString Cell(TForm1& form, int col, int row) {
    return QString::fromStdString(std::string(form.Store().Cell(col, row)));
}

// Resolved against the current directory at each call, so it names the running test's own file
// only while that test's directory is current.
QString FullPath() { return QFileInfo(DataFile).absoluteFilePath(); }

}  // namespace

// What evaluates the rows matters throughout: a left click on a cell does, and so does moving to
// another row with Up or Down. Typing, inserting, deleting, saving, reloading and entering the
// grid by keyboard do not. A test that needs untouched cells must therefore avoid ClickCell().
class WindowStatusTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    // Row 0 holds the headings, so positions start at row 1. The click also evaluates the rows,
    // which is why tests use it to provoke a failure.
    static void ClickCell(TForm1& form, int col, int row) {
        StringGrid* grid = Controls(form).grid;
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(col, row).center());
    }

    static QString Status(TForm1& form) { return Controls(form).statusBar->currentMessage(); }

    // Into the grid without a click: Shift+Tab from "Reload data" goes round
    // to it, and moves no cell.
    static void EnterGridByKeyboard(TForm1& form) {
        // The key goes to whatever has the focus, so "Reload data" must have it: call this right
        // after the window is shown or after a click on that button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(Controls(form).grid->HasGridFocus());
    }

private slots:
    // Qt Test runs init() and cleanup() around each data row too, so no row sees the files or
    // boxes of the one before.
    void init() { SetUpWindowTest(); }
    void cleanup() { TearDownWindowTest(); }

    void statusTellsTheDataFile_data() {
        QTest::addColumn<QByteArray>("file");  // null: none
        QTest::addColumn<QString>("atStartUp");
        QTest::newRow("three positions") << QByteArray("A;1;2;;3;;;#B;1;2;;3;;;#C;1;2;;3;;;#") << ": 3 positions read";
        QTest::newRow("one position") << QByteArray("A;1;2;;3;;;#") << ": 1 position read";
        // Empty but not null, so the file is written with no bytes in it; the default-constructed
        // array in the next row is null and leaves the file out.
        QTest::newRow("empty file") << QByteArray("") << ": 0 positions read";
        QTest::newRow("no file") << QByteArray() << " is missing; Save will create it";
    }

    void statusTellsTheDataFile() {
        QFETCH(QByteArray, file);
        QFETCH(QString, atStartUp);
        if (!file.isNull()) QVERIFY(WriteFile(DataFile, file));
        auto form = ShowForm();
        QCOMPARE(Status(*form), FullPath() + atStartUp);

        QTest::mouseClick(Controls(*form).save, Qt::LeftButton);
        // The path is escaped because its dots, as in "data.pdb", would otherwise match any
        // character. The time is checked for its form only.
        const QRegularExpression saved("^" + QRegularExpression::escape(FullPath()) +
                                       " saved at \\d\\d:\\d\\d:\\d\\d$");
        QVERIFY2(saved.match(Status(*form)).hasMatch(), qPrintable(Status(*form)));

        // The saved file holds the positions and the rows below them.
        QTest::mouseClick(Controls(*form).reload, Qt::LeftButton);
        // The heading row doesn't count. With three positions, start-up adds a spare empty row and
        // Save writes it too, so the reload reads four.
        const int rows = form->Store().RowCount() - 1;
        QCOMPARE(Status(*form),
                 FullPath() + QStringLiteral(": %1 position%2 read").arg(rows).arg(rows == 1 ? "" : "s"));
    }

    void failedCellIsShown_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("commission");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QPoint>("marked");  // (-1, -1) for none

        // Buy total is 10 * 12 + 9,99 and nothing is zero, so this row evaluates cleanly and only
        // shifts the bad row down, to show that the row number is right.
        const QByteArray good = "A;10;12;;13;;;#";
        QTest::newRow("buy not a number") << good + good + "C;10;abc;;13;;;#"
                                          << "     9,99"
                                          << "Invalid variant type conversion."
                                          << "Row 3, Buy: \"abc\" is not a number" << QPoint(2, 3);
        QTest::newRow("shares not a number") << good + "B;ten;12;;13;;;#"
                                             << "     9,99"
                                             << "Invalid variant type conversion."
                                             << "Row 2, Shares: \"ten\" is not a number" << QPoint(1, 2);
        QTest::newRow("sell not a number, single-byte text")
            << QByteArray("B;1;12;;Soci\xE9t\xE9;;;#") << "     9,99"
            << "Invalid variant type conversion."
            << QString::fromUtf8("Row 1, Sell: \"Soci\xC3\xA9t\xC3\xA9\" is not a number") << QPoint(4, 1);
        QTest::newRow("zero denominator") << good + "B;1;1 1/0;;13;;;#"
                                          << "     9,99"
                                          << "Floating point division by zero."
                                          << "Row 2, Buy: \"1 1/0\" is not a price" << QPoint(2, 2);
        // The buy total is 1 * -9,99 + 9,99 = 0, while the profit is 5 - 9,99 - 0 = -4,99. A
        // nonzero value over zero is a division by zero, noticed only in the last column.
        QTest::newRow("zero buy total") << good + "B;1;-9,99;;5;;;#"
                                        << "     9,99"
                                        << "Floating point division by zero."
                                        << "Row 2, Profit %: division by zero" << QPoint(7, 2);
        // With no commission both totals of an empty row are 0, so the percentage is 0 / 0, which
        // is reported differently from a nonzero value over zero. The spare row would fail the
        // same way, but evaluation ends at row 1.
        QTest::newRow("zero divided by zero") << QByteArray(";;;;;;;#") << "0"
                                              << "Invalid floating point operation."
                                              << "Row 1, Profit %: zero divided by zero" << QPoint(7, 1);
        // 1E200 * 1E200 is 1E400, beyond the largest double of about 1.8E308.
        QTest::newRow("total out of range") << QByteArray("B;1E200;1E200;;1;;;#") << "     9,99"
                                            << "Floating point overflow."
                                            << "Row 1, B.total: the result is too large" << QPoint(3, 1);
        // The commission is a field outside the grid, so no cell is marked, though the message
        // names the first row that needed it.
        QTest::newRow("commission of blanks") << good << "   "
                                              << "Invalid variant type conversion."
                                              << "Row 1, Comission: \"   \" is not a number" << QPoint(-1, -1);
    }

    void failedCellIsShown() {
        QFETCH(QByteArray, file);
        QFETCH(QString, commission);
        QFETCH(QString, box);
        QFETCH(QString, status);
        QFETCH(QPoint, marked);
        QVERIFY(WriteFile(DataFile, file));
        auto form = ShowForm();
        const Controls controls(*form);
        // Set before the click, because the click is what evaluates with it.
        controls.commission->setText(commission);
        ClickCell(*form, 0, 1);
        // The box as ever, and besides it the cell and the words.
        QCOMPARE(boxes_.Kinds(), QStringList{"ShowError"});
        QCOMPARE(boxes_.boxes[0].text, box);
        QCOMPARE(Status(*form), status);
        QCOMPARE(controls.grid->FailedCol(), marked.x());
        QCOMPARE(controls.grid->FailedRow(), marked.y());
    }

    void failureStaysUntilTheNextEvaluation() {
        QVERIFY(WriteFile(DataFile, "A;10;12;;13;;;#B;10;abc;;13;;;#C;10;12;;13;;;#"));
        auto form = ShowForm();
        const Controls controls(*form);
        const QString loaded = FullPath() + ": 3 positions read";
        ClickCell(*form, 0, 1);
        const QString failed = "Row 2, Buy: \"abc\" is not a number";
        QCOMPARE(Status(*form), failed);

        // Loading and saving keep it in front; the file's own news waits below.
        QTest::mouseClick(controls.reload, Qt::LeftButton);
        QCOMPARE(Status(*form), failed);
        QCOMPARE(controls.grid->FailedRow(), 2);

        // Editing the failed cell clears its mark, not the message.
        ClickCell(*form, 2, 2);
        // The click evaluated "abc" once more before anything was typed, hence the second box. The
        // reload in between had added none.
        QCOMPARE(boxes_.boxes.size(), std::size_t{2});
        QCOMPARE(controls.grid->FailedRow(), 2);
        QTest::keyClicks(controls.grid->Editor(), "12");
        // Typing replaced the selected "abc", and the store has the new text at once, before the
        // editor leaves the cell.
        QCOMPARE(Cell(*form, 2, 2), QStringLiteral("12"));
        QCOMPARE(controls.grid->FailedRow(), -1);
        QCOMPARE(Status(*form), failed);

        // The next evaluation goes through: the file's status is back.
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Down);
        // Still two: Down evaluated the corrected rows without a new box. The editor is now on Buy
        // of row 3.
        QCOMPARE(boxes_.boxes.size(), std::size_t{2});
        QCOMPARE(Status(*form), loaded);
        QCOMPARE(controls.grid->FailedCol(), -1);

        // A failure elsewhere moves the mark and the message.
        QTest::keyClicks(controls.grid->Editor(), "x");
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Up);
        QCOMPARE(Status(*form), QStringLiteral("Row 3, Buy: \"x\" is not a number"));
        QCOMPARE(controls.grid->FailedCol(), 2);
        QCOMPARE(controls.grid->FailedRow(), 3);
    }

    // Insert and delete through the keys, then Save: the file holds the rows
    // as they stand, nothing evaluated; "Reload data" brings the file back.
    void rowsAsTheyStandAreSaved() {
        QVERIFY(WriteFile(DataFile, "A;1;2;b;3;s;p;q#B;4;5;b;6;s;p;q#C;7;8;b;9;s;p;q#"));
        auto form = ShowForm();
        const Controls controls(*form);
        EnterGridByKeyboard(*form);
        QCOMPARE(controls.grid->Row(), 1);
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Minus, Qt::ControlModifier);
        // Heading, B, C and the spare row: start-up had five rows with A.
        QCOMPARE(form->Store().RowCount(), 4);
        QCOMPARE(controls.grid->Editor()->text(), QStringLiteral("B"));
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Down);
        // Down made row 2 current, so the new row goes in above C and pushes it to row 3.
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClicks(controls.grid->Editor(), "NEW");
        // The Down was the only evaluation; the rest changed no computed cell.
        const QByteArray evaluated = "B;4;5;29,99;6;14,01;-15,98;-53,28#";
        QTest::mouseClick(controls.save, Qt::LeftButton);
        QCOMPARE(boxes_.Kinds(), QStringList{});
        // The new row is saved as typed: no evaluation filled it in.
        QCOMPARE(ReadFile(DataFile),
                 evaluated + "NEW;;;;;;;#C;7;8;65,99;9;53,01;-12,98;-19,67#" + ";0;0;9,99;0;-9,99;-19,98;-200,00#");

        // Without any evaluation in between.
        QTest::mouseClick(controls.reload, Qt::LeftButton);
        // The heading and the four saved rows; unlike start-up, a reload adds no spare row.
        QCOMPARE(form->Store().RowCount(), 5);
        EnterGridByKeyboard(*form);
        // The reload made row 1 current again, so the two deletions take B and then NEW, and the
        // insertion puts an empty row above C.
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::mouseClick(controls.save, Qt::LeftButton);
        QCOMPARE(ReadFile(DataFile), ";;;;;;;#C;7;8;65,99;9;53,01;-12,98;-19,67#;0;0;9,99;0;-9,99;-19,98;-200,00#");
    }

    void deletingTheOnlyRowEmptiesIt() {
        QVERIFY(WriteFile(DataFile, "A;1;2;b;3;s;p;q#"));
        auto form = ShowForm();
        const Controls controls(*form);
        // Start-up left a spare row below A; reloading drops it, so that A really is the only row.
        QTest::mouseClick(controls.reload, Qt::LeftButton);
        QCOMPARE(form->Store().RowCount(), 2);
        EnterGridByKeyboard(*form);
        QTest::keyClick(controls.grid->Editor(), Qt::Key_Minus, Qt::ControlModifier);
        // The row stays and loses its text, in the computed columns too, as the saved line of bare
        // separators shows.
        QCOMPARE(form->Store().RowCount(), 2);
        QCOMPARE(controls.grid->Editor()->text(), QString());
        QTest::mouseClick(controls.save, Qt::LeftButton);
        QCOMPARE(ReadFile(DataFile), QByteArray(";;;;;;;#"));
        QCOMPARE(boxes_.Kinds(), QStringList{});
    }

    void rightButtonEvaluatesNothing() {
        QVERIFY(WriteFile(DataFile, "A;1;2;b;3;s;p;q#B;4;5;b;6;s;p;q#"));
        auto form = ShowForm();
        const Controls controls(*form);
        // Aimed away from the current cell in both directions, at column 3 of row 2, so that a
        // press that moved the cell would show up in the checks below.
        QTest::mouseClick(controls.grid, Qt::RightButton, {}, controls.grid->CellRect(3, 2).center());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // Delete from the menu, by its letter: row 1, the current cell's.
        QTest::keyClick(menu, Qt::Key_D);
        // The menu may close only after events have been processed, so this waits instead of
        // checking once.
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(Cell(*form, 0, 1), QStringLiteral("B"));
        // The column of buy totals still holds the letter from the file; an evaluation would have
        // replaced it with 29,99.
        QCOMPARE(Cell(*form, 3, 1), QStringLiteral("b"));
        QCOMPARE(controls.grid->Row(), 1);
        QCOMPARE(controls.grid->Col(), 0);
        QCOMPARE(boxes_.Kinds(), QStringList{});
    }
};

QUILLBARN_APP_TEST_MAIN(WindowStatusTest)
#include "windowstatus_test.moc"
