/*
 * Each operation of HistoryDriver goes to the store and to its own Grid side by side, and the grid
 * as it stood before goes onto a list of undos if the operation changed anything. Within an open
 * step only the first grid is kept, and Close makes one entry of it. Undo and redo move entries
 * between the two lists. The store tells the Mirror of changes by itself. Call Mismatch after each
 * operation: it reports the first failure noted on the way, and with a small bound it is also
 * where the model lets go of dropped steps. RandomOperation makes operations from any source of
 * numbers.
 */
#pragma once

// A GridStore and its history against a plain model: the grid as strings and
// a row count, the history as the grid before (or after) each step. The model
// test and the fuzz target drive it with changes, steps, undos and redos of
// their choosing; Mismatch() names the first difference between the two, and
// between the store and what a view told only through the observer holds.
//
// With a small bound the store drops steps the model can't foresee: then the
// model follows the store wherever the store shows fewer steps, and checks
// that the store says so (HistoryDropped) and never holds more than the bound.

#include "grid/changedcells.h"
#include "grid/gridjournal.h"
#include "grid/gridobserver.h"
#include "grid/gridstore.h"
#include "grid/stepdescription.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace historymodel {

using Texts = std::array<std::string, GridStore::ColCount>;

// The row count and the stored rows are apart from each other: lowering the count hides texts but
// keeps them in rows, so raising it again must bring them back.
struct Grid {
    std::vector<Texts> rows;  // and empty rows beyond
    int rowCount = 1;

    // A row beyond the vector reads as the static empty string, so the reference returned stays
    // good after the call. A read never makes the model grow.
    const std::string& Cell(int col, int row) const {
        static const std::string empty;
        return static_cast<std::size_t>(row) < rows.size() ? rows[static_cast<std::size_t>(row)][col] : empty;
    }
    // Makes the rows up to this one if they are missing. That may move the strings, so a reference
    // taken from Cell or At before must not be used after.
    std::string& At(int col, int row) {
        if (static_cast<std::size_t>(row) >= rows.size()) rows.resize(static_cast<std::size_t>(row) + 1);
        return rows[static_cast<std::size_t>(row)][col];
    }
};

inline std::string Describe(const StepDescription& d) {
    return "{kind " + std::to_string(static_cast<int>(d.kind)) + ", col " + std::to_string(d.col) + ", row " +
           std::to_string(d.row) + "}";
}

// Copies the views into strings, so that the texts stay as they were read when the store changes
// afterwards.
inline Texts RowOf(const GridStore& store, int row) {
    Texts texts;
    const GridStore::RowTexts views = store.RowCells(row);
    for (int col = 0; col < GridStore::ColCount; ++col) texts[col] = views[col];
    return texts;
}

// The texts of the shown rows as a view keeps them: read when rows come into
// view, and afterwards changed only as the observer tells.
class Mirror : public GridObserver {
public:
    explicit Mirror(const GridStore& store) : store_(store) { Show(store.RowCount()); }

    // Reads again only the cells named, so a change the store forgot to tell stays visible as an
    // old text. Rows below those shown are passed over: Show reads them when they come into view.
    void CellsChanged(const ChangedCells& cells) override {
        for (int row = cells.FirstRow(); row <= cells.LastRow() && static_cast<std::size_t>(row) < rows.size(); ++row)
            for (int col = 0; col < GridStore::ColCount; ++col)
                if (cells.Contains(col, row)) rows[static_cast<std::size_t>(row)][col] = store_.Cell(col, row);
    }
    // The old count is compared first, since Show then changes the number of rows it is compared
    // with.
    void RowCountChanged(int oldCount, int newCount) override {
        Expect(oldCount, "a count change");
        Show(newCount);
    }
    // Turns the stretch between the two columns by one place. From 1 to 3, the texts a b c d
    // become a c d b; from 3 to 1 they become a d b c. With from equal to to, the second rotation
    // changes nothing.
    void ColumnMoved(int from, int to) override {
        for (Texts& texts : rows) {
            if (from < to) {
                std::rotate(texts.begin() + from, texts.begin() + from + 1, texts.begin() + to + 1);
            } else {
                std::rotate(texts.begin() + to, texts.begin() + from, texts.begin() + from + 1);
            }
        }
    }
    // One row goes in or out, whatever the size of by: only its sign counts. A new row is taken as
    // empty without asking the store. A shift below the shown rows moves nothing here, and Show
    // then cuts or fills up to the new count.
    void RowsShifted(int row, int by, int oldCount, int newCount) override {
        Expect(oldCount, "a row shift");
        if (static_cast<std::size_t>(row) < rows.size()) {
            if (by > 0) {
                rows.insert(rows.begin() + row, Texts{});
            } else {
                rows.erase(rows.begin() + row);
            }
        }
        Show(newCount);
    }

    std::vector<Texts> rows;
    // The first call whose old count didn't match the rows held, or empty.
    std::string failure;

private:
    // From 3 rows to 5 this reads rows 3 and 4 and leaves 0 to 2 as they are, so that an untold
    // change in those can still be found.
    void Show(int count) {
        rows.resize(std::min(rows.size(), static_cast<std::size_t>(count)));
        while (rows.size() < static_cast<std::size_t>(count))
            rows.push_back(RowOf(store_, static_cast<int>(rows.size())));
    }
    void Expect(int oldCount, const char* what) {
        if (failure.empty() && static_cast<std::size_t>(oldCount) != rows.size())
            failure = std::string(what) + " from " + std::to_string(oldCount) + " rows, but the view showed " +
                      std::to_string(rows.size());
    }

    const GridStore& store_;
};

// Keeps a GridStore and its model in step. Changes must go through the methods here: one made
// straight on Store() never reaches the model and shows up as a mismatch.
class HistoryDriver {
public:
    // `bounded`: the limit is small enough for the store to drop steps.
    HistoryDriver(int rowCount, std::size_t limit, bool bounded)
        : store_(std::make_unique<GridStore>(rowCount)), limit_(limit), bounded_(bounded), mirror_(*store_) {
        store_->SetHistoryLimit(limit);
        store_->SetObserver(&mirror_);
        // Read back from the store rather than taken from the argument, so the model begins with
        // whatever count the store settled on.
        grid_.rowCount = store_->RowCount();
    }
    // The mirror is destroyed before the store, being declared after it, so the store must first
    // let go of its pointer.
    ~HistoryDriver() { store_->SetObserver(nullptr); }
    HistoryDriver(const HistoryDriver&) = delete;
    HistoryDriver& operator=(const HistoryDriver&) = delete;

    // The cell of the random change before.
    int recentRow = 1;
    int recentCol = 0;

    GridStore& Store() { return *store_; }
    const Grid& Model() const { return grid_; }
    bool InStep() const { return !steps_.empty(); }

    // Whether the text differs is settled before either side is written. Writing the text a cell
    // already holds must leave no step, and then the model isn't touched either.
    void Write(int col, int row, const std::string& text) {
        const Grid before = grid_;
        const bool changed = grid_.Cell(col, row) != text;
        store_->SetCell(col, row, text);
        if (changed) grid_.At(col, row) = text;
        Changed(changed, {StepKind::Edit, col, row}, before);
    }

    // A write of another cell's text, handed in as a view into the store.
    void Copy(int fromCol, int fromRow, int col, int row) {
        // A string of its own, because Write may grow the model's rows, which would leave a
        // reference into them dangling.
        Write(col, row, std::string(grid_.Cell(fromCol, fromRow)));
    }
    void CopyView(int fromCol, int fromRow, int col, int row) {
        const Grid before = grid_;
        // The text is copied from the model before any write. The store instead gets a view into
        // its own memory, which it may be changing while it reads.
        const std::string text = grid_.Cell(fromCol, fromRow);
        const bool changed = grid_.Cell(col, row) != text;
        store_->SetCell(col, row, store_->Cell(fromCol, fromRow));
        if (changed) grid_.At(col, row) = text;
        Changed(changed, {StepKind::Edit, col, row}, before);
    }

    // Bit c of the mask chooses column c. The views are filled for all columns, so a store that
    // ignores the mask writes texts the model doesn't have.
    void WriteRow(int row, const Texts& texts, unsigned mask) {
        const Grid before = grid_;
        GridStore::RowTexts views{};
        unsigned changed = 0;
        for (int col = 0; col < GridStore::ColCount; ++col) {
            views[col] = texts[col];
            if ((mask & (1u << col)) && grid_.Cell(col, row) != texts[col]) changed |= 1u << col;
        }
        store_->SetCells(row, views, mask);
        for (int col = 0; col < GridStore::ColCount; ++col)
            if (changed & (1u << col)) grid_.At(col, row) = texts[col];
        // The step is named after the lowest column that really changed: if the mask chooses
        // columns 1 and 3 and only 3 differs, changed is 8 and the column 3. Counting the zeros of
        // 0 would give the width of the number, hence the 0 for no change.
        Changed(changed != 0, {StepKind::Edit, changed ? std::countr_zero(changed) : 0, row}, before);
    }

    // The store gets the count as given, and the model expects anything below 1 to become 1. From
    // a count of 1, a count of -1 is therefore no change and no step.
    void Count(int count) {
        const Grid before = grid_;
        store_->SetRowCount(count);
        count = std::max(count, 1);
        const bool changed = count != grid_.rowCount;
        grid_.rowCount = count;
        Changed(changed, {StepKind::Other}, before);
    }

    // Inserting right after the last row still adds to the count: with 5 rows, row 5 makes 6 of
    // them, while row 6 only moves hidden texts down. Either way a step is expected, even where
    // nothing but empty rows move.
    void Insert(int row) {
        const Grid before = grid_;
        store_->InsertRow(row);
        if (static_cast<std::size_t>(row) < grid_.rows.size()) grid_.rows.insert(grid_.rows.begin() + row, Texts{});
        if (row <= grid_.rowCount) ++grid_.rowCount;
        Changed(true, {StepKind::InsertRow, -1, row}, before);
    }

    // Only a row within the count lowers it. For rows from 1 on it can't fall below 1: with a
    // count of 1, row 1 lies beyond it. A step is expected even if the row was empty or hidden.
    void Delete(int row) {
        const Grid before = grid_;
        store_->DeleteRow(row);
        if (static_cast<std::size_t>(row) < grid_.rows.size()) grid_.rows.erase(grid_.rows.begin() + row);
        if (row < grid_.rowCount) --grid_.rowCount;
        Changed(true, {StepKind::DeleteRow, -1, row}, before);
    }

    // Hidden rows turn with the shown ones. A move to the column's own place is no step, and a
    // real one is described by the column it went to.
    void Move(int from, int to) {
        const Grid before = grid_;
        store_->MoveColumn(from, to);
        for (Texts& texts : grid_.rows) {
            if (from < to) {
                std::rotate(texts.begin() + from, texts.begin() + from + 1, texts.begin() + to + 1);
            } else if (from > to) {
                std::rotate(texts.begin() + to, texts.begin() + from, texts.begin() + from + 1);
            }
        }
        Changed(from != to, {StepKind::ColumnMove, to, -1}, before);
    }

    // A Step guard, within the open ones or the outermost (then, with
    // `batch`, inside a Batch of its own as an evaluation is).
    void Open(const StepDescription& description, bool merge, bool batch) {
        // Only the outermost step decides what the model keeps. One opened within it adds a guard
        // to the store but no entry, and its merge flag has no effect on the model.
        if (steps_.empty()) {
            // The batch must open before the step, as Close ends it after the step.
            if (batch) batch_.emplace(*store_);
            stepBefore_ = grid_;
            stepDescription_ = description;
            stepRecorded_ = false;
            endedInStep_ = false;
            // Joining needs recording on, the wish to merge, a newest step still open to it and
            // the same description. Two steps of typing in one cell thus make one undo, unless
            // EndMerging, an undo or another step came between them.
            merged_ = recording_ && merge && mergeable_ && !undo_.empty() && undo_.back().description == description;
        }
        steps_.push_back(std::make_unique<GridStore::Step>(
            *store_, description, merge ? GridStore::Merge::WithNewest : GridStore::Merge::No));
    }

    void Close() {
        if (steps_.empty()) return;
        // Asked while the outermost guard still lives, since the pop may destroy it.
        const std::uint64_t id = steps_.front()->Id();
        steps_.pop_back();
        if (!steps_.empty()) return;
        batch_.reset();
        if (!stepRecorded_) return;
        // The entry joined already holds the grid before its first change, so nothing is added.
        // The store must have kept that entry's id.
        if (merged_) {
            if (failure_.empty() && id != undo_.back().id) failure_ = "a joined step took a new id";
        } else {
            Keep(stepBefore_, stepDescription_, id);
        }
        // Comes after Keep, which sets the flag to true: a step during which merging was ended
        // must not take in the next one.
        mergeable_ = !endedInStep_;
    }

    // Within a step, clearing mergeable_ isn't enough, because Close sets it again. endedInStep_
    // carries the wish over to that point.
    void EndMerging() {
        store_->EndMerging();
        mergeable_ = false;
        endedInStep_ = !steps_.empty();
    }

    // The store has undone its step by the time Replay runs, since arguments are evaluated before
    // the call. Replay then brings the model after it.
    void Undo() { Replay(undo_, redo_, store_->Undo(), "undo"); }
    void Redo() { Replay(redo_, undo_, store_->Redo(), "redo"); }

    // The texts stay, and only the way back to earlier ones goes. The store must then count no
    // bytes at all for its history.
    void Clear() {
        store_->ClearHistory();
        if (failure_.empty() && store_->HistoryBytes() != 0)
            failure_ = "an empty history holds " + std::to_string(store_->HistoryBytes()) + " bytes";
        undo_.clear();
        redo_.clear();
        mergeable_ = false;
    }

    // Switching either way empties both lists, so a history turned on again begins with the next
    // change.
    void SetRecording(bool on) {
        store_->SetRecording(on);
        if (failure_.empty() && !on && store_->HistoryBytes() != 0)
            failure_ = "a history turned off holds " + std::to_string(store_->HistoryBytes()) + " bytes";
        recording_ = on;
        undo_.clear();
        redo_.clear();
        mergeable_ = false;
    }

    // Every step undone, then every step redone, each checked: the first
    // difference, or "".
    std::string UndoAndRedoAll() {
        // The store says how long to go on. If it stops too early, the Mismatch after the last
        // undo finds the entry left in the model. With a step open both loops end at once and the
        // result is "".
        while (steps_.empty() && store_->NextUndo()) {
            Undo();
            if (std::string mismatch = Mismatch(); !mismatch.empty()) return "undoing all: " + mismatch;
        }
        while (steps_.empty() && store_->NextRedo()) {
            Redo();
            if (std::string mismatch = Mismatch(); !mismatch.empty()) return "redoing all: " + mismatch;
        }
        return {};
    }

    // The first difference, or "".
    std::string Mismatch() {
        if (!failure_.empty()) return failure_;
        if (!mirror_.failure.empty()) return "the observer heard " + mirror_.failure;
        if (store_->RowCount() != grid_.rowCount)
            return "RowCount " + std::to_string(store_->RowCount()) + ", expected " + std::to_string(grid_.rowCount);
        // Two rows past the longer of the two are compared as well, so that a text left over
        // beyond either end is seen.
        const int rows =
            static_cast<int>(std::max(grid_.rows.size(), static_cast<std::size_t>(store_->StoredRows()))) + 2;
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < GridStore::ColCount; ++col)
                if (store_->Cell(col, row) != grid_.Cell(col, row))
                    return Where(col, row) + " holds \"" + std::string(store_->Cell(col, row).substr(0, 40)) +
                           "\" of length " + std::to_string(store_->Cell(col, row).size()) + ", expected length " +
                           std::to_string(grid_.Cell(col, row).size());
        // Texts and count must agree even within a step, but the view may still be waiting for its
        // batch and the history for its end, so those are compared only outside.
        if (!steps_.empty()) return {};
        if (mirror_.rows.size() != static_cast<std::size_t>(grid_.rowCount))
            return "the view shows " + std::to_string(mirror_.rows.size()) + " rows";
        for (int row = 0; row < grid_.rowCount; ++row)
            for (int col = 0; col < GridStore::ColCount; ++col)
                if (mirror_.rows[static_cast<std::size_t>(row)][col] != grid_.Cell(col, row))
                    return "the view was not told of " + Where(col, row);
        // The limit holds for a large bound too, though only a small one is expected to make the
        // store drop steps.
        if (store_->HistoryBytes() > limit_)
            return "the history holds " + std::to_string(store_->HistoryBytes()) + " bytes";
        // Must come before the two comparisons below, which would otherwise report each dropped
        // step as missing.
        if (bounded_) Follow();
        if (!bounded_ && store_->HistoryDropped()) return "history dropped below the bound";
        if (std::string top = Top(store_->NextUndo(), undo_, "undo"); !top.empty()) return top;
        return Top(store_->NextRedo(), redo_, "redo");
    }

private:
    // Whole grids are kept rather than differences, so that replaying is a plain exchange and
    // can't share a mistake with the store.
    struct Entry {
        Grid grid;  // undo: the grid before the step; redo: after it
        StepDescription description;
        std::uint64_t id;
    };

    static std::string Where(int col, int row) {
        return "cell (" + std::to_string(col) + ", " + std::to_string(row) + ")";
    }

    // Takes note of a change already made on both sides. Outside a step it becomes an entry at
    // once; within one, before isn't used, as stepBefore_ serves the whole step.
    void Changed(bool changed, const StepDescription& own, const Grid& before) {
        if (!recording_ || !changed) return;
        if (!steps_.empty()) {
            // The first change ends the redos, not the close of the step. A joining step finds
            // none to clear: mergeable_ is set after Keep has emptied the list, and a replay takes
            // it back.
            if (!stepRecorded_ && !merged_) redo_.clear();
            stepRecorded_ = true;
            return;
        }
        const std::optional<GridStore::HistoryStep> newest = store_->NextUndo();
        // With a small bound the store may show no step even right after a change. The id is then
        // 0, which Keep leaves out of its comparison.
        Keep(before, own, newest ? newest->id : 0);
    }

    void Keep(const Grid& before, const StepDescription& description, std::uint64_t id) {
        redo_.clear();
        for (const Entry& entry : undo_)
            if (failure_.empty() && entry.id == id && id != 0) failure_ = "a new step took the id of an older one";
        undo_.push_back({before, description, id});
        mergeable_ = true;
    }

    // Moves the model one step along from's newest entry. After an edit from A to B, undo_ holds
    // A; undoing puts B on redo_ and shows A, and redoing puts A back on undo_ and shows B.
    void Replay(std::vector<Entry>& from, std::vector<Entry>& to, const std::optional<GridStore::Replayed>& replayed,
                const char* what) {
        // Even an undo that finds nothing ends merging.
        mergeable_ = false;
        if (!replayed) {
            if (bounded_ && !from.empty()) {
                // The store had dropped the rest.
                if (&from == &undo_ && failure_.empty() && !store_->HistoryDropped())
                    failure_ = std::string(what) + " ran out of steps without saying so";
                from.clear();
            }
            if (failure_.empty() && !from.empty()) failure_ = std::string(what) + " found nothing";
            return;
        }
        if (from.empty()) {
            if (failure_.empty()) failure_ = std::string(what) + " replayed a step the model hasn't";
            return;
        }
        Entry entry = std::move(from.back());
        from.pop_back();
        if (failure_.empty() && (replayed->step.id != entry.id || replayed->step.description != entry.description))
            failure_ = std::string(what) + " replayed " + Describe(replayed->step.description) + " id " +
                       std::to_string(replayed->step.id) + ", expected " + Describe(entry.description) + " id " +
                       std::to_string(entry.id);
        // The present grid must go to the other list before the next line overwrites it.
        to.push_back({grid_, entry.description, entry.id});
        grid_ = std::move(entry.grid);
    }

    // Where the store shows fewer steps than the model, it dropped them.
    void Follow() {
        if (!store_->NextUndo() && !undo_.empty()) {
            if (failure_.empty() && !store_->HistoryDropped()) failure_ = "steps went without HistoryDropped";
            undo_.clear();
        }
        if (!store_->NextRedo()) redo_.clear();
    }

    // Compares only the next step of one side, by id and description; those behind it get their
    // turn as undo or redo reaches them.
    static std::string Top(const std::optional<GridStore::HistoryStep>& step, const std::vector<Entry>& model,
                           const char* what) {
        if (!step && model.empty()) return {};
        if (!step) return std::string("nothing to ") + what + ", expected " + Describe(model.back().description);
        if (model.empty())
            return std::string("a step to ") + what + ", " + Describe(step->description) + ", unexpected";
        if (step->id != model.back().id || step->description != model.back().description)
            return std::string("next ") + what + " " + Describe(step->description) + " id " + std::to_string(step->id) +
                   ", expected " + Describe(model.back().description) + " id " + std::to_string(model.back().id);
        return {};
    }

    // Declared before mirror_, whose constructor already reads the rows of the store.
    std::unique_ptr<GridStore> store_;
    std::size_t limit_;
    bool bounded_;
    Mirror mirror_;
    Grid grid_;
    // The next step to undo is at the back, and likewise the next to redo in redo_.
    std::vector<Entry> undo_;
    std::vector<Entry> redo_;
    bool recording_ = true;
    // Whether the newest entry of undo_ may still take in a step described like it.
    bool mergeable_ = false;

    // The outermost guard is at the front, and guards are closed from the back.
    std::vector<std::unique_ptr<GridStore::Step>> steps_;
    std::optional<GridStore::Batch> batch_;
    Grid stepBefore_;
    StepDescription stepDescription_;
    // Whether the open step has changed anything while recording; one that hasn't leaves no entry.
    bool stepRecorded_ = false;
    bool merged_ = false;
    bool endedInStep_ = false;
    // The first failure is kept and later ones are ignored, as they may only follow from it.
    std::string failure_;
};

// Rows the random changes touch; row counts go a little beyond.
constexpr int Rows = 24;

// `pick(lo, hi)` gives a number from lo to hi, both included.
template <typename Pick>
std::string PickText(Pick& pick) {
    // A few texts that come back often, so that writes of the text a cell
    // holds change nothing; single bytes of an old file among them.
    static const char* const Common[] = {"", "a", "12,5", "Soci\xE9t\xE9", "IBM"};
    std::size_t length = 0;
    // One text in four is a common one, one in four is long, and half have at most 12 bytes.
    switch (pick(0, 3)) {
        case 0:
            return Common[pick(0, 4)];
        case 1:
            length = static_cast<std::size_t>(pick(250, 260));  // around the one-byte length of a record
            break;
        default:
            length = static_cast<std::size_t>(pick(0, 12));
            break;
    }
    // One byte repeated, with the last one chosen anew, so that a long text costs only two more
    // picks and can still differ from another at its very end. Zero bytes may occur.
    std::string text(length, static_cast<char>(pick(0, 255)));
    if (length > 0) text.back() = static_cast<char>(pick(0, 255));
    return text;
}

template <typename Pick>
StepDescription PickDescription(Pick& pick) {
    // Few, so that a step often finds the newest described alike.
    switch (pick(0, 3)) {
        case 0:
            return {StepKind::Evaluation};
        case 1:
            return {StepKind::Reload};
        default:
            // Two columns and two rows make four descriptions, six with those above.
            return {StepKind::Typing, pick(0, 1), pick(1, 2)};
    }
}

// One change, step, undo or redo, chosen by `pick`.
template <typename Pick>
void RandomOperation(HistoryDriver& driver, Pick& pick) {
    // Often the cell or row of the change before, as typing and an
    // evaluation write.
    const int row = pick(0, 1) ? driver.recentRow : pick(0, Rows - 1);
    const int col = pick(0, 1) ? driver.recentCol : pick(0, GridStore::ColCount - 1);
    // Remembered whatever the operation turns out to be, even an undo that writes no cell here.
    driver.recentRow = row;
    driver.recentCol = col;
    // With a step open, seven of the twenty cases close one and two open another, so steps nest
    // but don't pile up.
    switch (pick(0, 19)) {
        case 0:
        case 1:
        case 2:
            driver.Write(col, row, PickText(pick));
            break;
        case 3:
            driver.CopyView(pick(0, GridStore::ColCount - 1), pick(0, 1) ? row : pick(0, Rows - 1), col, row);
            break;
        case 4: {
            // Some columns written with the texts they hold.
            Texts texts;
            // About one column in three keeps its text, so a chosen column may turn out unchanged.
            for (int c = 0; c < GridStore::ColCount; ++c)
                texts[c] = pick(0, 2) == 0 ? driver.Model().Cell(c, row) : PickText(pick);
            driver.WriteRow(row, texts, static_cast<unsigned>(pick(0, 255)));
            break;
        }
        case 5:
            // The counts -1 and 0 are there to try the lower end, where 1 is expected.
            driver.Count(pick(-1, Rows));
            break;
        case 6:
            // At the row, or just above it.
            driver.Insert(std::max(row - pick(0, 1), 1));
            break;
        case 7:
            driver.Delete(std::max(row - pick(0, 1), 1));
            break;
        case 8:
            driver.Move(col, pick(0, GridStore::ColCount - 1));
            break;
        case 9:
        case 10:
            driver.Open(PickDescription(pick), pick(0, 2) > 0, pick(0, 1) == 1);
            break;
        case 11:
        case 12:
            driver.Close();
            break;
        case 13:
        case 14:
        case 15:
            // Undo and redo are called only with no step open; the model has no rule for a replay
            // in the middle of one.
            if (driver.InStep()) {
                driver.Close();
            } else {
                driver.Undo();
            }
            break;
        case 16:
        case 17:
            if (driver.InStep()) {
                driver.Close();
            } else {
                driver.Redo();
            }
            break;
        case 18:
            driver.EndMerging();
            break;
        case 19:
            // Now and then the history begins again, or goes off for a while.
            if (driver.InStep() || pick(0, 7) != 0) break;
            if (pick(0, 1)) {
                driver.Clear();
            } else {
                driver.SetRecording(!driver.Store().Recording());
            }
            break;
    }
}

}  // namespace historymodel
