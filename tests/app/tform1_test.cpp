/*
 * Runs the main window under simulated clicks and key presses, then checks which dialogs came up,
 * what the grid's store holds and what bytes data.pdb ends with. A typical test prepares the data
 * file, builds a TForm1, acts on one control and compares the three. Order matters, because the
 * constructor already loads the file and writes the default commission: file contents, permission
 * bits and separators that a test is about have to be in place before the form exists. Limits and
 * lowered capabilities are held in narrow scopes around a single action, so that the checks after
 * it run under normal conditions.
 */
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>

#include <memory>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "apptestsupport.h"
#include "app/panel.h"
#include "app/statustext.h"
#include "storage/inplacefile.h"
#include "storage/savetarget.h"
#include "gridview/stringgrid.h"
#include "calc/numberformatsettings.h"

namespace {

// A relative name, so it is resolved against the working directory; tests that expect the path in
// a box or the status bar build the absolute form from it.
const QString DataFile = QStringLiteral("data.pdb");

// Each record has seven semicolons and so eight fields, one for each grid column; the totals and
// profits are left empty. Stock names count from 1, which matches the grid row a record is loaded
// into, since row 0 holds the headers. Up to Stock9 a record is 24 bytes long, so Records(3) is 72
// bytes.
QByteArray Records(int count) {
    QByteArray bytes;
    for (int i = 1; i <= count; ++i) bytes += "Stock" + QByteArray::number(i) + ";10;12 3/8;;13;;;#";
    return bytes;
}

// Copies the text out of the store, so the result stays good when the store changes later. The
// column comes before the row, as in the store's own call.
QString Cell(TForm1& form, int col, int row) {
    return QString::fromStdString(std::string(form.Store().Cell(col, row)));
}

// Leaves data.pdb as a save killed while it wrote the file in place leaves
// it: its first bytes the new ones, the rest old, and its journal live.
bool InterruptSaveInPlace(const QByteArray& bytes) {
    // The target is declared first because the file refers to it: locals end in reverse order, so
    // the file goes before what it works on.
    SaveTarget target(DataFile.toStdString(), std::chrono::seconds(1));
    InPlaceFile file(target);
    // Opens for the full size but writes only half of it, and returns without any step that
    // completes the save. With 300 bytes asked for, 150 are written. The && chain stops at the
    // first step that fails, so a true result means the interruption really was staged.
    return target.Open() && file.Open(static_cast<std::size_t>(bytes.size())) &&
           file.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size() / 2)));
}

// A compound control can hand the focus to a child, so a focused descendant counts as well. The
// null check covers the moment when no widget of the application has the focus.
bool HasFocus(QWidget* widget) {
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

// Binds even root to a file's permission bits while it lives, as they bind
// every other user: the read and search overrides leave its effective
// capabilities.
class PermissionBitsBind {
public:
    // Reads the thread's capability sets and writes them back with two effective bits cleared. The
    // permitted set is left alone, and that is what lets the destructor raise the bits again.
    PermissionBitsBind() {
        syscall(SYS_capget, &header_, saved_);
        // Version 3 of the capability interface spreads the sets over two 32-bit halves, so both
        // calls need an array of two. The two overrides are numbers 1 and 2, hence in the first
        // half, and the mask taken out is 2 | 4 = 6.
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &header_, lowered);
    }
    // Puts the saved sets back as they were read, so a process that never had the overrides gains
    // nothing here.
    ~PermissionBitsBind() { syscall(SYS_capset, &header_, saved_); }
    // A copy would restore the capabilities a second time, at the end of its own life and not of
    // the intended scope.
    PermissionBitsBind(const PermissionBitsBind&) = delete;
    PermissionBitsBind& operator=(const PermissionBitsBind&) = delete;

private:
    // Process id 0 means the calling thread, so file access is restricted only on the thread that
    // created the object.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};

}  // namespace

// The slots share the fixture's boxes_, in which the fake dialogs record each box and from which
// they take their answers. A form is local to its slot and so ends before cleanup() runs. A slot
// named with the suffix _data supplies the rows for the slot of the same name, which then runs
// once per row. QObject has to stay the first base, as moc requires.
class TForm1Test : public QObject, private WindowFixture {
    Q_OBJECT

private:
    // Constructs the window without showing it, for tests of what the constructor alone has done;
    // the others use ShowForm().
    std::unique_ptr<TForm1> CreateForm() { return std::make_unique<TForm1>(boxes_); }

    // Clicks the middle of a cell as it is laid out at that moment. An empty rectangle is refused,
    // since its centre would not lie in the wanted cell. QVERIFY returns from this helper only, so
    // the calling slot runs on after a failure, though the test is still counted as failed.
    void ClickCell(TForm1& form, int col, int row) {
        const QRect cell = Controls(form).grid->CellRect(col, row);
        QVERIFY(!cell.isEmpty());
        QTest::mouseClick(Controls(form).grid, Qt::LeftButton, {}, cell.center());
    }

private slots:
    // Qt Test calls init() and cleanup() around every data row, not just once per slot, so a row
    // can't rely on what the one before it left.
    void init() { SetUpWindowTest(); }
    void cleanup() { TearDownWindowTest(); }

    void startUpLoadsTheDataFile_data() {
        // Null and empty are kept apart: QByteArray() means that no file is written, while
        // QByteArray("") creates a file of zero bytes. Only the first brings up a box, although
        // both end with 10 rows.
        QTest::addColumn<QByteArray>("file");  // null: no data file
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("no data file") << QByteArray() << 10 << QStringList{"LoadFailed"};
        QTest::newRow("empty file") << QByteArray("") << 10 << QStringList{};
        // Three positions give 5 rows: the header row, the positions and the spare row that
        // start-up adds at the bottom.
        QTest::newRow("three positions") << Records(3) << 5 << QStringList{};
        QTest::newRow("twelve positions") << Records(12) << 14 << QStringList{};
    }
    void startUpLoadsTheDataFile() {
        QFETCH(QByteArray, file);
        QFETCH(int, rowCount);
        QFETCH(QStringList, boxes);
        if (!file.isNull()) QVERIFY(WriteFile(DataFile, file));

        // The form is never shown here, so the boxes and rows checked below come from the
        // constructor.
        auto form = CreateForm();
        QCOMPARE(boxes_.Kinds(), boxes);
        for (const FakeDialogs::Box& box : boxes_.boxes) QVERIFY2(!box.windowShown, "box came after the window");
        QCOMPARE(form->Store().RowCount(), rowCount);
        // Only the row with twelve positions gets past 10. Its 14 rows are numbered 0 to 13, the
        // last being the spare one, so the last position is in row 14 - 2 = 12.
        if (rowCount > 10) QCOMPARE(Cell(*form, 0, rowCount - 2), QStringLiteral("Stock12"));

        const QStringList headers{" Stock", " Shares",  " Buy ",     " B.total",
                                  " Sell",  " S.total", " Profit $", " Profit %"};
        // The headers are expected for each data row, so they must be there after a failed load
        // too. Their leading and trailing blanks count in the comparison.
        for (int col = 0; col < 8; ++col) QCOMPARE(Cell(*form, col, 0), headers[col]);
    }

    void defaultCommissionUsesTheDecimalSeparator_data() {
        QTest::addColumn<char>("decimal");
        QTest::addColumn<QString>("text");
        QTest::newRow("comma") << ',' << "     9,99";
        QTest::newRow("point") << '.' << "     9.99";
    }
    void defaultCommissionUsesTheDecimalSeparator() {
        QFETCH(char, decimal);
        QFETCH(QString, text);
        // Has to be set up before the form, whose constructor formats the default commission. The
        // second separator is chosen to differ from the first: a comma is paired with a point and
        // the other way round.
        ScopedFormatSettings locale(decimal, decimal == ',' ? '.' : ',');
        auto form = CreateForm();
        QCOMPARE(Controls(*form).commission->text(), text);
    }

    void controlsAsDesigned_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("StringGrid1") << "StringGrid1" << "Form1" << QRect(0, 0, 611, 257) << "";
        // Grid, panel and status bar are stacked without a gap: 257 + 49 + 19 gives the client
        // height of 325.
        QTest::newRow("Panel2") << "Panel2" << "Form1" << QRect(0, 257, 611, 49) << "";
        QTest::newRow("StatusBar1") << "StatusBar1" << "Form1" << QRect(0, 306, 611, 19) << "";
        // Its width follows the font; it ends where it was designed to end.
        QTest::newRow("Label1") << "Label1" << "Panel2" << QRect(20, 17, 47, -1) << "Comission";
        QTest::newRow("Button3") << "Button3" << "Panel2" << QRect(208, 11, 76, 28) << "&Reload data";
        QTest::newRow("Button2") << "Button2" << "Panel2" << QRect(296, 11, 76, 28) << "&Save";
        QTest::newRow("Button1") << "Button1" << "Panel2" << QRect(381, 11, 76, 28) << "E&xit";
        QTest::newRow("Comission") << "Comission" << "Panel2" << QRect(72, 12, 57, 24) << "     9,99";
        // clang-format on
    }
    void controlsAsDesigned() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        auto form = ShowForm();
        auto* widget = form->findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        // A negative height marks a widget whose width depends on the font, here Label1. Its right
        // edge must be at 20 + 47 - 1 = 66 and its top at 17, while the left edge may lie further
        // left than 20 when the text is wider.
        if (geometry.height() < 0) {
            QCOMPARE(widget->y(), geometry.y());
            QCOMPARE(widget->geometry().right(), geometry.right());
            QVERIFY(widget->x() <= geometry.x());
        } else {
            QCOMPARE(widget->geometry(), geometry);
        }
        // The casts pick the check that fits the widget's class; for the grid, the panel and the
        // status bar none applies, and the text column is ignored.
        if (auto* button = qobject_cast<QPushButton*>(widget)) QCOMPARE(button->text(), text);
        if (auto* label = qobject_cast<QLabel*>(widget)) QCOMPARE(label->text(), text);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) QCOMPARE(edit->text(), text);
    }

    void windowAsDesigned() {
        auto form = ShowForm();
        const Controls controls(*form);
        QCOMPARE(form->objectName(), QStringLiteral("Form1"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Quillbarn  ver. 1b"));
        QCOMPARE(form->size(), QSize(611, 325));
        QVERIFY(!form->windowIcon().isNull());
        // QFont::family() returns the name that was asked for, not the font the system put in its
        // place, so these checks hold on machines without the fonts.
        QCOMPARE(form->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(form->font().pixelSize(), 12);
        QCOMPARE(controls.commission->font().family(), QStringLiteral("System"));
        QCOMPARE(controls.commission->font().pixelSize(), 13);
        QVERIFY(controls.commission->font().bold());
        QCOMPARE(controls.commission->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(controls.statusBar->isSizeGripEnabled());
        // It names the data file (its texts are tested with the failed cell's).
        QVERIFY(controls.statusBar->currentMessage().startsWith(QDir::current().absoluteFilePath(DataFile)));
    }

    void focusStartsOnReloadAndTabCycles() {
        auto form = ShowForm();
        const Controls controls(*form);
        QVERIFY(HasFocus(controls.reload));
        // The order starts after "Reload data", which has the focus at first, and comes back to it
        // in the fifth step; that shows the cycle is closed.
        const std::vector<QWidget*> order{controls.save, controls.exit, controls.commission, controls.grid,
                                          controls.reload};
        for (QWidget* next : order) {
            // Keys go to whatever has the focus, which may be a child of the control named in the
            // list.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(HasFocus(next), qPrintable("Tab should reach " + next->objectName()));
        }
        // The forward pass ended on the last entry, so the way back starts one before it: grid,
        // commission, exit, save.
        for (auto previous = order.rbegin() + 1; previous != order.rend(); ++previous) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QVERIFY2(HasFocus(*previous), qPrintable("Shift+Tab should reach " + (*previous)->objectName()));
        }
    }

    void keysClickTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void keysClickTheFocusedButton() {
        QFETCH(int, key);
        auto form = ShowForm();
        const Controls controls(*form);
        // No data file exists in this test, so start-up has already recorded one failure; the key
        // must add exactly one more.
        QCOMPARE(boxes_.Kinds(), QStringList{"LoadFailed"});
        // "Reload data" has the focus: it loads again and fails again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(boxes_.Kinds(), (QStringList{"LoadFailed", "LoadFailed"}));

        controls.save->setFocus();
        QTest::keyClick(controls.save, Qt::Key(key));
        // A failed load leaves 10 rows. The header row isn't saved, which makes 9 records of eight
        // empty fields each. The missing file is created by this save.
        QCOMPARE(ReadFile(DataFile), QByteArray(";;;;;;;#").repeated(9));
    }

    void commissionBoxIsNeverEmpty() {
        auto form = ShowForm();
        const Controls controls(*form);
        // Emptying the box by keys and by clear() are both tried, since the rule has to hold
        // however the text gets lost.
        controls.commission->setFocus();
        QTest::keyClick(controls.commission, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(controls.commission, Qt::Key_Backspace);
        QCOMPARE(controls.commission->text(), QStringLiteral("0"));

        // Only a text of length zero is turned into "0". Blanks and letters stay as they are, even
        // though they are no number; evaluating with blanks fails later with an error box.
        for (const QString& kept : {QStringLiteral("   "), QStringLiteral("abc"), QStringLiteral("     9,99")}) {
            controls.commission->setText(kept);
            QCOMPARE(controls.commission->text(), kept);
        }
        controls.commission->clear();
        QCOMPARE(controls.commission->text(), QStringLiteral("0"));
    }

    void columnWidthsFollowTheWindow_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("other");
        // The widths fit the whole hundreds of the window's width, times 23 for the first column
        // and times 11 for the other seven, as 23 + 7 * 11 = 100. For 1024 that is 10, so 230 and
        // 110; for 200 it is 2, so 46 and 22; for 99 it is 0. The designed 611 gives 6, so 138 and
        // 66.
        QTest::newRow("1024") << 1024 << 230 << 110;
        QTest::newRow("200") << 200 << 46 << 22;
        QTest::newRow("99") << 99 << 0 << 0;
    }
    void columnWidthsFollowTheWindow() {
        QFETCH(int, width);
        QFETCH(int, first);
        QFETCH(int, other);
        auto form = CreateForm();
        const Controls controls(*form);
        // The constructor sizes the columns for the designed client width.
        QCOMPARE(controls.grid->ColWidth(0), 138);
        QCOMPARE(controls.grid->ColWidth(7), 66);

        // Qt holds back the resize event of a hidden widget until it is shown, so the window must
        // be up before the resize below can reach the columns.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The resize must overwrite this width; otherwise column 3 would stay at 300 and fail the
        // loop below.
        controls.grid->SetColWidth(3, 300);  // as if dragged by hand
        form->resize(width, 325);
        QCOMPARE(controls.grid->width(), width);
        QCOMPARE(controls.grid->ColWidth(0), first);
        for (int col = 1; col < 8; ++col) QCOMPARE(controls.grid->ColWidth(col), other);
        QCOMPARE(controls.grid->DefaultColWidth(), 2);
    }

    void exitAsksAndCloses_data() {
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<QByteArray>("fileAfter");
        // Yes saves the spare row along with the positions, which adds a record of eight empty
        // fields; No leaves the bytes untouched. The window closes either way.
        QTest::newRow("Yes saves") << true << Records(2) + ";;;;;;;#";
        QTest::newRow("No leaves the file") << false << Records(2);
    }
    void exitAsksAndCloses() {
        QFETCH(bool, answerYes);
        QFETCH(QByteArray, fileAfter);
        QVERIFY(WriteFile(DataFile, Records(2)));
        auto form = ShowForm();
        boxes_.answerYes = answerYes;
        QTest::mouseClick(Controls(*form).exit, Qt::LeftButton);
        QCOMPARE(boxes_.Kinds(), QStringList{"ConfirmSaveBeforeExit"});
        QVERIFY(!form->isVisible());
        QCOMPARE(ReadFile(DataFile), fileAfter);
    }

    // The window ends with the grid at work in it: its store ends with its
    // members, before Qt ends the grid with the other controls, and neither
    // reaches the other once it has ended.
    void windowEndsWithTheGridAtWork() {
        QVERIFY(WriteFile(DataFile, Records(2)));
        auto form = ShowForm();
        // A QPointer turns null once its object is destroyed, and the last check rests on that; a
        // plain pointer would keep the old address.
        const QPointer<StringGrid> grid = Controls(*form).grid;
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(1, 2).center());
        QTest::keyClicks(grid->Editor(), "12");
        // Makes sure that the edit is really under way, so that the window is destroyed with an
        // open editor and typed text in it.
        QVERIFY(grid->Editor()->hasFocus());
        form.reset();
        QVERIFY(!grid);
    }

    // close() takes a different path from the Exit button: no question, no save, and the edit made
    // in the store is dropped.
    void closingTheWindowAsksNothing() {
        QVERIFY(WriteFile(DataFile, Records(2)));
        auto form = ShowForm();
        form->Store().SetCell(0, 1, "edited");
        QVERIFY(form->close());
        QVERIFY(boxes_.boxes.empty());
        QCOMPARE(ReadFile(DataFile), Records(2));
    }

    void successfulSaveShowsNothing() {
        QVERIFY(WriteFile(DataFile, Records(1)));
        auto form = ShowForm();
        form->Store().SetCell(0, 1, "edited");
        QTest::mouseClick(Controls(*form).save, Qt::LeftButton);
        QVERIFY(boxes_.boxes.empty());
        // The edited name replaces the first field, the empty result fields stay empty because
        // nothing was evaluated, and the spare row follows as a second record.
        QCOMPARE(ReadFile(DataFile), QByteArray("edited;10;12 3/8;;13;;;#;;;;;;;#"));
        QVERIFY(form->isVisible());
    }

    void failedSaveIsShownAndKeepsTheWindow_data() {
        QTest::addColumn<bool>("viaExit");
        QTest::addColumn<bool>("directoryInTheWay");
        QTest::addColumn<QString>("text");
        QTest::newRow("Save, directory") << false << true << "Can't save data.pdb: Is a directory.";
        QTest::newRow("Exit, directory") << true << true << "Can't save data.pdb: Is a directory.";
        QTest::newRow("Save, disk limit") << false << false << "Can't save data.pdb: File too large.";
        QTest::newRow("Exit, disk limit") << true << false << "Can't save data.pdb: File too large.";
    }
    void failedSaveIsShownAndKeepsTheWindow() {
        QFETCH(bool, viaExit);
        QFETCH(bool, directoryInTheWay);
        QFETCH(QString, text);
        const QByteArray previous = Records(3);
        if (directoryInTheWay)
            QVERIFY(QDir().mkdir(DataFile));
        else
            QVERIFY(WriteFile(DataFile, previous));
        auto form = ShowForm();
        const Controls controls(*form);
        // Drops what start-up may have recorded, so that only the boxes of the click are compared.
        // This resets the prepared answers too, which is why answerYes is set after it.
        boxes_ = FakeDialogs();
        boxes_.answerYes = true;
        form->Store().SetCell(0, 1, "edited since");
        {
            // The optional lets the directory rows run without a limit. Its scope ends right after
            // the click, before the checks and the rest of the test touch any files.
            std::optional<FileSizeLimit> limit;
            if (!directoryInTheWay) limit.emplace(8);
            QTest::mouseClick(viaExit ? controls.exit : controls.save, Qt::LeftButton);
        }
        QStringList expected{"SaveFailed"};
        if (viaExit) expected.prepend("ConfirmSaveBeforeExit");
        QCOMPARE(boxes_.Kinds(), expected);
        QCOMPARE(boxes_.boxes.back().text, text);
        // The wait pointer must be gone by the time the box is up, not only after the click has
        // returned.
        QVERIFY(!boxes_.boxes.back().busyPointer);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(form->isVisible());
        // A failed save must lose nothing: the edit is still in the grid, and the old file or the
        // directory is still in its place.
        QCOMPARE(Cell(*form, 0, 1), QStringLiteral("edited since"));
        if (directoryInTheWay)
            QVERIFY(QFileInfo(DataFile).isDir());
        else
            QCOMPARE(ReadFile(DataFile), previous);
    }

    // A data file that is there but could not be read is not replaced
    // without a Yes; a missing one is created as ever.
    void unreadableFileIsReplacedOnlyWhenConfirmed_data() {
        QTest::addColumn<bool>("viaExit");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("replace");
        QTest::newRow("Save, No") << false << false << false;
        QTest::newRow("Save, Yes") << false << false << true;
        QTest::newRow("Exit, No") << true << false << false;
        QTest::newRow("Exit, Yes") << true << false << true;
        QTest::newRow("Save, missing") << false << true << false;
    }
    void unreadableFileIsReplacedOnlyWhenConfirmed() {
        QFETCH(bool, viaExit);
        QFETCH(bool, missing);
        QFETCH(bool, replace);
        if (!missing) {
            QVERIFY(WriteFile(DataFile, Records(2)));
            // Write permission alone makes the load fail while a save could still replace the
            // file, which is the case the question is there for.
            QVERIFY(QFile::setPermissions(DataFile, QFileDevice::WriteOwner));
        }
        std::unique_ptr<TForm1> form;
        {
            // Without this, a run as root would read the file despite its permission bits and no
            // load would fail. It covers start-up only.
            const PermissionBitsBind bind;
            form = ShowForm();
        }
        // The file is readable again before the click, so the question depends on the load that
        // failed and not on the file's present state. When the file is missing the call fails,
        // which is expected, hence the "|| missing".
        QVERIFY(QFile::setPermissions(DataFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner) || missing);
        boxes_.answerYes = true;
        boxes_.answerReplace = replace;
        QTest::mouseClick(viaExit ? Controls(*form).exit : Controls(*form).save, Qt::LeftButton);

        QStringList expected{"LoadFailed"};
        if (viaExit) expected << "ConfirmSaveBeforeExit";
        if (!missing) expected << "ConfirmReplaceUnreadable";
        QCOMPARE(boxes_.Kinds(), expected);
        if (!missing) QCOMPARE(boxes_.boxes.back().text, QFileInfo(DataFile).absoluteFilePath());
        const bool saved = missing || replace;
        // A save made after a failed load writes the empty grid, so the file differs from the two
        // records exactly when it was saved.
        QCOMPARE(ReadFile(DataFile) == Records(2), !saved);
        // Only an exit that saved closes the window; answering No to the replacement keeps it
        // open.
        QCOMPARE(form->isVisible(), !(viaExit && saved));
    }

    // A reload that reads the file ends the question, and so does a save.
    void readableAgainAsksNoMore() {
        QVERIFY(WriteFile(DataFile, Records(2)));
        QVERIFY(QFile::setPermissions(DataFile, QFileDevice::WriteOwner));
        std::unique_ptr<TForm1> form;
        {
            const PermissionBitsBind bind;
            form = ShowForm();
        }
        QVERIFY(QFile::setPermissions(DataFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QTest::mouseClick(Controls(*form).reload, Qt::LeftButton);
        QTest::mouseClick(Controls(*form).save, Qt::LeftButton);
        QCOMPARE(boxes_.Kinds(), QStringList{"LoadFailed"});
        // A reload doesn't add the spare row that start-up adds, so the save writes exactly the
        // two records it read.
        QCOMPARE(ReadFile(DataFile), Records(2));
    }

    // The file is rolled back before it is read or written, and the window
    // says so: in a box naming it, and in the status bar.
    void interruptedSaveIsRolledBack_data() {
        QTest::addColumn<QString>("by");
        QTest::newRow("start-up") << "start-up";
        QTest::newRow("Reload data") << "reload";
        QTest::newRow("Save") << "save";
    }
    void interruptedSaveIsRolledBack() {
        QFETCH(QString, by);
        QVERIFY(WriteFile(DataFile, Records(3)));
        std::unique_ptr<TForm1> form;
        // For start-up the interruption must come before the form exists; for the two buttons the
        // form has to be open first, or its own load would do the rollback.
        if (by != "start-up") form = ShowForm();
        QVERIFY(InterruptSaveInPlace(QByteArray(300, 'x')));
        // Proves that the interruption damaged the file; the 150 bytes written are more than the
        // 72 of the three records. Without that, the later comparison could pass with no rollback
        // at all.
        QVERIFY(ReadFile(DataFile) != Records(3));
        if (by == "start-up") form = ShowForm();
        if (by == "reload") QTest::mouseClick(Controls(*form).reload, Qt::LeftButton);
        if (by == "save") QTest::mouseClick(Controls(*form).save, Qt::LeftButton);
        QCOMPARE(boxes_.Kinds(), QStringList{"FileRolledBack"});
        const QString path = QFileInfo(DataFile).absoluteFilePath();
        QCOMPARE(boxes_.boxes.front().text, path);
        const QString status = Controls(*form).statusBar->currentMessage();
        // The save's status holds a time, so only its start and end are compared. The file isn't
        // compared with the three records, because the save also writes the spare row.
        if (by == "save") {
            QVERIFY2(status.startsWith(path + " saved at "), qPrintable(status));
            QVERIFY2(status.endsWith(", after rolling back an interrupted save"), qPrintable(status));
        } else {
            QCOMPARE(status, StatusText::AfterRollBack(StatusText::Loaded(path, 3)));
            QCOMPARE(ReadFile(DataFile), Records(3));
            QCOMPARE(Cell(*form, 0, 3), QStringLiteral("Stock3"));
        }
        // Rolled back once: the next load finds nothing to say.
        QTest::mouseClick(Controls(*form).reload, Qt::LeftButton);
        QCOMPARE(boxes_.Kinds(), QStringList{"FileRolledBack"});
    }

    void reloadData_data() {
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QString>("stockInRow1");
        // A reload that succeeds discards the edit and leaves 3 rows, the header and two
        // positions, without a spare row. One that fails leaves the grid as it was: 4 rows with
        // the spare one, and the edit still in it.
        QTest::newRow("file there") << true << 3 << "Stock1";
        QTest::newRow("file gone") << false << 4 << "edited";
    }
    void reloadData() {
        QFETCH(bool, fileThere);
        QFETCH(int, rowCount);
        QFETCH(QString, stockInRow1);
        QVERIFY(WriteFile(DataFile, Records(2)));
        auto form = ShowForm();
        form->Store().SetCell(0, 1, "edited");
        if (!fileThere) QVERIFY(QFile::remove(DataFile));
        QTest::mouseClick(Controls(*form).reload, Qt::LeftButton);
        QCOMPARE(boxes_.Kinds(), fileThere ? QStringList{} : QStringList{"LoadFailed"});
        QCOMPARE(form->Store().RowCount(), rowCount);
        QCOMPARE(Cell(*form, 0, 1), stockInRow1);
    }

    void clickInTheGridEvaluatesTheRows() {
        QVERIFY(WriteFile(DataFile, "ACME;10;12 3/8;;13;;;#"));
        auto form = ShowForm();
        // The click lands in the spare row, yet row 1 is evaluated as well: a click evaluates all
        // rows, not just its own.
        ClickCell(*form, 0, 2);
        QVERIFY(boxes_.boxes.empty());
        // With the commission of 9,99, buying costs 10 * 12.375 + 9.99 = 133.74 and selling brings
        // 10 * 13 - 9.99 = 120.01. The profit is 120.01 - 133.74 = -13.73, and -13.73 / 133.74 is
        // -10.27 percent.
        QCOMPARE(Cell(*form, 3, 1), QStringLiteral("133,74"));
        QCOMPARE(Cell(*form, 5, 1), QStringLiteral("120,01"));
        QCOMPARE(Cell(*form, 6, 1), QStringLiteral("-13,73"));
        QCOMPARE(Cell(*form, 7, 1), QStringLiteral("-10,27"));
        // The spare row below is evaluated too: defaults and the commission alone.
        QCOMPARE(Cell(*form, 1, 2), QStringLiteral("0"));
        // With no shares, the commission is paid once for buying and once for selling: -9.99 -
        // 9.99 = -19.98.
        QCOMPARE(Cell(*form, 6, 2), QStringLiteral("-19,98"));
    }

    void evaluationFailureShowsTheErrorBox_data() {
        QTest::addColumn<QString>("commission");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("row1");  // columns 1 to 7 after the failure
        // clang-format off
        QTest::newRow("commission of blanks")
            << "   " << "Invalid variant type conversion."
            << QStringList{"0", "0", "old", "0", "old", "old", "old"};
        QTest::newRow("zero commission, empty row")
            << "0" << "Invalid floating point operation."
            << QStringList{"0", "0", "0", "0", "0", "0", "old"};
        // clang-format on
    }
    void evaluationFailureShowsTheErrorBox() {
        QFETCH(QString, commission);
        QFETCH(QString, message);
        QFETCH(QStringList, row1);
        QVERIFY(WriteFile(DataFile, ";;;old;;old;old;old#;;;old;;old;old;old#"));
        auto form = ShowForm();
        Controls(*form).commission->setText(commission);
        // The click is in row 2 but the failure arises in row 1, which shows that the run starts
        // at the top and not at the clicked row.
        ClickCell(*form, 1, 2);
        QCOMPARE(boxes_.Kinds(), QStringList{"ShowError"});
        QCOMPARE(boxes_.boxes[0].caption, QStringLiteral("tform1_test"));
        QCOMPARE(boxes_.boxes[0].text, message);
        // The list starts at column 1, hence the index col - 1.
        for (int col = 1; col < 8; ++col) QCOMPARE(Cell(*form, col, 1), row1[col - 1]);
        // The wait pointer of the run is gone with it.
        QVERIFY(!boxes_.boxes[0].busyPointer);
        QVERIFY(!QApplication::overrideCursor());
        // The run stopped in row 1: row 2 keeps its texts.
        QCOMPARE(Cell(*form, 1, 2), QString());
        QCOMPARE(Cell(*form, 3, 2), QStringLiteral("old"));
        QVERIFY(form->isVisible());
    }
};

// The test class is defined in this source file and not in a header, so the code moc generates for
// it has to be included here, after the class.
QUILLBARN_APP_TEST_MAIN(TForm1Test)
#include "tform1_test.moc"
