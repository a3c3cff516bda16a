#include "calc/rowsahead.h"

#include "calc/evaluaterows.h"
#include "calc/exception.h"
#include "calc/numberformatsettings.h"
#include "calc/rowevaluator.h"
#include "grid/gridstore.h"
#include "tests/calc/calctesting.h"
#include "tests/childprocess.h"
#include "tests/reference/referenceevaluaterows.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <iterator>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace {

using calctesting::operator<<;

// The CPUs this test process may run on, in order.
std::vector<int> CpusOfThisProcess() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    return cpus;
}

bool PinTo(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : cpus) CPU_SET(cpu, &set);
    return ::sched_setaffinity(0, sizeof set, &set) == 0;
}

// Which of this process's CPUs a child is pinned to.
struct PinCase {
    const char* name;
    std::vector<std::size_t> cpus;  // indexes into CpusOfThisProcess()
    bool lastCpu;                   // the process's last CPU instead
    int allowed;
};

const PinCase PinCases[] = {
    {"FirstCpu", {0}, false, 1},
    {"LastCpu", {}, true, 1},
    {"TwoCpus", {0, 1}, false, 2},
};

class AllowedCpus : public testing::TestWithParam<PinCase> {};

// Pins a child to the case's CPUs; empty when it has too few.
std::vector<int> ChosenCpus(const PinCase& c) {
    const std::vector<int> available = CpusOfThisProcess();
    if (c.lastCpu) return available.empty() ? available : std::vector<int>{available.back()};
    std::vector<int> chosen;
    for (const std::size_t index : c.cpus) {
        if (index >= available.size()) return {};
        chosen.push_back(available[index]);
    }
    return chosen;
}

TEST_P(AllowedCpus, CountsTheAffinityMask) {
    const std::vector<int> cpus = ChosenCpus(GetParam());
    if (cpus.empty()) GTEST_SKIP() << "this process may not run on so many CPUs";
    const std::string answer = InChildProcess([&] {
        if (!PinTo(cpus)) return std::string("sched_setaffinity failed");
        return std::to_string(RowsAhead::AllowedCpus());
    });
    EXPECT_EQ(answer, std::to_string(GetParam().allowed));
}

INSTANTIATE_TEST_SUITE_P(Table, AllowedCpus, testing::ValuesIn(PinCases),
                         [](const testing::TestParamInfo<PinCase>& info) { return info.param.name; });

#if defined(__x86_64__)
constexpr std::uint32_t ThisArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t ThisArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t ThisArchitecture = 0;
#endif

// From here on a new thread meets `action`, the process killed or the call
// failing: clone3 is refused as the kernels without it refuse it, so that the
// C library falls back to clone, whose CLONE_THREAD flag the filter can see.
bool OnNewThread(std::uint32_t action) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ThisArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 3),
        // The flags' low half, where CLONE_THREAD is.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, action),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// A grid large enough to be shared with a second thread: the worked example
// in every row.
const int SharedRows = RowsAheadParameters{}.minChunks * RowsAheadParameters{}.chunkRows + 100;

// Evaluates the large grid in a child pinned to `cpus` where a new thread
// meets `action`: "evaluated" when every row holds its results, "child did
// not finish" when the child was killed.
std::string EvaluateWithoutThreads(const std::vector<int>& cpus, std::uint32_t action = SECCOMP_RET_KILL_PROCESS,
                                   const RowsAheadParameters& sharing = {}) {
    return InChildProcess([&] {
        ScopedFormatSettings settings(',', '.');
        GridStore grid(SharedRows + 1);
        for (int row = 1; row <= SharedRows; ++row) {
            grid.SetCell(1, row, "10");
            grid.SetCell(2, row, "12 3/8");
            grid.SetCell(4, row, "13");
        }
        if (!PinTo(cpus)) return std::string("sched_setaffinity failed");
        if (!OnNewThread(action)) return std::string("seccomp failed");
        EvaluateRows(grid, "     9,99", sharing);
        for (int row = 1; row <= SharedRows; ++row)
            if (grid.Cell(3, row) != "133,74" || grid.Cell(7, row) != "-10,27")
                return "row " + std::to_string(row) + " not evaluated";
        return std::string("evaluated");
    });
}

// Pinned to one CPU, a grid that would be shared is evaluated by this thread
// alone; allowed two, the same run does start the second thread, which the
// filter turns into a killed child.
TEST(EvaluateRows, StartsASecondThreadOnlyWhenAllowedASecondCpu) {
    if (ThisArchitecture == 0) GTEST_SKIP() << "no seccomp architecture known for this processor";
    const std::vector<int> available = CpusOfThisProcess();
    ASSERT_FALSE(available.empty());
    EXPECT_EQ(EvaluateWithoutThreads({available.front()}), "evaluated");
    if (available.size() < 2) GTEST_SKIP() << "this process may not run on two CPUs";
    EXPECT_EQ(EvaluateWithoutThreads({available[0], available[1]}), "child did not finish");
}

}  // namespace

namespace {

// A thread that can't be had: the run, told to share on any CPU, does every
// row itself.
TEST(EvaluateRows, DoesEveryRowItselfWhenNoThreadStarts) {
    if (ThisArchitecture == 0) GTEST_SKIP() << "no seccomp architecture known for this processor";
    const std::vector<int> available = CpusOfThisProcess();
    ASSERT_FALSE(available.empty());
    RowsAheadParameters sharing;
    sharing.minCpus = 1;
    EXPECT_EQ(EvaluateWithoutThreads({available.front()}, SECCOMP_RET_ERRNO | EAGAIN, sharing), "evaluated");
}

using Row = std::array<std::string, GridStore::ColCount>;

// Texts for a comma as decimal separator: under a point most of them fail,
// so a thread that read the process-wide point would show.
const Row Good = {"IBM", "10", "12 3/8", "b", "13", "s", "p", "%"};
const Row Plain = {"SAP", "7", "12,375", "", "1/3", "", "", ""};
const Row Failing = {"X", "ten", "", "b", "13", "s", "p", "%"};

struct Outcome {
    std::vector<Row> rows;
    std::string failure;  // kind, message and cell; empty for none

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

void PrintTo(const Outcome& o, std::ostream* os) { *os << (o.failure.empty() ? "no failure" : o.failure); }

void Fill(GridStore& grid, const std::vector<Row>& rows) {
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < GridStore::ColCount; ++c) grid.SetCell(c, static_cast<int>(r) + 1, rows[r][c]);
}

// Rows 1 to `count`.
std::vector<Row> RowsOf(const GridStore& grid, int count) {
    std::vector<Row> rows;
    for (int row = 1; row <= count; ++row) {
        Row texts;
        for (int col = 0; col < GridStore::ColCount; ++col) texts[col] = grid.Cell(col, row);
        rows.push_back(texts);
    }
    return rows;
}

template <class Run>
Outcome Evaluated(const std::vector<Row>& rows, Run run) {
    GridStore grid(static_cast<int>(rows.size()) + 1);
    Fill(grid, rows);
    Outcome outcome;
    try {
        run(grid);
    } catch (const Exception& e) {
        const FailedCell cell = e.Cell().value_or(FailedCell{});
        outcome.failure = std::string(typeid(e).name()) + " " + e.Message() + " at " + std::to_string(cell.col) + "," +
                          std::to_string(cell.row);
    }
    outcome.rows = RowsOf(grid, static_cast<int>(rows.size()));
    return outcome;
}

Outcome Reference(const std::vector<Row>& rows) {
    ScopedFormatSettings comma(',', '.');
    return Evaluated(rows, [](GridStore& grid) { ReferenceEvaluateRows(grid, "     9,99"); });
}

// The second thread held where each state of a chunk arises, with the
// process-wide separators the other way round from the run's.
struct StateCase {
    const char* name;
    std::vector<Row> rows;  // in chunks of two
    int heldAt;             // the front starts once the back has claimed this chunk
    bool abandon;           // the back gives that chunk up
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

const StateCase StateCases[] = {
    // The back records the last chunk, ending in its failure; the front
    // meets it there and replays it.
    {"FailureMetFromTheBackFirst", {Good, Plain, Good, Plain, Good, Plain, Plain, Failing}, 3, false},
    // The back records every chunk, the front replays them all.
    {"EveryChunkFromTheBack", {Good, Plain, Plain, Good, Good, Plain, Plain, Good}, 0, false},
    // The front fails in its first chunk before the back's records.
    {"FailureBeforeTheRecordedChunks", {Good, Failing, Plain, Good, Good, Plain, Plain, Good}, 1, false},
    // The back gives its first chunk up; the front works it out itself.
    {"AbandonedChunk", {Good, Plain, Good, Plain, Good, Plain, Plain, Good}, 3, true},
    {"AbandonedChunkWithAFailure", {Good, Plain, Good, Plain, Good, Plain, Failing, Good}, 3, true},
};

class RowsAheadStates : public testing::TestWithParam<StateCase> {};

TEST_P(RowsAheadStates, EndsAsTheReference) {
    const StateCase& c = GetParam();
    const NumberFormatSettings comma{',', '.'};
    ScopedFormatSettings point('.', ',');
    std::promise<void> held;
    RowsAheadParameters sharing;
    sharing.chunkRows = 2;
    sharing.chunkClaimed = [&](int chunk) {
        if (chunk != c.heldAt) return;
        held.set_value();
        if (c.abandon) throw std::bad_alloc();
    };
    const Outcome outcome = Evaluated(c.rows, [&](GridStore& grid) {
        const int end = grid.RowCount();
        const AnsiString commission("     9,99");
        RowEvaluator evaluator(grid, commission, comma);
        RowsAhead ahead(grid, commission, comma, 1, end, sharing);
        ASSERT_EQ(held.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
        ahead.WriteAll(grid, evaluator);
    });
    EXPECT_EQ(outcome, Reference(c.rows));
}

INSTANTIATE_TEST_SUITE_P(Table, RowsAheadStates, testing::ValuesIn(StateCases),
                         [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

// EvaluateRows sharing small grids in chunks of a few rows, on any CPU: the
// two threads meet wherever they happen to, a failure anywhere or nowhere.
TEST(EvaluateRows, SharedOnAnyCpuMatchesTheReference) {
    std::mt19937 random(20241218);
    const std::vector<Row> kinds = {Good, Plain, Failing};
    for (int round = 0; round < 300; ++round) {
        std::vector<Row> rows(1 + random() % 40);
        for (Row& row : rows) row = kinds[random() % 16 == 0 ? 2 : random() % 2];
        RowsAheadParameters sharing;
        sharing.chunkRows = 1 + static_cast<int>(random() % 4);
        sharing.minChunks = 1;
        sharing.minCpus = 1;
        ScopedFormatSettings comma(',', '.');
        const Outcome outcome = Evaluated(rows, [&](GridStore& grid) { EvaluateRows(grid, "     9,99", sharing); });
        ASSERT_EQ(outcome, Reference(rows)) << "round " << round;
    }
}

// Undo takes a shared run back to the bytes it replaced, a failed run's
// writes included, and redo makes it again. This thread records what it
// writes while the other reads the rows ahead.
TEST(EvaluateRows, SharedRunUndoneAndRedoneToTheBytes) {
    // Single bytes of an old file, and results of another commission.
    const Row Old = {"Soci\xE9t\xE9", "10", "12 3/8", "1247,49", "13", "\xA4 12", "x", "-3,4"};
    std::mt19937 random(20250301);
    const std::vector<Row> kinds = {Good, Plain, Old, Failing};
    for (int round = 0; round < 200; ++round) {
        std::vector<Row> rows(1 + random() % 40);
        for (Row& row : rows) row = kinds[random() % 16 == 0 ? 3 : random() % 3];
        RowsAheadParameters sharing;
        sharing.chunkRows = 1 + static_cast<int>(random() % 4);
        sharing.minChunks = 1;
        sharing.minCpus = 1;
        ScopedFormatSettings comma(',', '.');
        GridStore grid(static_cast<int>(rows.size()) + 1);
        Fill(grid, rows);
        grid.ClearHistory();
        try {
            EvaluateRows(grid, "     9,99", sharing);
        } catch (const Exception&) {
            // What it wrote before is one step all the same.
        }
        const std::vector<Row> evaluated = RowsOf(grid, static_cast<int>(rows.size()));
        if (evaluated == rows) {
            EXPECT_FALSE(grid.NextUndo()) << "round " << round;
            continue;
        }
        ASSERT_TRUE(grid.Undo()) << "round " << round;
        ASSERT_EQ(RowsOf(grid, static_cast<int>(rows.size())), rows) << "round " << round;
        ASSERT_TRUE(grid.Redo()) << "round " << round;
        ASSERT_EQ(RowsOf(grid, static_cast<int>(rows.size())), evaluated) << "round " << round;
    }
}

}  // namespace
