// Memory that runs out in a load, an evaluation or a save: the program goes
// on with the error box up, the grid as a failure leaves it, and the file
// untouched. The address space is capped a little above what is in use for
// the one click that runs out, and given back after it. Each test function
// runs in a process of its own, so none finds memory another gave back.

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "apptestsupport.h"
#include "gridview/stringgrid.h"

namespace {

const QString DataFile = QStringLiteral("data.pdb");

// Caps the address space at what is in use plus `headroom` while it lives;
// the hard limit stays, so the cap can be lifted again.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t headroom) {
        ::getrlimit(RLIMIT_AS, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = AddressSpaceInUse() + headroom;
        ::setrlimit(RLIMIT_AS, &limit);
    }
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    static rlim_t AddressSpaceInUse() {
        std::ifstream statm("/proc/self/statm");
        rlim_t pages = 0;
        statm >> pages;
        return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    }

    rlimit saved_{};
};

constexpr rlim_t MiB = rlim_t{1} << 20;

// Rows whose results don't fit the room their texts were stored with, so
// every evaluated row needs memory.
QByteArray Rows(int count) {
    const QByteArray row = QByteArray(100, 'S') + ";100;12 3/8;;13;;;#";
    QByteArray bytes;
    bytes.reserve(count * row.size());
    for (int i = 0; i < count; ++i) bytes += row;
    return bytes;
}

}  // namespace

class OutOfMemoryTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    // What the boxes said and whether the window is still whole, once the
    // limit is gone again.
    QString Summary(TForm1& form) {
        QApplication::processEvents();
        QString summary;
        for (const FakeDialogs::Box& box : boxes_.boxes) summary += box.kind + QLatin1Char(' ') + box.text + "; ";
        summary += form.isVisible() ? QStringLiteral("window shown") : QStringLiteral("window gone");
        return summary;
    }

private slots:
    void init() { SetUpWindowTest(); }
    void cleanup() { TearDownWindowTest(); }

    void evaluationRunsOut() {
        const QByteArray rows = Rows(200000);
        QVERIFY(WriteFile(DataFile, rows));
        const QString summary = [&] {
            auto form = ShowForm();
            StringGrid* grid = Controls(*form).grid;
            const QRect cell = grid->CellRect(1, 1);
            {
                const AddressSpaceLimit limit(2 * MiB);
                QTest::mouseClick(grid, Qt::LeftButton, {}, cell.center());
            }
            // A later click, with memory enough, evaluates every row.
            boxes_.boxes.clear();
            QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(2, 1).center());
            const bool whole = form->Store().Cell(7, 200000) == "3,41";
            return Summary(*form) + (whole ? " evaluated" : " not evaluated");
        }();
        QCOMPARE(summary, QStringLiteral("window shown evaluated"));
        QCOMPARE(ReadFile(DataFile), rows);
    }

    void evaluationRunsOutShowsTheBox() {
        QVERIFY(WriteFile(DataFile, Rows(200000)));
        const QString summary = [&] {
            auto form = ShowForm();
            StringGrid* grid = Controls(*form).grid;
            {
                const AddressSpaceLimit limit(2 * MiB);
                QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(1, 1).center());
            }
            return Summary(*form);
        }();
        QCOMPARE(summary, QStringLiteral("ShowError Out of memory.; window shown"));
    }

    void loadRunsOut() {
        const QByteArray rows = Rows(200000);
        QVERIFY(WriteFile(DataFile, "A;1#"));
        const QString summary = [&] {
            auto form = ShowForm();
            if (!WriteFile(DataFile, rows)) return QStringLiteral("can't write");
            {
                const AddressSpaceLimit limit(2 * MiB);
                QTest::mouseClick(Controls(*form).reload, Qt::LeftButton);
            }
            return Summary(*form);
        }();
        QCOMPARE(summary, QStringLiteral("LoadFailed ; window shown"));
        QCOMPARE(ReadFile(DataFile), rows);
    }

    // Room for the click, not for the megabyte the save writes through.
    void saveRunsOut() {
        const QByteArray rows = Rows(1000);
        QVERIFY(WriteFile(DataFile, rows));
        const QString summary = [&] {
            auto form = ShowForm();
            form->Store().SetCell(0, 1, "edited");
            {
                const AddressSpaceLimit limit(MiB / 2);
                QTest::mouseClick(Controls(*form).save, Qt::LeftButton);
            }
            return Summary(*form);
        }();
        QCOMPARE(summary, QStringLiteral("SaveFailed Can't save data.pdb: Out of memory.; window shown"));
        QCOMPARE(ReadFile(DataFile), rows);
    }
};

QUILLBARN_APP_TEST_MAIN(OutOfMemoryTest)
#include "outofmemory_test.moc"
