#include "calc/rowsahead.h"

#include "calc/evaluaterows.h"
#include "calc/numberformatsettings.h"
#include "grid/gridstore.h"
#include "tests/calc/calctesting.h"
#include "tests/childprocess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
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

// From here on the process is killed the moment it starts a thread: clone3
// is refused as the kernels without it refuse it, so that the C library
// falls back to clone, whose CLONE_THREAD flag the filter can see.
bool KillOnNewThread() {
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
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// A grid large enough to be shared with a second thread: the worked example
// in every row.
constexpr int SharedRows = RowsAhead::MinChunks * RowsAhead::ChunkRows + 100;

// Evaluates the large grid in a child pinned to `cpus` that dies if a thread
// starts: "evaluated" when every row holds its results, "child did not
// finish" when the child was killed.
std::string EvaluateWithoutThreads(const std::vector<int>& cpus) {
    return InChildProcess([&] {
        ScopedFormatSettings settings(',', '.');
        GridStore grid(SharedRows + 1);
        for (int row = 1; row <= SharedRows; ++row) {
            grid.SetCell(1, row, "10");
            grid.SetCell(2, row, "12 3/8");
            grid.SetCell(4, row, "13");
        }
        if (!PinTo(cpus)) return std::string("sched_setaffinity failed");
        if (!KillOnNewThread()) return std::string("seccomp failed");
        EvaluateRows(grid, "     9,99");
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
