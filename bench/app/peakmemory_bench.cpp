// Peak resident memory of the whole program holding a million positions: the
// start-up load, one click that evaluates every row, and a save. The data
// file is written by a child process first, so its bytes don't count here.
//
//   bench/app/peakmemory_bench [positions]   (default 1000000, offscreen, de_DE)

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/application.h"
#include "app/dialogs.h"
#include "app/stringgrid.h"
#include "app/tform1.h"
#include "bench/storage/positions.h"
#include "storage/portfolio.h"

namespace {

class UnansweredBoxes : public Dialogs {
public:
    void LoadFailed() override { std::puts("load failed"); }
    void SaveFailed(const QString& text) override { std::printf("save failed: %s\n", qPrintable(text)); }
    bool ConfirmSaveBeforeExit() override { return false; }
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
        std::ofstream(DataFileName, std::ios::binary) << positions::TypicalPositionFile(count);
        _exit(0);
    } else {
        waitpid(child, nullptr, 0);
    }
    const double fileBefore = FileMegabytes();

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
    const double clickMs = Milliseconds(
        [&] { QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, grid->CellRect(1, 2).center()); });
    const double afterEvaluation = PeakMegabytes();

    const double saveMs = Milliseconds([&] { form->Button2Click(); });
    const double fileAfter = FileMegabytes();
    const double peak = PeakMegabytes();

    std::printf("positions             %ld\n", count);
    std::printf("file before / after   %.1f MB / %.1f MB\n", fileBefore, fileAfter);
    std::printf("start-up with load    %.0f ms, peak RSS %.1f MB\n", startMs, afterLoad);
    std::printf("click (evaluate all)  %.0f ms, peak RSS %.1f MB\n", clickMs, afterEvaluation);
    std::printf("save                  %.0f ms, peak RSS %.1f MB\n", saveMs, peak);
    std::printf("limit 3 x evaluated file + 64 MB = %.1f MB\n", 3 * fileAfter + 64);
    delete form;
    return 0;
}
