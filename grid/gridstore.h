#pragma once

#include "grid/changedcells.h"
#include "grid/gridjournal.h"
#include "grid/stepdescription.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

class GridObserver;

// The texts of the position grid: ColCount columns and RowCount rows, row 0
// holding the headers. Every (column, row) keeps its text whatever RowCount
// says: rows at or beyond RowCount are hidden, not lost, and a lower count
// followed by a higher one shows the old texts again.
//
// A million positions must fit in little more than their file size, so a row
// is one heap block holding its eight texts, each behind a varint length,
// instead of eight separately allocated strings. A loader may hand the store
// the file's bytes instead (AdoptBytes): a record whose texts are shorter than
// 128 bytes is, with each separator turned into the next text's length, such
// a block already, and becomes its row where it lies (SetRowInPlace).
//
// Threads. The store has no lock: one thread owns it and makes every change.
// While a SharedReading is registered, one more thread may call Cell and
// RowCells, and nothing else, on stored rows (below StoredRows()) that the
// owner leaves alone meanwhile. The owner may meanwhile write cells of other
// stored rows (SetCell, SetRowCells, SetCells): a write changes or replaces
// only its own row's block, never the table of rows, whose one vector is
// reallocated only when it grows or a row is put in or taken out. So the
// owner must not write a row at or beyond StoredRows() (that grows the
// table), put a row in or take one out (that moves the rows), nor move a
// column (that rewrites every row); debug builds assert it. The row count,
// batches, the history and the observer are the owner's alone; the reader
// reads none of them. The reader sees what the owner wrote before it started only through
// the start of its thread, and the owner sees nothing of the reader's but
// what it hands over itself.
class GridStore {
public:
    static constexpr int ColCount = 8;
    using RowTexts = std::array<std::string_view, ColCount>;

    explicit GridStore(int rowCount = 10);
    ~GridStore();
    GridStore(const GridStore&) = delete;
    GridStore& operator=(const GridStore&) = delete;

    int RowCount() const { return rowCount_; }
    // At least 1: the header row always remains.
    void SetRowCount(int count);

    // The empty text for a cell never written. The view stays valid until the
    // next change of the same row.
    std::string_view Cell(int col, int row) const;
    // All texts of a row in one pass, valid like those of Cell.
    RowTexts RowCells(int row) const;
    void SetCell(int col, int row, std::string_view text);
    // Writes the columns whose bit is set in `mask` (bit c for column c) of
    // `row` in one go, and tells the observer once of exactly those cells;
    // the other columns keep their texts. Like SetCell, empty texts store no
    // row that isn't there.
    void SetCells(int row, const RowTexts& texts, unsigned mask);

    // Memory the store keeps, and may write, for rows laid out in it: the
    // bytes of a data file, for one load. Rows stored before keep theirs
    // until ReleaseOlderBytes.
    void AdoptBytes(std::shared_ptr<char> bytes, std::size_t size);
    // Writes all eight texts of `row`, as SetCells with every bit set does.
    // Where the texts lie back to back in the bytes adopted last, one byte
    // apart, each shorter than 128 bytes and the first not at the start, the
    // byte before each text (the separator that ended the one before) is
    // overwritten with its length and the row is laid out right there, with
    // no copy; a later write of the row stays there while its texts fit.
    // Other texts are copied.
    void SetRowInPlace(int row, const RowTexts& texts);
    // Lets go of the memory adopted before the last AdoptBytes, copying out
    // the rows still laid out there (those the load did not replace), and of
    // the last one too if no row is laid out in it.
    void ReleaseOlderBytes();

    // Moves column `from` to index `to` in every row, hidden ones included;
    // the columns in between shift by one towards the gap.
    void MoveColumn(int from, int to);

    // Puts an empty row in at `row`, or takes the row there out; the rows
    // below, hidden ones included, move with it, so a text hidden beyond
    // RowCount shows again in the row it belongs to. RowCount follows by one
    // when the row is a shown one (or, put in, the one right below them).
    // Row 0, the headers, may be neither.
    void InsertRow(int row);
    void DeleteRow(int row);

    // Rows that hold any text, shown or hidden (one past the last written row).
    int StoredRows() const { return static_cast<int>(rows_.size()); }

    // For as long as it lives, another thread may read stored rows (see
    // Threads above); it does not itself start or synchronise anything.
    class SharedReading {
    public:
        explicit SharedReading(const GridStore& grid) : grid_(grid) {
            grid_.readers_.fetch_add(1, std::memory_order_relaxed);
        }
        ~SharedReading() { grid_.readers_.fetch_sub(1, std::memory_order_relaxed); }
        SharedReading(const SharedReading&) = delete;
        SharedReading& operator=(const SharedReading&) = delete;

    private:
        const GridStore& grid_;
    };

    // The one observer told of every change, or none. An observer hears one
    // store at a time: set here, it leaves the store it heard before. It
    // leaves this one when it ends, and is told when this store ends first.
    void SetObserver(GridObserver* observer);

    // Without a Batch the observer hears each write as it is made, in a
    // hidden row too. While a Batch is open it hears nothing of the writes;
    // when the last one closes, by an exception too, it hears CellsChanged
    // once for the cells written in shown rows. A higher row count is held
    // back too, as
    // only the last one matters to a view; a lower one, which may move the
    // view's current row, is told at once after what was written before it,
    // and so are a column move and a row put in or taken out.
    class Batch {
    public:
        explicit Batch(GridStore& grid) : grid_(grid) { ++grid_.batchDepth_; }
        // The observer is told from here; it must not throw while an
        // exception is on its way out.
        ~Batch() noexcept(false) {
            if (--grid_.batchDepth_ == 0) grid_.Flush();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        GridStore& grid_;
    };

    // History. Every change is recorded before it is made, whoever makes
    // it, and grouped into steps that Undo and Redo take back and make
    // again. A Step guard opens one (the outermost guard defines it); outside
    // any guard each change is a step of its own, described after the change
    // (a write as an Edit of its first changed cell). A step that changed
    // nothing, such as a write of the text a cell holds, is not kept.
    //
    // With Merge::WithNewest a step described like the newest one joins it,
    // unless another step was recorded, one was undone or redone, or
    // EndMerging was called since: the typing in one cell, from when the
    // current cell arrives there until it leaves, is one step.
    enum class Merge { No, WithNewest };
    class Step {
    public:
        Step(GridStore& grid, const StepDescription& description, Merge merge = Merge::No)
            : grid_(grid), id_(grid.journal_.Open(description, merge == Merge::WithNewest)) {}
        ~Step() { grid_.journal_.Close(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

        // The step's id (0 while nothing is recorded); a joined step keeps
        // the one it had.
        std::uint64_t Id() const { return id_; }

    private:
        GridStore& grid_;
        std::uint64_t id_;
    };
    void EndMerging() { journal_.EndMerging(); }

    // A step keeps its id when it is undone and redone, so that a caller can
    // keep what it needs of the step under that id.
    using HistoryStep = GridJournal::Entry;
    // What Undo or Redo replayed, and where the current cell belongs now:
    // the top left cell it changed, or the row put in or taken out (col
    // -1), or the column where the moved one stands (row -1); both -1 for a
    // row count alone.
    struct Replayed {
        HistoryStep step;
        int col = -1;
        int row = -1;
    };
    // Each puts back what the newest step to undo (or redo) replaced, the
    // exact bytes of every text, the row count, rows and columns, heard by
    // the observer as the same changes made by hand, in one batch. Nothing
    // to undo: nullopt. Not while a Step is open (std::logic_error).
    std::optional<Replayed> Undo();
    std::optional<Replayed> Redo();
    std::optional<HistoryStep> NextUndo() const { return journal_.NextUndo(); }
    std::optional<HistoryStep> NextRedo() const { return journal_.NextRedo(); }
    // Steps were dropped since the history began: with no step left to
    // undo, the changes before them still can't be undone.
    bool HistoryDropped() const { return journal_.Dropped(); }

    // The history begins again, empty.
    void ClearHistory() { journal_.Clear(); }
    // Off, nothing is recorded and the history is empty. Neither while a
    // Step is open.
    void SetRecording(bool on) { journal_.SetOn(on); }
    bool Recording() const { return journal_.On(); }
    // The bytes the history may hold, GridJournal::DefaultLimit unless set;
    // the oldest steps go first, and a step that alone needs more is not
    // kept, nor anything before it.
    void SetHistoryLimit(std::size_t bytes) { journal_.SetLimit(bytes); }
    std::size_t HistoryBytes() const { return journal_.Bytes(); }

private:
    class Row {
    public:
        Row() = default;
        ~Row();
        Row(Row&& other) noexcept;
        Row& operator=(Row&& other) noexcept;
        Row(const Row&) = delete;
        Row& operator=(const Row&) = delete;

        // A row laid out in memory the store adopted: its bytes are not the
        // row's to free, and stay its block as long as its texts fit them.
        static Row InPlace(char* block, std::uint32_t size);

        bool Empty() const { return data_ == nullptr; }
        bool InPlace() const { return (capacity_ & InPlaceBit) != 0; }
        const char* Block() const { return data_; }
        std::string_view Cell(int col) const;
        RowTexts Cells() const;
        void Assign(const RowTexts& texts);
        // Writes the columns whose bit is set in `mask` (not 0), keeping the
        // block when the texts fit.
        void SetColumns(const RowTexts& texts, unsigned mask);
        // Returns false when the cell already held `text`.
        bool Set(int col, std::string_view text);

    private:
        static constexpr std::uint32_t InPlaceBit = std::uint32_t{1} << 31;
        std::uint32_t Capacity() const { return capacity_ & ~InPlaceBit; }
        void Free();

        char* data_ = nullptr;  // null: all eight texts empty
        std::uint32_t size_ = 0;
        std::uint32_t capacity_ = 0;  // with InPlaceBit for a row in adopted memory
    };

    struct Adopted {
        std::shared_ptr<char> bytes;
        std::size_t size = 0;
        bool Holds(const char* p) const {
            const auto at = reinterpret_cast<std::uintptr_t>(p);
            const auto base = reinterpret_cast<std::uintptr_t>(bytes.get());
            return at >= base && at - base < size;
        }
    };

    Row& StoredRow(int row);
    static void CheckCell(int col, int row);
    // Tells the observer of the columns in `mask` of `row`, or keeps them
    // for the end of the batch.
    void Written(int row, unsigned mask);
    // Debug builds: the table of rows stays put while a reader is registered.
    void AssertTableStays() const;
    void Flush();
    // The old texts of the cells about to be written.
    void RecordCells(int row, const RowTexts& texts, unsigned mask);
    void RecordCell(int col, int row, std::string_view text);
    std::optional<Replayed> Replay(GridJournal::Replay::Direction direction);
    void Reverse(const GridJournal::Record& record, Replayed& replayed, bool& structural);

    // Oldest first; rows are laid out in place only in the last.
    std::vector<Adopted> adopted_;
    std::vector<Row> rows_;
    int rowCount_;
    GridObserver* observer_ = nullptr;

    mutable std::atomic<int> readers_{0};

    int batchDepth_ = 0;
    ChangedCells changed_;
    // The count before the first higher one held back in a batch.
    bool countPending_ = false;
    int pendingCountFrom_ = 0;

    GridJournal journal_;
    static_assert(std::is_same_v<RowTexts, GridJournal::RowTexts>);
};
