// Loading and saving a million typical positions, each against the plain
// system calls moving the same bytes.
//
// The "x_plain" counters are the ratio to the plain benchmark run just
// before; keep all of them in one run (no filter) to get the ratios.
//
// BM_SaveInPlace writes a file with a second name, which a save writes in
// place under its rollback journal; BM_SaveInPlaceWithoutJournal the same
// file made write-only, which can't be read and so gets no journal. The
// difference is the journal's cost.

#include "bench/storage/positions.h"
#include "grid/gridstore.h"
#include "storage/portfolio.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int Positions = 1'000'000;

struct Workspace {
    std::filesystem::path dir;
    std::filesystem::path data;  // the positions, as the program writes them
    std::filesystem::path plain;
    std::size_t size = 0;

    Workspace() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillbarn-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        data = dir / "data.pdb";
        plain = dir / "plain.pdb";
        const std::string bytes = positions::TypicalPositionFile(Positions);
        size = bytes.size();
        std::ofstream(data, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~Workspace() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

Workspace& Files() {
    static Workspace workspace;
    return workspace;
}

// Wall and processor seconds of one timed region, summed over iterations.
struct Times {
    double wall = 0;
    double cpu = 0;
};

double ProcessorSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class Stopwatch {
public:
    explicit Stopwatch(Times& times) : times_(times) {}
    ~Stopwatch() {
        times_.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
        times_.cpu += ProcessorSeconds() - cpu_;
    }

private:
    Times& times_;
    std::chrono::steady_clock::time_point wall_ = std::chrono::steady_clock::now();
    double cpu_ = ProcessorSeconds();
};

// Per iteration, of the last plain read and plain write.
std::optional<Times> plainRead, plainWrite;

Times PerIteration(Times total, const benchmark::State& state) {
    const auto n = static_cast<double>(state.iterations());
    return {total.wall / n, total.cpu / n};
}

// The ratios to the plain benchmark, by wall time and by processor time (the
// second one stays meaningful on a busy machine).
void CompareWith(const std::optional<Times>& plain, Times total, benchmark::State& state) {
    if (!plain) return;
    const Times own = PerIteration(total, state);
    state.counters["x_plain"] = own.wall / plain->wall;
    state.counters["x_plain_cpu"] = own.cpu / plain->cpu;
}

void ReadPlain(const std::filesystem::path& file, std::size_t size) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    std::unique_ptr<char[]> buffer(new char[size]);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer.get() + done, size - done);
        if (got <= 0) std::abort();
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.get());
}

void BM_PlainRead(benchmark::State& state) {
    Workspace& files = Files();
    Times total;
    for (auto _ : state) {
        Stopwatch watch(total);
        ReadPlain(files.data, files.size);
    }
    plainRead = PerIteration(total, state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.size));
}

void BM_Load(benchmark::State& state) {
    Workspace& files = Files();
    Times total;
    for (auto _ : state) {
        auto grid = std::make_unique<GridStore>();
        {
            Stopwatch watch(total);
            if (!LoadPortfolio(*grid, 1, files.data).ok) state.SkipWithError("load failed");
        }
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.size));
    CompareWith(plainRead, total, state);
}

std::size_t HeapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::size_t ResidentBytes() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The memory one load takes: the peak resident size it adds to the
// process, next to the file's size plus what the loaded store keeps.
void BM_LoadMemory(benchmark::State& state) {
    Workspace& files = Files();
    for (auto _ : state) {
        state.PauseTiming();
        ::malloc_trim(0);
        // Restart the peak at the current resident size. Where that is not
        // allowed the peak is the whole run's, and peak_reset says so.
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5" << std::flush;
        state.counters["peak_reset"] = clear.good() ? 1 : 0;
        clear.close();
        const std::size_t residentBefore = ResidentBytes();
        const std::size_t heapBefore = HeapInUse();
        auto grid = std::make_unique<GridStore>();
        state.ResumeTiming();
        if (!LoadPortfolio(*grid, 1, files.data).ok) state.SkipWithError("load failed");
        state.PauseTiming();
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const double peak = static_cast<double>(usage.ru_maxrss) * 1024.0;
        const double store = static_cast<double>(HeapInUse() - heapBefore);
        state.counters["file_MB"] = static_cast<double>(files.size) / 1e6;
        state.counters["store_MB"] = store / 1e6;
        state.counters["peak_rss_MB"] = peak / 1e6;
        state.counters["load_peak_MB"] = (peak - static_cast<double>(residentBefore)) / 1e6;
        state.counters["peak_per_budget"] =
            (peak - static_cast<double>(residentBefore)) / (static_cast<double>(files.size) + store);
        grid.reset();
        state.ResumeTiming();
    }
}

void BM_PlainWrite(benchmark::State& state) {
    Workspace& files = Files();
    std::string bytes(files.size, '\0');
    std::ifstream(files.data, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Times total;
    for (auto _ : state) {
        Stopwatch watch(total);
        const int fd = ::open(files.plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (put <= 0) std::abort();
            done += static_cast<std::size_t>(put);
        }
        if (::fsync(fd) != 0) std::abort();
        ::close(fd);
    }
    plainWrite = PerIteration(total, state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.size));
}

void BM_Save(benchmark::State& state) {
    Workspace& files = Files();
    GridStore grid;
    positions::FillTypicalPositions(grid, Positions);
    Times total;
    for (auto _ : state) {
        Stopwatch watch(total);
        const PortfolioResult result = SavePortfolio(grid, files.dir / "saved.pdb");
        if (!result.ok) state.SkipWithError(result.reason.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.size));
    CompareWith(plainWrite, total, state);
}

// Binds even root to the permission bits while it lives.
class PermissionBitsBind {
public:
    PermissionBitsBind() {
        ::syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ::syscall(SYS_capset, &header_, lowered);
    }
    ~PermissionBitsBind() { ::syscall(SYS_capset, &header_, saved_); }
    PermissionBitsBind(const PermissionBitsBind&) = delete;
    PermissionBitsBind& operator=(const PermissionBitsBind&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};

// A save over an old file of the same million positions, in place: the file
// has a second name. `mode` 0200 makes it write-only, so no journal.
void SaveInPlace(benchmark::State& state, mode_t mode) {
    Workspace& files = Files();
    GridStore grid;
    positions::FillTypicalPositions(grid, Positions);
    const std::filesystem::path target = files.dir / "inplace.pdb";
    std::filesystem::copy_file(files.data, target, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_hard_link(target, files.dir / "inplace-link.pdb");
    ::chmod(target.c_str(), mode);
    const std::string journals = (files.dir / "state").string();
    ::setenv("XDG_STATE_HOME", journals.c_str(), 1);
    const PermissionBitsBind bind;
    for (auto _ : state) {
        const PortfolioResult result = SavePortfolio(grid, target);
        if (!result.ok) state.SkipWithError(result.reason.c_str());
    }
    std::filesystem::remove(files.dir / "inplace-link.pdb");
    std::filesystem::remove(target);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.size));
}

void BM_SaveInPlace(benchmark::State& state) { SaveInPlace(state, 0600); }
void BM_SaveInPlaceWithoutJournal(benchmark::State& state) { SaveInPlace(state, 0200); }

}  // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_LoadMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SaveInPlace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SaveInPlaceWithoutJournal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
