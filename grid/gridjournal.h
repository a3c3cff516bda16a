#pragma once

#include "grid/stepdescription.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// GridStore's history: what each change replaced, in steps that can be
// undone and redone. The store records here before it changes anything: the
// old texts of the cells it writes, the old row count, a row put in or taken
// out (with the texts of one taken out) and a column moved. To undo a step
// the store replays its records newest first; what that replay replaces is
// recorded in turn, as the step that redoes it (and the other way round).
//
// Records are packed into a few blocks per step, growing to two megabytes, so an
// evaluation of a million rows costs no allocation per row; each record of
// written cells holds the old texts of the columns that changed. A row
// written again right after is recorded once: its first record already holds
// the texts that undo must bring back.
//
// The bytes held are bounded: the oldest steps are dropped first. A step
// that alone would exceed the bound is given up as soon as it does, and with
// it the whole history, since nothing older can be undone past it.
class GridJournal {
public:
    static constexpr int ColCount = 8;
    using RowTexts = std::array<std::string_view, ColCount>;
    static constexpr std::size_t DefaultLimit = std::size_t{256} << 20;

    struct Record {
        enum class Kind : std::uint8_t { Cells, RowCount, RowPutIn, RowTakenOut, ColumnMoved };
        Kind kind = Kind::Cells;
        int row = 0;        // Cells, RowPutIn, RowTakenOut
        int count = 0;      // RowCount, RowPutIn, RowTakenOut: the row count before
        int from = 0;       // ColumnMoved
        int to = 0;         // ColumnMoved
        unsigned mask = 0;  // Cells: the columns written; RowTakenOut: those that held a text
        RowTexts texts{};   // the old texts of the columns in mask, valid until the next record
    };

    struct Entry {
        StepDescription description;
        std::uint64_t id = 0;
    };

    GridJournal() = default;
    GridJournal(const GridJournal&) = delete;
    GridJournal& operator=(const GridJournal&) = delete;
    ~GridJournal();

    // Whether the changes made now are recorded: the journal is on and the
    // step being recorded has not been given up.
    bool Recording() const { return recording_; }

    // Each of these is called before the change it names. Outside any step
    // the change becomes a step of its own, described after it.
    //
    // A row written right after the same row's record needs no record of
    // the columns that record covers (checked inline: writes of one row
    // often come in a run).
    bool Covers(int row, unsigned mask) const { return row == lastRow_ && (mask & ~covered_) == 0; }
    void Cells(int row, const RowTexts& old, const RowTexts& texts, unsigned mask);
    void RowCount(int old);
    void RowPutIn(int row, int oldCount);
    void RowTakenOut(int row, int oldCount, const RowTexts& texts);
    void ColumnMoved(int from, int to);

    // The outermost Open defines the step; with `merge`, one described
    // like the newest step joins it unless a step was recorded, undone or
    // redone since, or EndMerging was called. Returns the step's id (0 while
    // off). Close is the guard's, whatever happened in between.
    std::uint64_t Open(const StepDescription& description, bool merge);
    void Close() noexcept;
    void EndMerging() {
        mergeable_ = false;
        if (depth_ > 0) endedInStep_ = true;
    }

    // Off drops the history and records nothing until on again.
    void SetOn(bool on);
    bool On() const { return on_; }
    void Clear();
    void SetLimit(std::size_t bytes);
    std::size_t Bytes() const { return held_; }

    std::optional<Entry> NextUndo() const;
    std::optional<Entry> NextRedo() const;
    // Steps were dropped (to the bound, or a failed replay) since the last
    // Clear: undo ends before the first change.
    bool Dropped() const { return dropped_; }

    // The newest step to undo or redo, its records newest first. While the
    // Replay lives, the changes made are recorded as the step that reverses
    // the replay. Finish files both; a Replay that ends unfinished (an
    // exception) has left the grid partly replayed, so the history goes.
    class Replay {
    public:
        enum class Direction { Undo, Redo };
        // Throws std::logic_error while a step is open.
        Replay(GridJournal& journal, Direction direction);
        ~Replay();
        Replay(const Replay&) = delete;
        Replay& operator=(const Replay&) = delete;

        // Nothing to replay: no step, or no history.
        bool Empty() const { return !found_; }
        Entry What() const;
        // The next record, or null after the oldest.
        const Record* Next();
        void Finish();

    private:
        GridJournal& journal_;
        Direction direction_;
        bool found_ = false;
        bool finished_ = false;
        // Where each record of the block at hand starts, and how many are
        // left to replay.
        std::vector<std::size_t> starts_;
        std::size_t left_ = 0;
        bool parsed_ = false;
        Record record_;
    };

    // While it lives, nothing is recorded: a part of a replay whose reverse
    // another record already holds.
    class Pause {
    public:
        explicit Pause(GridJournal& journal) : journal_(journal), was_(journal.recording_) {
            journal_.recording_ = false;
        }
        ~Pause() { journal_.recording_ = was_; }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        GridJournal& journal_;
        bool was_;
    };

private:
    // The largest blocks are mapped on their own (see Allocate).
    struct BlockDelete {
        std::size_t mapped;  // 0 when value-initialised, as by unique_ptr
        void operator()(char* data) const noexcept;
    };
    struct Block {
        std::unique_ptr<char[], BlockDelete> data;
        std::size_t used = 0;
        std::size_t capacity = 0;
    };

    struct Step {
        StepDescription description;
        std::uint64_t id = 0;
        std::vector<Block> blocks;
        std::size_t bytes = 0;  // what it holds, itself included
    };

    // Room for a record of `size` bytes in the open step, opening a step
    // described by `implicit` outside any; null when the step was given up.
    // Written() ends what Claim began. Inline: an evaluation claims room
    // for every row it writes, nearly always in the block at hand.
    char* Claim(std::size_t size, const StepDescription& implicit) {
        if (open_ && !open_->blocks.empty()) {
            Block& last = open_->blocks.back();
            if (last.capacity - last.used >= size) {
                char* out = last.data.get() + last.used;
                last.used += size;
                return out;
            }
        }
        return ClaimNew(size, implicit);
    }
    char* ClaimNew(std::size_t size, const StepDescription& implicit);
    void Written() {
        if (implicit_) Close();
    }
    char* NewBlock(Step& step, std::size_t size);
    static Block Allocate(std::size_t capacity);
    void GiveUp();
    bool DropOldest();
    void DropAll(std::deque<Step>& steps);
    void Release(Step& step);
    void OpenNew(const StepDescription& description);
    void EndReplay();

    std::deque<Step> undo_;  // oldest first; an open step stands last
    std::deque<Step> redo_;  // the next to redo last
    Step* open_ = nullptr;   // the step being recorded
    // A replay takes its step out of its list and records into another.
    Step source_;
    Step target_;
    bool replaying_ = false;
    // The source's largest blocks, replayed, for the target to fill again.
    std::vector<Block> spare_;

    bool on_ = true;
    bool recording_ = true;
    bool givenUp_ = false;
    bool implicit_ = false;
    bool mergeable_ = false;
    bool endedInStep_ = false;  // EndMerging came while the open step was open
    bool dropped_ = false;
    bool countRecorded_ = false;
    int depth_ = 0;
    // The row of the open step's newest record of cells, and the columns
    // its run of records covers.
    int lastRow_ = -1;
    unsigned covered_ = 0;
    // The same of the newest step, for a step that joins it.
    int mergeRow_ = -1;
    unsigned mergeCovered_ = 0;
    bool mergeCountRecorded_ = false;
    std::uint64_t nextId_ = 1;
    std::size_t held_ = 0;
    std::size_t limit_ = DefaultLimit;
};
