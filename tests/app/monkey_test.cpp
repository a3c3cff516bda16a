// Thousands of seeded random user actions on the real main window, offscreen:
// presses anywhere, double-clicks, typing (non-ASCII and the data file's
// separators included), every navigation key, wheel notches, header drags and
// resizes, window resizes, commission edits, Save and Reload. Boxes are
// answered at random through the dialog seam.
//
// After every action the window must still make sense: at least the header
// and one position row, the current cell inside the grid, a commission box
// that is never empty. A save must write exactly the rows shown, and a reload
// must leave the cells exactly as the file's bytes say, hidden rows included.
//
// QUILLBARN_MONKEY_SEED=<n> replays one seed (QUILLBARN_MONKEY_ACTIONS sets
// the count); without it a fixed set of seeds runs. A failure names its seed
// and the actions that led to it.

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>

#include <array>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "apptestsupport.h"
#include "gridview/stringgrid.h"
#include "calc/numberformatsettings.h"
#include "grid/gridstore.h"

namespace {

using Row = std::array<std::string, GridStore::ColCount>;

// Every text of the store, hidden rows included, and its row count.
struct StoreImage {
    // The number of rows the grid shows, header included. It is independent of rows.size(): rows
    // beyond it are hidden but keep their texts.
    int rowCount = 0;
    std::vector<Row> rows;

    // Grows the image as needed, with empty rows in between. Growing may move the rows, so a
    // returned reference is good only until the next call.
    Row& At(std::size_t row) {
        if (rows.size() <= row) rows.resize(row + 1);
        return rows[row];
    }
    // A row past the end reads as empty, so two images of different length compare equal when the
    // longer one has only blank rows extra.
    std::string Cell(int col, int row) const {
        return static_cast<std::size_t>(row) < rows.size()
                   ? rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]
                   : std::string();
    }
};

// Walks StoredRows and not RowCount, so that hidden rows are in the image too.
StoreImage Image(const GridStore& store) {
    StoreImage image;
    image.rowCount = store.RowCount();
    for (int row = 0; row < store.StoredRows(); ++row)
        for (int col = 0; col < GridStore::ColCount; ++col)
            image.At(static_cast<std::size_t>(row))[static_cast<std::size_t>(col)] = store.Cell(col, row);
    return image;
}

// The reading rules of the data file, byte by byte, over what the store held.
StoreImage Loaded(StoreImage image, const QByteArray& bytes, int margin) {
    // Works on its own copy of the old contents, since reading a file overwrites only the cells
    // the file names. Whatever the file doesn't reach has to keep its old text, and starting from
    // an empty image would miss that.
    std::string text;
    std::size_t field = 0;
    std::size_t row = 1;
    for (const char byte : bytes) {
        if (byte == ';') {
            // The last column is filled by the record's end and not by a ";". Surplus fields are
            // counted but their text is dropped.
            if (field < GridStore::ColCount - 1) {
                image.At(row)[field] = text;
                // Only a closed first field sets the row count. Two records with margin 1 give 3:
                // the header and rows 1 and 2. A file without any ";" leaves the count as it was.
                if (field == 0) image.rowCount = static_cast<int>(row) + margin;
            }
            text.clear();
            ++field;
        } else if (byte == '#' || byte == '\n') {
            // "#" and a line break each end a record, so "#" followed by a line break ends two.
            // The second is empty: it blanks the last column of the next row and uses that row up.
            image.At(row)[GridStore::ColCount - 1] = text;
            text.clear();
            field = 0;
            ++row;
        } else {
            // Text behind the last terminator stays in `text` and never reaches the image.
            text += byte;
        }
    }
    return image;
}

// What a save of the store must write: rows 1 to RowCount - 1.
QByteArray Records(const GridStore& store) {
    // Row 0 is the header and is not part of the file. Hidden rows are left out as well, because
    // the loop stops at RowCount.
    QByteArray bytes;
    for (int row = 1; row < store.RowCount(); ++row)
        for (int col = 0; col < GridStore::ColCount; ++col) {
            const std::string_view text = store.Cell(col, row);
            bytes.append(text.data(), static_cast<qsizetype>(text.size()));
            // Between records stands "#" alone, without a line break, which would count as a
            // record of its own in Loaded.
            bytes.append(col < GridStore::ColCount - 1 ? ';' : '#');
        }
    return bytes;
}

QByteArray ReadDataFile() {
    QFile file(QStringLiteral("data.pdb"));
    // A missing file and an empty one both give empty bytes, so Reload asks separately whether the
    // file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers every box at random and counts what was asked.
class RandomDialogs : public Dialogs {
public:
    // Shares the generator that picks the actions. The answers to the boxes are then part of the
    // seeded sequence, and a replay gets the same ones.
    explicit RandomDialogs(std::mt19937& random) : random_(random) {}

    // The counters only grow. A caller notes one before a click and compares afterwards, which
    // tells a box raised by that click from earlier ones.
    int loadFailures = 0;
    int saveFailures = 0;
    int errors = 0;
    QString lastError;

    void LoadFailed() override { ++loadFailures; }
    void SaveFailed(const QString& text) override {
        ++saveFailures;
        lastError = text;
    }
    bool ConfirmSaveBeforeExit() override { return random_() % 2 == 0; }
    bool ConfirmReplaceUnreadable(const QString&) override { return random_() % 2 == 0; }
    // No save is ever interrupted here.
    void FileRolledBack(const QString& path) override {
        // Counted together with the boxes of ShowError, as both end up in the one number of the
        // closing log line.
        ++errors;
        lastError = path;
    }
    void ShowError(const QString&, const QString& text) override {
        ++errors;
        lastError = text;
    }

private:
    std::mt19937& random_;
};

// Plays random actions on one window and checks it after each. Form, dialogs and generator belong
// to the caller and must outlive the object. Nothing here asserts: a check returns a text that is
// empty when all is well, and the first other one ends the run.
class Monkey {
public:
    Monkey(unsigned seed, TForm1& form, RandomDialogs& dialogs, std::mt19937& random)
        : seed_(seed), form_(form), dialogs_(dialogs), random_(random) {}

    // Runs `count` actions; the first failure ends the run and is returned.
    QString Run(int count) {
        // Counts in a member and from 1, so that Log and Report can name the action, and the
        // number in a report is also the count that replays up to it.
        for (action_ = 1; action_ <= count; ++action_) {
            QString failure = Step();
            // The window is checked only when the action itself went well, so the first cause is
            // the one reported.
            if (failure.isEmpty()) failure = CheckWindow();
            if (!failure.isEmpty()) return Report(failure);
        }
        return {};
    }

    int Saves() const { return saves_; }
    int Reloads() const { return reloads_; }

private:
    // Gives 0 to below - 1, so `below` must be at least 1. Between includes both of its ends.
    int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    void Log(const QString& what) {
        log_.push_back(QStringLiteral("#%1 %2").arg(action_).arg(what));
        // Keeps the last 12 lines, enough to show what led to a failure without printing the whole
        // run.
        if (log_.size() > 12) log_.pop_front();
    }

    QString Report(const QString& failure) const {
        // The action number doubles as the replay count: a failure at action 37 is replayed with
        // 37 actions, so the failing one comes last.
        QString text = QStringLiteral("seed %1, action %2: %3\nlast actions:\n").arg(seed_).arg(action_).arg(failure);
        for (const QString& line : log_) text += QStringLiteral("  ") + line + QLatin1Char('\n');
        return text + QStringLiteral("replay with QUILLBARN_MONKEY_SEED=%1 QUILLBARN_MONKEY_ACTIONS=%2")
                          .arg(seed_)
                          .arg(action_);
    }

    QString RandomText() {
        // Chosen to reach the edges of the parsers: fractions, both decimal separators, an
        // exponent near the top of a double's range, the file's own ";" and "#", and characters of
        // two, three and four UTF-8 bytes.
        static const std::array<QString, 22> pieces{
            QStringLiteral("0"), QStringLiteral("1"),     QStringLiteral("7"),   QStringLiteral("12"),
            QStringLiteral("9"), QStringLiteral(","),     QStringLiteral("."),   QStringLiteral(" "),
            QStringLiteral("/"), QStringLiteral("3/8"),   QStringLiteral("E"),   QStringLiteral("-"),
            QStringLiteral("+"), QStringLiteral("1e300"), QStringLiteral("abc"), QStringLiteral(";"),
            QStringLiteral("#"), QStringLiteral("é"),     QStringLiteral("€"),   QStringLiteral("日本"),
            QStringLiteral("ß"), QStringLiteral("😀"),
        };
        QString text;
        // Joins one to five pieces, so half-made numbers such as "12/" or "-,7" turn up as well as
        // whole ones.
        for (int n = Between(1, 5); n > 0; --n) text += pieces[static_cast<std::size_t>(Pick(pieces.size()))];
        return text;
    }

    QPoint RandomPointIn(const QWidget* widget) {
        // A widget squeezed to no width or height still gives point 0, because Pick can't draw
        // from an empty range.
        return {Pick(std::max(1, widget->width())), Pick(std::max(1, widget->height()))};
    }

    // The widget under a point of the window, and the point in its coordinates.
    std::pair<QWidget*, QPoint> Under(const QPoint& windowPoint) {
        QWidget* target = form_.childAt(windowPoint);
        // Where no child lies under the point, the window itself takes the event.
        if (!target) target = &form_;
        return {target, target->mapFrom(&form_, windowPoint)};
    }

    QWidget* Focused() {
        QWidget* focus = QApplication::focusWidget();
        // With no widget focused, keys go to the window, so a key action always has a target.
        return focus ? focus : &form_;
    }

    QString Step() {
        // Thirteen equally likely numbers. Presses, typing and keys own two each and so come up
        // twice as often as any other action.
        switch (Pick(13)) {
            case 0:
            case 1: {
                const auto [target, point] = Under(RandomPointIn(&form_));
                Log(QStringLiteral("press on %1 at (%2, %3)")
                        .arg(target->objectName(), QString::number(point.x()), QString::number(point.y())));
                QTest::mouseClick(target, Qt::LeftButton, {}, point);
                break;
            }
            case 2: {
                const auto [target, point] = Under(RandomPointIn(&form_));
                Log(QStringLiteral("double-click on %1 at (%2, %3)")
                        .arg(target->objectName(), QString::number(point.x()), QString::number(point.y())));
                QTest::mouseDClick(target, Qt::LeftButton, {}, point);
                break;
            }
            case 3:
            case 4: {
                const QString text = RandomText();
                Log(QStringLiteral("type \"%1\" into %2").arg(text, Focused()->objectName()));
                Type(text);
                break;
            }
            case 5:
            case 6: {
                static const std::array<Qt::Key, 16> keys{
                    Qt::Key_Up,     Qt::Key_Down,      Qt::Key_Left,   Qt::Key_Right,
                    Qt::Key_PageUp, Qt::Key_PageDown,  Qt::Key_Home,   Qt::Key_End,
                    Qt::Key_Tab,    Qt::Key_Backtab,   Qt::Key_Return, Qt::Key_Enter,
                    Qt::Key_Escape, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_F2,
                };
                static const std::array<Qt::KeyboardModifiers, 4> modifiers{
                    Qt::NoModifier, Qt::ControlModifier, Qt::ShiftModifier, Qt::ControlModifier | Qt::ShiftModifier};
                const Qt::Key key = keys[static_cast<std::size_t>(Pick(keys.size()))];
                const Qt::KeyboardModifiers modifier = modifiers[static_cast<std::size_t>(Pick(modifiers.size()))];
                Log(QStringLiteral("key %1 with modifiers %2 on %3")
                        .arg(QString::number(key, 16), QString::number(modifier.toInt(), 16), Focused()->objectName()));
                QTest::keyClick(Focused(), key, modifier);
                break;
            }
            case 7: {
                const auto [target, point] = Under(RandomPointIn(&form_));
                const int notches = Between(-3, 3);
                Log(QStringLiteral("wheel %1 notches on %2").arg(notches).arg(target->objectName()));
                // Wheel angles come in eighths of a degree and a usual notch is 15 degrees, so 3
                // notches make 360. Zero notches can be drawn too and send a wheel event without
                // movement.
                QWheelEvent wheel(point, target->mapToGlobal(point), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(target, &wheel);
                break;
            }
            case 8:
                HeaderDrag();
                break;
            case 9: {
                const QSize size(Between(40, 1100), Between(40, 800));
                Log(QStringLiteral("resize the window to %1x%2").arg(size.width()).arg(size.height()));
                form_.resize(size);
                break;
            }
            case 10:
                EditCommission();
                break;
            case 11:
                // Save and Reload return their own verdict, since they compare file and store. The
                // other actions leave the judging to CheckWindow.
                return Save();
            case 12:
                return Reload();
        }
        // Lets queued events run, so that CheckWindow sees the window after the action has taken
        // full effect.
        QCoreApplication::processEvents();
        return {};
    }

    // One key press and release per character, as a keyboard sends them;
    // QTest's own typing knows ASCII only.
    void Type(const QString& text) {
        // Goes by code point and not by QChar: "😀" is two UTF-16 units but has to arrive as one
        // key press.
        for (const char32_t code : text.toUcs4()) {
            // Looked up anew for each character, because a key press can move the focus, for
            // instance into an editor that it opens.
            QWidget* target = Focused();
            if (code < 0x7F) {
                QTest::keyClick(target, static_cast<char>(code));
                continue;
            }
            const QString character = QString::fromUcs4(&code, 1);
            // These characters have no key code to give, so the event carries them only as its
            // text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
            // Sent to whatever has the focus after the press, as a real release would be.
            QApplication::sendEvent(Focused(), &release);
        }
    }

    void HeaderDrag() {
        StringGrid* grid = Controls(form_).grid;
        const int col = Pick(GridStore::ColCount);
        const QRect header = grid->CellRect(col, 0);
        // A column that is scrolled out of view or has no width offers nothing to grab. The skip
        // is logged, so the action numbers still add up.
        if (header.isEmpty()) {
            Log(QStringLiteral("header drag skipped: column %1 out of view").arg(col));
            return;
        }
        // On the column's right border it sizes the column, inside it moves it.
        const bool sizing = Pick(2) == 0;
        // QRect::right() is the last pixel inside: a header from x 100 with width 64 ends at 163,
        // and its border is taken at 164.
        const QPoint from(sizing ? header.right() + 1 : Between(header.left(), header.right()), header.center().y());
        // The target may lie up to 20 pixels beyond either side of the grid, so drags that leave
        // it are covered too.
        const QPoint to(Between(-20, grid->width() + 20), Between(0, grid->height()));
        Log(QStringLiteral("header %1 of column %2 from x %3 to (%4, %5)")
                .arg(sizing ? QStringLiteral("border") : QStringLiteral("drag"), QString::number(col),
                     QString::number(from.x()), QString::number(to.x()), QString::number(to.y())));
        QTest::mousePress(grid, Qt::LeftButton, {}, from);
        // Stops halfway first, so the grid gets a move during the drag and not only the jump to
        // its end.
        QTest::mouseMove(grid, (from + to) / 2);
        QTest::mouseMove(grid, to);
        QTest::mouseRelease(grid, Qt::LeftButton, {}, to);
    }

    void EditCommission() {
        QLineEdit* box = Controls(form_).commission;
        switch (Pick(4)) {
            case 0:
                Log(QStringLiteral("empty the commission"));
                // Emptied through the keyboard, so the box passes through the state in which all
                // its text has just been deleted. CheckWindow then expects it not to be empty.
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(box, Qt::Key_Backspace);
                break;
            case 1:
                Log(QStringLiteral("blank commission"));
                box->setText(QStringLiteral("   "));
                break;
            case 2: {
                const QString text = RandomText();
                Log(QStringLiteral("commission \"%1\"").arg(text));
                // Set directly and not typed, so the text reaches the box whole, whatever the key
                // handling would do with single characters.
                box->setText(text);
                break;
            }
            // A well-formed amount in the separator now in force, such as "12,5" under a comma, so
            // that valid commissions come up between the broken ones.
            default: {
                const QString amount = QStringLiteral("%1%2%3")
                                           .arg(Between(0, 99))
                                           .arg(QLatin1Char(NumberFormatSettings::Current().DecimalSeparator))
                                           .arg(Between(0, 99));
                Log(QStringLiteral("commission %1").arg(amount));
                box->setText(amount);
                break;
            }
        }
    }

    // Focus moves to the button first, as a press would move it: a cell
    // being edited reaches the store then, before the button acts.
    void FocusButton(QPushButton* button) {
        button->setFocus(Qt::MouseFocusReason);
        // Runs whatever the change of focus has queued, so the store is up to date before the
        // caller looks at it or clicks.
        QCoreApplication::processEvents();
    }

    QString Save() {
        Log(QStringLiteral("Save"));
        FocusButton(Controls(form_).save);
        // Noted before the click, so that a failure from an earlier save isn't blamed on this one.
        const int failures = dialogs_.saveFailures;
        QTest::mouseClick(Controls(form_).save, Qt::LeftButton);
        ++saves_;
        if (dialogs_.saveFailures != failures) return QStringLiteral("Save failed: ") + dialogs_.lastError;
        // Taken from the store after the click, so it describes the rows as they stand once the
        // save is done.
        const QByteArray expected = Records(form_.Store());
        const QByteArray written = ReadDataFile();
        // Compared byte by byte. The message shows the first 200 bytes of each side
        // percent-encoded, which keeps line breaks and non-ASCII bytes readable.
        if (written != expected)
            return QStringLiteral("the file holds %1 bytes, the rows shown make %2: \"%3\" against \"%4\"")
                .arg(written.size())
                .arg(expected.size())
                .arg(QString::fromLatin1(written.left(200).toPercentEncoding()),
                     QString::fromLatin1(expected.left(200).toPercentEncoding()));
        return {};
    }

    QString Reload() {
        Log(QStringLiteral("Reload data"));
        FocusButton(Controls(form_).reload);
        // File and store are both captured after the focus change and before the click. Earlier,
        // an open cell edit would be missing from `before`. Later, the reload would already have
        // replaced the old texts that Loaded builds on.
        const QByteArray bytes = ReadDataFile();
        const bool exists = QFile::exists(QStringLiteral("data.pdb"));
        const StoreImage before = Image(form_.Store());
        const int failures = dialogs_.loadFailures;
        QTest::mouseClick(Controls(form_).reload, Qt::LeftButton);
        ++reloads_;
        // Without a file, the reload must raise exactly one load failure, and there is nothing to
        // compare.
        if (!exists)
            return dialogs_.loadFailures == failures + 1 ? QString() : QStringLiteral("no box for a missing file");
        if (dialogs_.loadFailures != failures) return QStringLiteral("the reload failed");
        // Margin 1 counts the header row: a file of 4 records must leave RowCount at 5.
        const StoreImage expected = Loaded(before, bytes, 1);
        const StoreImage after = Image(form_.Store());
        if (after.rowCount != expected.rowCount)
            return QStringLiteral("RowCount %1 after the reload, the file says %2")
                .arg(after.rowCount)
                .arg(expected.rowCount);
        // Goes to the end of the longer image. A row that only one side has is compared with empty
        // text, so leftover or lost hidden rows are noticed.
        const int rows = static_cast<int>(std::max(after.rows.size(), expected.rows.size()));
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < GridStore::ColCount; ++col)
                if (after.Cell(col, row) != expected.Cell(col, row))
                    return QStringLiteral("cell (%1, %2) holds \"%3\" after the reload, the file says \"%4\"")
                        .arg(col)
                        .arg(row)
                        .arg(QString::fromStdString(after.Cell(col, row)),
                             QString::fromStdString(expected.Cell(col, row)));
        return {};
    }

    QString CheckWindow() {
        if (!form_.isVisible()) {
            // "Exit" closed it; bring it back for the next action.
            Log(QStringLiteral("the window closed; shown again"));
            form_.show();
            form_.activateWindow();
            QCoreApplication::processEvents();
        }
        const int rowCount = form_.Store().RowCount();
        // Two rows are the least allowed: the header and one position row, even after loading an
        // empty file.
        if (rowCount < 2) return QStringLiteral("RowCount %1").arg(rowCount);
        const int col = Controls(form_).grid->Col();
        const int row = Controls(form_).grid->Row();
        // Row 0 is the header and can't be current, so rows start at 1 while columns start at 0.
        if (col < 0 || col >= GridStore::ColCount || row < 1 || row >= rowCount)
            return QStringLiteral("current cell (%1, %2) outside the grid of %3 rows").arg(col).arg(row).arg(rowCount);
        if (Controls(form_).commission->text().isEmpty()) return QStringLiteral("the commission box is empty");
        return {};
    }

    unsigned seed_;
    TForm1& form_;
    RandomDialogs& dialogs_;
    std::mt19937& random_;
    int action_ = 0;
    int saves_ = 0;
    int reloads_ = 0;
    std::deque<QString> log_;
};

// A few positions to start from, some in the fractional notation.
QByteArray StartingFile(std::mt19937& random) {
    // Makes 0 to 5 records, so an empty file is among the possible starts. A record looks like
    // "Stock1;120;12 3/8;;7;;;#". The numbers come from the run's generator, which ties the file
    // to the seed.
    QByteArray bytes;
    const int records = static_cast<int>(random() % 6);
    for (int i = 1; i <= records; ++i)
        bytes += "Stock" + QByteArray::number(i) + ";" + QByteArray::number(random() % 200) + ";" +
                 (random() % 2 ? QByteArray("12 3/8") : QByteArray::number(random() % 50)) + ";;" +
                 QByteArray::number(random() % 50) + ";;;#";
    return bytes;
}

}  // namespace

class MonkeyTest : public QObject {
    Q_OBJECT

private slots:
    // "Exit" can close the only window in the middle of a run. Qt would then take that as the end
    // of the application, while CheckWindow wants to show the window again.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void randomUserActions_data() {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("actions");
        bool fromEnvironment = false;
        // The flag stays false when the variable is unset or not a number, and the built-in seeds
        // run then.
        const unsigned seed = qEnvironmentVariable("QUILLBARN_MONKEY_SEED").toUInt(&fromEnvironment);
        bool countGiven = false;
        const int count = qEnvironmentVariable("QUILLBARN_MONKEY_ACTIONS").toInt(&countGiven);
        if (fromEnvironment) {
            // The action count is used only together with a seed. Without a valid one it is 1500,
            // the same as for the built-in seeds.
            QTest::addRow("seed %u", seed) << seed << (countGiven ? count : 1500);
            return;
        }
        for (const unsigned fixed : {1u, 2u, 3u}) QTest::addRow("seed %u", fixed) << fixed << 1500;
    }

    void randomUserActions() {
        QFETCH(unsigned, seed);
        QFETCH(int, actions);
        qInfo("monkey: seed %u, %d actions (replay with QUILLBARN_MONKEY_SEED=%u)", seed, actions, seed);

        // The single source of chance for the file, the actions and the box answers. One more or
        // one fewer draw anywhere changes everything after it, so an edited action list gives old
        // seeds a different run.
        std::mt19937 random(seed);
        // Comes before the file is written and before the form exists, so that "data.pdb" lies in
        // this run's own directory.
        const TemporaryWorkingDirectory directory;
        // Odd seeds start without a data file, and with a comma as decimal separator.
        if (seed % 2 == 0) {
            QFile file(QStringLiteral("data.pdb"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(StartingFile(random));
        }
        // Stays in force until the window is gone. Seed 1 runs with "," for decimals and "." for
        // thousands, seed 2 the other way round.
        const ScopedFormatSettings separators(seed % 2 ? ',' : '.', seed % 2 ? '.' : ',');

        RandomDialogs dialogs(random);
        // Takes the boxes away again on every way out, including a QVERIFY that returns early. It
        // is declared after `dialogs` and so destroyed before it, which leaves the application no
        // pointer to a dead object.
        struct BoxesFor {
            explicit BoxesFor(Dialogs& dialogs) { Application::Instance()->SetBoxes(&dialogs); }
            ~BoxesFor() { Application::Instance()->SetBoxes(nullptr); }
        } boxes(dialogs);
        {
            // Lives in an inner block, so it is destroyed while the dialogs, the separators and
            // the directory it uses still exist.
            TForm1 form(dialogs);
            form.show();
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowExposed(&form));

            Monkey monkey(seed, form, dialogs, random);
            const QString failure = monkey.Run(actions);
            // Asserted here, in the test function, because QVERIFY2 only returns from the function
            // it stands in. The message carries the seed, the last actions and the replay
            // settings.
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            qInfo("monkey: seed %u done: %d saves, %d reloads, %d error boxes", seed, monkey.Saves(), monkey.Reloads(),
                  dialogs.errors);
        }
    }
};

QUILLBARN_APP_TEST_MAIN(MonkeyTest)
#include "monkey_test.moc"
