// Start-up of the whole program, process creation to a painted window,
// without a data file and with 100 to a million positions, next to a bare Qt
// program that shows a window with an empty table. Each iteration starts this
// program again in a probe mode, which runs the start-up exactly as main()
// does (or builds the bare window) and quits once the window has been
// painted. Run under QT_QPA_PLATFORM=offscreen (set here unless the caller
// chose a platform). One iteration is one process, so ask for repetitions
// and read the medians: bench/app/startup.sh does.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/allocatorsettings.h"
#include "app/application.h"
#include "app/dialogs.h"
#include "app/tform1.h"
#include "bench/storage/positions.h"

extern char** environ;

namespace {

constexpr std::string_view ProbeArgument = "--probe";
constexpr std::string_view BareProbeArgument = "--bare-probe";

// Nobody is there to answer: a missing file's box is skipped, not waited on.
class UnansweredBoxes : public Dialogs {
public:
    void LoadFailed() override {}
    void SaveFailed(const QString&) override {}
    bool ConfirmSaveBeforeExit() override { return false; }
    bool ConfirmReplaceUnreadable(const QString&) override { return false; }
    void FileRolledBack(const QString&) override {}
    void ShowError(const QString&, const QString&) override {}
};

class QuitWhenPainted : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }
};

int Probe(int argc, char** argv) {
    AllocatorSettings::Apply();
    Application application(argc, argv);
    UnansweredBoxes boxes;
    application.SetBoxes(&boxes);
    return application.Run([&] {
        auto form = std::make_unique<TForm1>(boxes);
        form->installEventFilter(new QuitWhenPainted(form.get()));
        return form;
    });
}

// What any Qt program showing a table pays: the application object, a
// window of the same size holding an empty table of eight columns, painted.
int BareProbe(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(611, 325);
    auto* layout = new QVBoxLayout(&window);
    auto* table = new QTableWidget(10, 8, &window);
    table->setHorizontalHeaderLabels({"Stock", "Shares", "Buy", "B.total", "Sell", "S.total", "Profit $", "Profit %"});
    layout->addWidget(table);
    window.installEventFilter(new QuitWhenPainted(&window));
    window.show();
    return application.exec();
}

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// Runs one probe process; returns the processor time it used, in seconds.
double RunProbe(const std::string& self, std::string_view probe) {
    std::string argument(probe);
    char* args[] = {const_cast<char*>(self.c_str()), argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, args, environ) != 0)
        throw std::runtime_error("cannot start the probe");
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the probe failed");
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Positions as the program saves them after an evaluation.
std::string Positions(int count) {
    std::string bytes;
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i % 1000);
        bytes += "Stock" + std::to_string(i) + ";" + n + ";12 3/8;" + n + "3,74;13;" + n + "0,01;-13,73;-10,27#";
    }
    return bytes;
}

void StartUp(benchmark::State& state, int positions, std::string_view probe = ProbeArgument) {
    const std::filesystem::path previous = std::filesystem::current_path();
    char pattern[] = "/tmp/quillbarn-startup-XXXXXX";
    const std::filesystem::path directory = mkdtemp(pattern);
    // Up to 10,000 the short positions of earlier measurements; a million as
    // the memory benchmark's, about 70 bytes each.
    if (positions > 0)
        std::ofstream(directory / "data.pdb", std::ios::binary)
            << (positions <= 10000 ? Positions(positions) : positions::TypicalPositionFile(positions));
    std::filesystem::current_path(directory);
    const std::string self = SelfPath();
    double processorTime = 0;
    for (auto _ : state) processorTime += RunProbe(self, probe);
    // Wall time is the figure that counts; the probe's own processor time
    // (user + system) is steadier on a busy machine.
    state.counters["probe_cpu_ms"] = benchmark::Counter(processorTime * 1000, benchmark::Counter::kAvgIterations);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);
}

void BM_BareQtTable(benchmark::State& state) { StartUp(state, 0, BareProbeArgument); }
void BM_StartUpWithoutDataFile(benchmark::State& state) { StartUp(state, 0); }
void BM_StartUpWith100Positions(benchmark::State& state) { StartUp(state, 100); }
void BM_StartUpWith10000Positions(benchmark::State& state) { StartUp(state, 10000); }
void BM_StartUpWith1000000Positions(benchmark::State& state) { StartUp(state, 1000000); }

BENCHMARK(BM_BareQtTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_StartUpWithoutDataFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_StartUpWith100Positions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_StartUpWith10000Positions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_StartUpWith1000000Positions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && argv[1] == ProbeArgument) return Probe(argc, argv);
    if (argc > 1 && argv[1] == BareProbeArgument) return BareProbe(argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
