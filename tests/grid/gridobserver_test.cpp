#include "grid/gridobserver.h"
#include "grid/gridstore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Writes what it hears into a log that outlives it, as "X heard A".
class Named : public GridObserver {
public:
    Named(char name, std::vector<std::string>& log) : name_(name), log_(log) {}

    void CellsChanged(const ChangedCells& cells) override { Heard(std::string(1, 'A' + cells.FirstRow())); }
    void RowCountChanged(int, int) override { Heard("a count"); }
    void ColumnMoved(int, int) override { Heard("a move"); }
    void RowsShifted(int, int, int, int) override { Heard("a shift"); }
    void StoreEnded() override { Heard("its store end"); }

private:
    void Heard(const std::string& what) { log_.push_back(std::string(1, name_) + " heard " + what); }

    char name_;
    std::vector<std::string>& log_;
};

// Two stores, A and B (a write into store A goes to row 0, into B to row
// 1, so the log tells which store spoke), and two observers, X and Y, each
// ended on demand.
struct Step {
    enum Kind { Watch, EndObserver, EndStore, Write } kind;
    char observer = 0;
    char store = 0;
};

Step Watch(char observer, char store) { return {Step::Watch, observer, store}; }
Step EndObserver(char observer) { return {Step::EndObserver, observer}; }
Step EndStore(char store) { return {Step::EndStore, 0, store}; }
Step Write(char store) { return {Step::Write, 0, store}; }

struct LinkCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> heard;
};

const LinkCase LinkCases[] = {
    {"ObserverEndsFirst", {Watch('X', 'A'), Write('A'), EndObserver('X'), Write('A')}, {"X heard A"}},
    {"StoreEndsFirst", {Watch('X', 'A'), EndStore('A'), EndObserver('X')}, {"X heard its store end"}},
    {"ObserverMovesToAnotherStore",
     {Watch('X', 'A'), Watch('X', 'B'), Write('A'), Write('B'), EndStore('A'), EndStore('B')},
     {"X heard B", "X heard its store end"}},
    {"StoreTakesAnotherObserver",
     {Watch('X', 'A'), Watch('Y', 'A'), EndObserver('X'), Write('A'), EndStore('A')},
     {"Y heard A", "Y heard its store end"}},
    {"ObserverLeavesAndStoreEnds", {Watch('X', 'A'), EndObserver('X'), EndStore('A')}, {}},
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class ObserverLink : public testing::TestWithParam<LinkCase> {};

// On the heap, so that a sanitizer build sees any touch of an ended one.
TEST_P(ObserverLink, WhicheverEndsFirst) {
    std::vector<std::string> log;
    std::unique_ptr<GridStore> stores[2] = {std::make_unique<GridStore>(), std::make_unique<GridStore>()};
    std::unique_ptr<Named> observers[2] = {std::make_unique<Named>('X', log), std::make_unique<Named>('Y', log)};
    for (const Step& step : GetParam().steps) {
        std::unique_ptr<GridStore>& store = stores[step.store == 'B' ? 1 : 0];
        std::unique_ptr<Named>& observer = observers[step.observer == 'Y' ? 1 : 0];
        switch (step.kind) {
            case Step::Watch:
                store->SetObserver(observer.get());
                break;
            case Step::EndObserver:
                observer.reset();
                break;
            case Step::EndStore:
                store.reset();
                break;
            case Step::Write:
                store->SetCell(0, step.store == 'B' ? 1 : 0, "text");
                break;
        }
    }
    // What is left ends here, observers first as a window's members would.
    for (auto& observer : observers) observer.reset();
    EXPECT_EQ(log, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(Table, ObserverLink, testing::ValuesIn(LinkCases),
                         [](const testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

}  // namespace
