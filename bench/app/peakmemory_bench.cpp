// Peak resident memory of the whole program holding a million positions: the
// start-up load, one click that evaluates every row, and a save. The data
// file is written by a child process first, so its bytes don't count here.
// After the save, with the peak taken: a second click over the evaluated
// rows, and the bare evaluation of freshly loaded rows without the window.
//
//   bench/app/peakmemory_bench [positions]   (default 1000000, offscreen, de_DE)

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/allocatorsettings.h"
#include "app/application.h"
#include "app/dialogs.h"
#include "app/tform1.h"
#include "bench/storage/positions.h"
#include "calc/evaluaterows.h"
#include "grid/gridstore.h"
#include "gridview/stringgrid.h"
#include "storage/portfolio.h"

namespace {

const char* const OriginalFileName = "original.pdb";

class UnansweredBoxes : public Dialogs {
public:
    void LoadFailed() override { std::puts("load failed"); }
    void SaveFailed(const QString& text) override { std::printf("save failed: %s\n", qPrintable(text)); }
    bool ConfirmSaveBeforeExit() override { return false; }
    bool ConfirmReplaceUnreadable(const QString&) override { return false; }
    void FileRolledBack(const QString& path) override { std::printf("rolled back: %s\n", qPrintable(path)); }
    void ShowError(const QString&, const QString& text) override { std::printf("error: %s\n", qPrintable(text)); }
};

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double FileMegabytes() { return QFileInfo(QStringLiteral("data.pdb")).size() / 1e6; }

template <typename Step>
double Milliseconds(Step step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char* argv[]) {
    const long count = argc > 1 ? std::atol(argv[1]) : 1'000'000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The generated positions carry decimal commas.
    qputenv("LC_ALL", "de_DE.UTF-8");
    QTemporaryDir directory;
    QDir::setCurrent(directory.path());

    if (pid_t child = fork(); child == 0) {
        const std::string bytes = positions::TypicalPositionFile(count);
        std::ofstream(DataFileName, std::ios::binary) << bytes;
        // For the bare evaluation after the save has replaced the data file.
        std::ofstream(OriginalFileName, std::ios::binary) << bytes;
        _exit(0);
    } else {
        waitpid(child, nullptr, 0);
    }
    const double fileBefore = FileMegabytes();

    AllocatorSettings::Apply();
    Application application(argc, argv);
    UnansweredBoxes boxes;
    application.SetBoxes(&boxes);
    TForm1* form = nullptr;
    const double startMs = Milliseconds([&] {
        form = new TForm1(boxes);
        form->show();
        (void)QTest::qWaitForWindowExposed(form);
    });
    const double afterLoad = PeakMegabytes();

    auto* grid = form->findChild<StringGrid*>(QStringLiteral("StringGrid1"));
    const double clickMs =
        Milliseconds([&] { QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, grid->CellRect(1, 2).center()); });
    const double afterEvaluation = PeakMegabytes();

    const double saveMs = Milliseconds([&] { form->Button2Click(); });
    const double fileAfter = FileMegabytes();
    const double peak = PeakMegabytes();

    // The same click once more: the rows now hold what it writes.
    const double repeatedClickMs =
        Milliseconds([&] { QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, grid->CellRect(1, 1).center()); });
    const AnsiString commission(
        form->findChild<QLineEdit*>(QStringLiteral("Comission"))->text().toUtf8().toStdString());
    delete form;

    // The bare evaluation of the same freshly loaded rows, without the window.
    double bareMs = 0;
    double bareRepeatedMs = 0;
    {
        GridStore store;
        // With the spare row of a start-up, as the window had them.
        if (!LoadPortfolio(store, 2, OriginalFileName).ok) std::puts("bare load failed");
        bareMs = Milliseconds([&] { EvaluateRows(store, commission); });
        bareRepeatedMs = Milliseconds([&] { EvaluateRows(store, commission); });
    }

    std::printf("positions             %ld\n", count);
    std::printf("file before / after   %.1f MB / %.1f MB\n", fileBefore, fileAfter);
    std::printf("start-up with load    %.0f ms, peak RSS %.1f MB\n", startMs, afterLoad);
    std::printf("click (evaluate all)  %.0f ms, peak RSS %.1f MB\n", clickMs, afterEvaluation);
    std::printf("save                  %.0f ms, peak RSS %.1f MB\n", saveMs, peak);
    std::printf("limit 3 x evaluated file + 64 MB = %.1f MB\n", 3 * fileAfter + 64);
    std::printf("whole pipeline        %.0f ms\n", startMs + clickMs + saveMs);
    std::printf("repeated click        %.0f ms, first / repeated %.2f\n", repeatedClickMs, clickMs / repeatedClickMs);
    std::printf("bare evaluation       %.0f ms first, %.0f ms repeated; window click / bare %.2f\n", bareMs,
                bareRepeatedMs, clickMs / bareMs);
    return 0;
}
