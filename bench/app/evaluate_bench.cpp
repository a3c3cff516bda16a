// quillbarn --evaluate on a million typical positions, process start to
// exit, next to a floor program doing the same work plainly with the
// standard library: one read of the file, a std::string per cell, the row
// rules with std::from_chars and std::to_chars, one write. Each iteration
// copies the positions to data.pdb and runs one process, so ask for
// repetitions, with the two taking turns, and read the medians:
// bench/app/evaluate.sh does. Before the runs the floor's output is held
// against the program's, so that both are seen to do the same work.
//
// Counters: cpu_ms, the process's processor time; peak_rss_MB, its peak
// resident memory; file_MB, the data file; budget_MB = 1.6 x file + 64 MB.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/storage/positions.h"

extern char** environ;

namespace {

constexpr std::string_view FloorArgument = "--floor";
constexpr int Positions = 1'000'000;
const char* const OriginalFile = "original.pdb";
const char* const DataFile = "data.pdb";

// The floor ---------------------------------------------------------------

using Row = std::array<std::string, 8>;

// A number with a decimal comma, blanks skipped.
double Number(std::string_view text) {
    char buffer[64];
    std::size_t n = 0;
    for (const char c : text)
        if (c != ' ' && n < sizeof buffer) buffer[n++] = c == ',' ? '.' : c;
    double value = 0;
    std::from_chars(buffer, buffer + n, value);
    return value;
}

// A price, plain or in the notation "12 3/8".
double Price(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return Number(text);
    const std::size_t blank = text.rfind(' ', slash);
    double whole = 0;
    std::size_t start = 0;
    if (blank != std::string_view::npos) {
        whole = Number(text.substr(0, blank));
        start = blank + 1;
    }
    return whole + Number(text.substr(start, slash - start)) / Number(text.substr(slash + 1));
}

std::string WithComma(char* begin, char* end) {
    std::replace(begin, end, '.', ',');
    return {begin, end};
}

// At most 15 significant digits, as the totals are written.
std::string General(double value) {
    char buffer[64];
    return WithComma(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr);
}

// Two decimals of a single-precision figure, as the profits are written:
// halves rounded away from zero (293653,625 gives 293653,63), and no "-0,00".
std::string Fixed2(float value) {
    char buffer[64];
    const double rounded = std::round(static_cast<double>(value) * 100) / 100 + 0.0;
    return WithComma(buffer, std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 2).ptr);
}

void EvaluateRow(Row& row, double commission) {
    for (const int col : {1, 2, 4})
        if (row[col].empty()) row[col].assign(1, '0');
    const double shares = Number(row[1]);
    row[3] = General(shares * Price(row[2]) + commission);
    row[5] = General(shares * Price(row[4]) - commission);
    // The totals as their texts say.
    const double buyTotal = Number(row[3]);
    const double profit = Number(row[5]) - buyTotal;
    row[7] = Fixed2(static_cast<float>(profit * 100 / buyTotal));
    row[6] = Fixed2(static_cast<float>(profit));
}

int Floor() {
    const int in = ::open(DataFile, O_RDONLY);
    struct stat info {};
    if (in < 0 || ::fstat(in, &info) != 0) return 1;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    if (::read(in, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return 1;
    ::close(in);

    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '#')));
    Row row;
    int field = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != ';' && c != '#') continue;
        if (c == ';') {
            if (field < 7) row[field++].assign(bytes, start, i - start);
        } else {
            row[7].assign(bytes, start, i - start);
            rows.push_back(std::move(row));
            row = Row();
            field = 0;
        }
        start = i + 1;
    }

    const double commission = Number("     9,99");
    for (Row& r : rows) EvaluateRow(r, commission);

    std::string out;
    out.reserve(bytes.size());
    for (const Row& r : rows)
        for (int col = 0; col < 8; ++col) {
            out += r[col];
            out += col < 7 ? ';' : '#';
        }
    const int fd = ::open(DataFile, O_WRONLY | O_TRUNC);
    if (fd < 0 || ::write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return 1;
    return ::close(fd) == 0 ? 0 : 1;
}

// The runs ----------------------------------------------------------------

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

struct Run {
    double seconds = 0;
    double processorSeconds = 0;  // user and system, of every thread
    double peakMegabytes = 0;
};

// Copies the positions to data.pdb, then runs `arguments` to its end.
Run RunProcess(const std::vector<std::string>& arguments) {
    std::filesystem::copy_file(OriginalFile, DataFile, std::filesystem::copy_options::overwrite_existing);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(arguments[0] + " failed");
    const auto inSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {seconds, inSeconds(usage.ru_utime) + inSeconds(usage.ru_stime),
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

std::vector<std::string> Program() { return {QUILLBARN_PROGRAM, "--evaluate"}; }
std::vector<std::string> FloorProgram() { return {SelfPath(), std::string(FloorArgument)}; }

void Measure(benchmark::State& state, const std::vector<std::string>& arguments) {
    double peak = 0;
    double processorSeconds = 0;
    for (auto _ : state) {
        const Run run = RunProcess(arguments);
        state.SetIterationTime(run.seconds);
        processorSeconds += run.processorSeconds;
        peak = std::max(peak, run.peakMegabytes);
    }
    // Steadier than the wall clock on a busy machine, though a second
    // thread's time counts in full.
    state.counters["cpu_ms"] = benchmark::Counter(processorSeconds * 1000, benchmark::Counter::kAvgIterations);
    const double file = static_cast<double>(std::filesystem::file_size(OriginalFile)) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = peak;
    state.counters["file_MB"] = file;
    state.counters["budget_MB"] = 1.6 * file + 64;
}

void BM_Floor(benchmark::State& state) { Measure(state, FloorProgram()); }
void BM_Evaluate(benchmark::State& state) { Measure(state, Program()); }

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Evaluate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

std::vector<std::string_view> Records(const std::string& bytes) {
    std::vector<std::string_view> records;
    std::size_t start = 0;
    for (std::size_t end = bytes.find('#'); end != std::string::npos; end = bytes.find('#', start)) {
        records.emplace_back(bytes.data() + start, end - start);
        start = end + 1;
    }
    return records;
}

std::string ReadAll(const char* file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `work` in a child process, so that the memory it takes is not the
// parent's when the measured processes start: a child's peak counts the
// memory it was started from.
template <typename Work>
void InChild(Work work) {
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    waitpid(child, nullptr, 0);
}

// The two outputs, record by record.
void CompareOutputs() {
    RunProcess(Program());
    const std::string program = ReadAll(DataFile);
    RunProcess(FloorProgram());
    const std::string floor = ReadAll(DataFile);
    const std::vector<std::string_view> a = Records(program);
    const std::vector<std::string_view> b = Records(floor);
    std::size_t unlike = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) unlike += a[i] != b[i];
    std::fprintf(stderr, "floor and program: %zu of %zu records written differently\n", unlike, a.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && argv[1] == FloorArgument) return Floor();
    // The positions carry decimal commas.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    char pattern[] = "/tmp/quillbarn-evaluate-XXXXXX";
    const std::filesystem::path directory = mkdtemp(pattern);
    std::filesystem::current_path(directory);
    InChild([] { std::ofstream(OriginalFile, std::ios::binary) << positions::TypicalPositionFile(Positions); });
    InChild(CompareOutputs);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(directory);
    return 0;
}
