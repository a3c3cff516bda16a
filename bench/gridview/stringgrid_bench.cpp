// The grid with a million positions: every user-facing step has to fit in a
// frame (16 ms), and a load's change of RowCount in a few frames.
//
//   build-*/bench/app/stringgrid_bench
#include "gridview/stringgrid.h"

#include "grid/gridstore.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int Rows = 1'000'000;

// The designed window: the grid fills 611 x 257 pixels, its columns laid out
// by the width rule (138 pixels for the first, 66 for the others).
struct Window {
    Window() : store(Rows) {
        const char* const headers[] = {" Stock", " Shares",  " Buy ",     " B.total",
                                       " Sell",  " S.total", " Profit $", " Profit %"};
        for (int c = 0; c < GridStore::ColCount; ++c) store.SetCell(c, 0, headers[c]);
        GridStore::RowTexts texts{};
        std::string name;
        for (int r = 1; r < Rows; ++r) {
            name = "STOCK" + std::to_string(r);
            texts = {name, "100", "12 3/8", "1247,49", "13", "1290,01", "42,52", "3,408524"};
            store.SetCells(r, texts, 0xFF);
        }
        widget.resize(611, 300);
        grid = new StringGrid(store, &widget);
        grid->setGeometry(0, 0, 611, 257);
        grid->SetDefaultColWidth(2);
        grid->SetColWidth(0, 138);
        for (int c = 1; c < GridStore::ColCount; ++c) grid->SetColWidth(c, 66);
        other = new QPushButton("other", &widget);
        other->setGeometry(200, 265, 80, 28);
        widget.show();
        if (!QTest::qWaitForWindowExposed(&widget)) qFatal("window not exposed");
        widget.activateWindow();
        if (!QTest::qWaitForWindowActive(&widget)) qFatal("window not active");
        grid->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }

    // Puts the current cell on `row`: to the last row, then up with RowCount
    // the way a load moves it.
    void MoveToRow(int row) {
        grid->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        store.SetRowCount(row + 1);
        store.SetRowCount(Rows);
        QCoreApplication::processEvents();
    }

    GridStore store;
    QWidget widget;
    StringGrid* grid;
    QPushButton* other;
};

Window* window = nullptr;

// Down through the editor, with the repaint of the scrolled view it causes.
void BM_KeyDown(benchmark::State& state) {
    window->MoveToRow(Rows / 2);
    for (auto _ : state) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCoreApplication::processEvents();
    }
    if (window->grid->Row() <= Rows / 2) state.SkipWithError("the current cell did not move");
}
BENCHMARK(BM_KeyDown)->Unit(benchmark::kMicrosecond);

void BM_Repaint(benchmark::State& state) {
    window->MoveToRow(Rows - 1);
    for (auto _ : state) window->grid->repaint();
    if (window->grid->TopRow() < Rows - 10) state.SkipWithError("not at the end");
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMicrosecond);

void BM_Grab(benchmark::State& state) {
    window->MoveToRow(Rows - 1);
    for (auto _ : state) benchmark::DoNotOptimize(window->grid->grab());
}
BENCHMARK(BM_Grab)->Unit(benchmark::kMicrosecond);

// The evaluation writing the current cell: the editor opens there again.
void BM_ReopenEditorOnWrite(benchmark::State& state) {
    window->MoveToRow(Rows / 2);
    const StringGrid& grid = *window->grid;
    bool odd = false;
    for (auto _ : state) {
        window->store.SetCell(grid.Col(), grid.Row(), odd ? "133,74" : "120,01");
        odd = !odd;
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ReopenEditorOnWrite)->Unit(benchmark::kMicrosecond);

// The focus leaving the grid and coming back: the editor closes and opens.
void BM_ReopenEditorOnFocus(benchmark::State& state) {
    window->MoveToRow(Rows / 2);
    for (auto _ : state) {
        window->other->setFocus(Qt::TabFocusReason);
        window->grid->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    if (!window->grid->IsEditorOpen()) state.SkipWithError("the editor is closed");
}
BENCHMARK(BM_ReopenEditorOnFocus)->Unit(benchmark::kMicrosecond);

// A load setting RowCount, there and back, with the repaints.
void BM_RowCountTenToMillionAndBack(benchmark::State& state) {
    for (auto _ : state) {
        window->store.SetRowCount(10);
        QCoreApplication::processEvents();
        window->store.SetRowCount(Rows);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RowCountTenToMillionAndBack)->Unit(benchmark::kMicrosecond);

// Ctrl+Minus on the first position row: all the rows below move up, and the
// view and the editor follow.
void BM_DeleteRowByKey(benchmark::State& state) {
    window->grid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
    for (auto _ : state) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus, Qt::ControlModifier);
        QCoreApplication::processEvents();
        state.PauseTiming();
        // Back to a million rows for the next one.
        window->store.InsertRow(1);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (window->store.RowCount() != Rows) state.SkipWithError("the row count changed");
}
BENCHMARK(BM_DeleteRowByKey)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    auto grid = std::make_unique<Window>();
    window = grid.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
