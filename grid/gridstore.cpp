#include "grid/gridstore.h"

#include "grid/gridobserver.h"
#include "grid/shortcopy.h"

#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace {

// Lengths are LEB128 varints: one byte for every text shorter than 128 bytes.
std::size_t VarintSize(std::size_t value) {
    std::size_t n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

char* PutVarint(char* out, std::size_t value) {
    while (value >= 0x80) {
        *out++ = static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<char>(value);
    return out;
}

const char* GetVarint(const char* in, std::size_t& value) {
    value = 0;
    int shift = 0;
    unsigned char byte;
    do {
        byte = static_cast<unsigned char>(*in++);
        value |= static_cast<std::size_t>(byte & 0x7F) << shift;
        shift += 7;
    } while (byte & 0x80);
    return in;
}

// Texts are short: a one-byte length is decoded inline, longer ones by GetVarint.
const char* ReadText(const char* in, std::string_view& text) {
    const auto first = static_cast<unsigned char>(*in);
    std::size_t length = first;
    if (first < 0x80) {
        ++in;
    } else {
        in = GetVarint(in, length);
    }
    text = {in, length};
    return in + length;
}

std::string_view NextText(const char*& in) {
    std::string_view text;
    in = ReadText(in, text);
    return text;
}

const char* SkipTexts(const char* in, int count) {
    std::string_view text;
    for (int c = 0; c < count; ++c) in = ReadText(in, text);
    return in;
}

std::size_t EncodedSize(std::string_view text) { return VarintSize(text.size()) + text.size(); }

char* PutText(char* out, std::string_view text) {
    out = PutVarint(out, text.size());
    return ShortCopy(out, text.data(), text.size());
}

// A little room to grow, so the evaluation's writes into a row seldom move it.
// The allocator adds an 8-byte header and rounds chunks to 16 bytes, so a
// capacity of 8 below a multiple of 16 wastes nothing.
//
// A row of typed-in inputs gets room for a whole evaluated position from the
// start: the first evaluation then writes its computed texts in place instead
// of moving a million rows, and the evaluated row needs that block anyway.
constexpr std::size_t PositionRowCapacity = 72;

// The top bit of a row's capacity marks a row laid out in adopted memory.
constexpr std::size_t MaxCapacity = (std::size_t{1} << 31) - 1;

std::uint32_t CapacityFor(std::size_t size) {
    std::size_t capacity = ((size + size / 8 + 8 + 15) & ~std::size_t{15}) - 8;
    if (capacity < PositionRowCapacity) capacity = PositionRowCapacity;
    if (capacity > MaxCapacity) throw std::length_error("row too long");
    return static_cast<std::uint32_t>(capacity);
}

// Rows enough to tell how long a file's records are.
constexpr int EstimateAfterRows = 1024;

// Memory not touched yet is asked to come in large pages: a table of a
// million rows is 4,000 small ones, each filled on a fault of its own.
template <typename T>
void AdviseLargePages(T* first, std::size_t count) {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t Page = 4096;
    auto* const bytes = reinterpret_cast<char*>(first);
    const auto address = reinterpret_cast<std::uintptr_t>(bytes);
    const std::uintptr_t skip = (Page - address % Page) % Page;
    const std::uintptr_t length = count * sizeof(T);
    // Advice only: where it fails, small pages do.
    if (length > skip + Page) ::madvise(bytes + skip, (length - skip) & ~(Page - 1), MADV_HUGEPAGE);
#else
    (void)first;
    (void)count;
#endif
}

// Through operator new, so that a program's new-handler hears of a failure.
char* Allocate(std::uint32_t capacity) { return static_cast<char*>(::operator new(capacity)); }

}  // namespace

GridStore::Row GridStore::Row::InPlace(char* block, std::uint32_t size) {
    Row row;
    row.data_ = block;
    row.size_ = size;
    row.capacity_ = size | InPlaceBit;
    return row;
}

void GridStore::Row::Free() {
    if (!InPlace()) ::operator delete(data_);
}

GridStore::Row::~Row() { Free(); }

GridStore::Row::Row(Row&& other) noexcept : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
}

GridStore::Row& GridStore::Row::operator=(Row&& other) noexcept {
    if (this != &other) {
        Free();
        data_ = other.data_;
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.data_ = nullptr;
        other.size_ = other.capacity_ = 0;
    }
    return *this;
}

std::string_view GridStore::Row::Cell(int col) const {
    std::string_view text;
    if (data_) ReadText(SkipTexts(data_, col), text);
    return text;
}

GridStore::RowTexts GridStore::Row::Cells() const {
    if (!data_) return {};
    // Read straight into the result: zeroing it first took as long as the
    // reading, and the history reads every row an evaluation writes.
    static_assert(ColCount == 8);
    const char* p = data_;
    return {NextText(p), NextText(p), NextText(p), NextText(p), NextText(p), NextText(p), NextText(p), NextText(p)};
}

void GridStore::Row::Assign(const RowTexts& texts) {
    std::size_t size = 0;
    for (auto text : texts) size += EncodedSize(text);
    // The texts may point into this row's own block, so build a new one.
    std::uint32_t capacity = CapacityFor(size);
    char* block = Allocate(capacity);
    char* out = block;
    for (auto text : texts) out = PutText(out, text);
    Free();
    data_ = block;
    size_ = static_cast<std::uint32_t>(size);
    capacity_ = capacity;
}

void GridStore::Row::SetColumns(const RowTexts& texts, unsigned mask) {
    constexpr std::size_t StackTail = 256;
    if (data_) {
        // The texts before the first written column stay where they are; the
        // rest is encoded on the stack first, as the kept texts and the new
        // ones may lie in this very block.
        const int first = std::countr_zero(mask);
        const char* in = SkipTexts(data_, first);
        const auto prefix = static_cast<std::size_t>(in - data_);
        char tail[StackTail];
        char* out = tail;
        bool fits = true;
        for (int c = first; c < ColCount && fits; ++c) {
            std::string_view old;
            in = ReadText(in, old);
            const std::string_view text = (mask & (1u << c)) ? texts[c] : old;
            const std::size_t encoded = EncodedSize(text);
            fits = encoded <= StackTail - static_cast<std::size_t>(out - tail) &&
                   prefix + static_cast<std::size_t>(out - tail) + encoded <= Capacity();
            if (fits) out = PutText(out, text);
        }
        if (fits) {
            // Never empty (each text has its length byte); the test only tells
            // the static analysis that the tail was written.
            if (out != tail) std::memcpy(data_ + prefix, tail, static_cast<std::size_t>(out - tail));
            size_ = static_cast<std::uint32_t>(prefix + static_cast<std::size_t>(out - tail));
            return;
        }
    }
    RowTexts merged = Cells();
    for (int c = 0; c < ColCount; ++c)
        if (mask & (1u << c)) merged[c] = texts[c];
    Assign(merged);
}

bool GridStore::Row::Set(int col, std::string_view text) {
    if (!data_) {
        if (text.empty()) return false;
        RowTexts texts{};
        texts[col] = text;
        Assign(texts);
        return true;
    }
    const char* p = SkipTexts(data_, col);
    const std::size_t start = p - data_;
    std::string_view old;
    const std::size_t oldEnd = ReadText(p, old) - data_;
    if (text == old) return false;
    const std::size_t newEnd = start + EncodedSize(text);
    const std::size_t size = size_ - oldEnd + newEnd;
    if (size > Capacity() || (text.data() >= data_ && text.data() < data_ + size_)) {
        RowTexts texts = Cells();
        texts[col] = text;
        Assign(texts);
        return true;
    }
    // The common case: edit in place, sliding the later texts.
    if (newEnd != oldEnd) std::memmove(data_ + newEnd, data_ + oldEnd, size_ - oldEnd);
    PutText(data_ + start, text);
    size_ = static_cast<std::uint32_t>(size);
    return true;
}

GridStore::GridStore(int rowCount) : rowCount_(rowCount < 1 ? 1 : rowCount) {}

GridStore::~GridStore() {
    GridObserver* observer = observer_;
    SetObserver(nullptr);
    if (observer) observer->StoreEnded();
}

void GridStore::SetObserver(GridObserver* observer) {
    if (observer == observer_) return;
    if (observer_) observer_->heard_ = nullptr;
    if (observer && observer->heard_) observer->heard_->SetObserver(nullptr);
    observer_ = observer;
    if (observer_) observer_->heard_ = this;
}

void GridStore::CheckCell(int col, int row) {
    if (col < 0 || col >= ColCount || row < 0) throw std::out_of_range("cell outside the grid");
}

void GridStore::AssertTableStays() const {
    assert(readers_.load(std::memory_order_relaxed) == 0 &&
           "the table of rows changes while another thread may read it");
}

// Inline: every write goes through here, and the row nearly always exists.
inline GridStore::Row& GridStore::StoredRow(int row) {
    if (static_cast<std::size_t>(row) >= rows_.size()) [[unlikely]] {
        AssertTableStays();
        rows_.resize(static_cast<std::size_t>(row) + 1);
    }
    return rows_[static_cast<std::size_t>(row)];
}

void GridStore::SetRowCount(int count) {
    if (count < 1) count = 1;
    if (count == rowCount_) return;
    if (journal_.Recording()) journal_.RowCount(rowCount_);
    const int old = rowCount_;
    if (batchDepth_ > 0 && observer_ && count > old) {
        if (!countPending_) {
            countPending_ = true;
            pendingCountFrom_ = old;
        }
        rowCount_ = count;
        return;
    }
    if (batchDepth_ > 0) Flush();
    rowCount_ = count;
    if (observer_) observer_->RowCountChanged(old, count);
}

void GridStore::Flush() {
    if (!observer_) {
        changed_ = {};
        countPending_ = false;
        return;
    }
    if (countPending_) {
        countPending_ = false;
        observer_->RowCountChanged(pendingCountFrom_, rowCount_);
    }
    if (!changed_.Empty()) {
        // Taken out first: the observer may write again.
        const ChangedCells cells = std::move(changed_);
        changed_ = {};
        observer_->CellsChanged(cells);
    }
}

std::string_view GridStore::Cell(int col, int row) const {
    CheckCell(col, row);
    if (static_cast<std::size_t>(row) >= rows_.size()) return {};
    return rows_[static_cast<std::size_t>(row)].Cell(col);
}

GridStore::RowTexts GridStore::RowCells(int row) const {
    CheckCell(0, row);
    if (static_cast<std::size_t>(row) >= rows_.size()) return {};
    return rows_[static_cast<std::size_t>(row)].Cells();
}

void GridStore::SetCell(int col, int row, std::string_view text) {
    CheckCell(col, row);
    if (journal_.Recording()) RecordCell(col, row, text);
    if (text.empty() && static_cast<std::size_t>(row) >= rows_.size()) {
        // Nothing stored there yet, and an empty text changes nothing.
    } else {
        StoredRow(row).Set(col, text);
    }
    Written(row, 1u << col);
}

void GridStore::SetCells(int row, const RowTexts& texts, unsigned mask) {
    CheckCell(0, row);
    mask &= (1u << ColCount) - 1;
    if (!mask) return;
    if (journal_.Recording()) RecordCells(row, texts, mask);
    bool anyText = false;
    for (int c = 0; c < ColCount; ++c)
        if ((mask & (1u << c)) && !texts[c].empty()) anyText = true;
    // Like SetCell, empty texts store no row that isn't there.
    if (anyText || static_cast<std::size_t>(row) < rows_.size()) StoredRow(row).SetColumns(texts, mask);
    Written(row, mask);
}

void GridStore::AdoptBytes(std::shared_ptr<char> bytes, std::size_t size) {
    if (bytes && size > 0) adopted_.push_back({std::move(bytes), size});
}

void GridStore::SetRowInPlace(int row, const RowTexts& texts) {
    CheckCell(0, row);
    constexpr unsigned AllColumns = (1u << ColCount) - 1;
    if (adopted_.empty()) return SetCells(row, texts, AllColumns);
    const Adopted& bytes = adopted_.back();
    // Addresses as numbers: a text's may lie anywhere.
    const auto base = reinterpret_cast<std::uintptr_t>(bytes.bytes.get());
    const std::uintptr_t limit = base + bytes.size;
    std::uintptr_t at = reinterpret_cast<std::uintptr_t>(texts[0].data());
    // The byte before the first text must be adopted too.
    bool inPlace = at > base && at <= limit;
    const std::uintptr_t start = at - 1;
    for (const std::string_view text : texts) {
        inPlace = inPlace && reinterpret_cast<std::uintptr_t>(text.data()) == at && at <= limit &&
                  text.size() <= limit - at && text.size() < 0x80;
        if (!inPlace) return SetCells(row, texts, AllColumns);
        at += text.size() + 1;
    }
    // Writable: the same bytes, reached from the adopted memory's own pointer.
    char* const block = bytes.bytes.get() + (start - base);
    char* length = block;
    for (const std::string_view text : texts) {
        *length = static_cast<char>(text.size());
        length += text.size() + 1;
    }
    if (static_cast<std::size_t>(row) >= rows_.capacity() && row >= EstimateAfterRows) {
        // The rest of the bytes likely hold rows like those before: the
        // table grows to fit them at once instead of doubling its way there.
        AssertTableStays();
        const double rowsPerByte = static_cast<double>(row) / static_cast<double>(start - base + 1);
        const double expected = static_cast<double>(limit - start) * rowsPerByte * 1.05;
        rows_.reserve(static_cast<std::size_t>(row) + 64 + static_cast<std::size_t>(expected));
        AdviseLargePages(rows_.data() + rows_.size(), rows_.capacity() - rows_.size());
    }
    if (journal_.Recording()) RecordCells(row, texts, AllColumns);
    StoredRow(row) = Row::InPlace(block, static_cast<std::uint32_t>(length - block));
    Written(row, AllColumns);
}

void GridStore::ReleaseOlderBytes() {
    if (adopted_.empty()) return;
    AssertTableStays();
    bool lastInUse = false;
    for (Row& row : rows_) {
        if (!row.InPlace()) continue;
        if (adopted_.back().Holds(row.Block())) {
            lastInUse = true;
        } else {
            row.Assign(row.Cells());
        }
    }
    adopted_.erase(adopted_.begin(), adopted_.end() - (lastInUse ? 1 : 0));
}

void GridStore::Written(int row, unsigned mask) {
    if (!observer_) return;
    if (batchDepth_ > 0) {
        if (row < rowCount_) changed_.Add(row, mask);
        return;
    }
    ChangedCells cells;
    cells.Add(row, mask);
    observer_->CellsChanged(cells);
}

void GridStore::MoveColumn(int from, int to) {
    CheckCell(from, 0);
    CheckCell(to, 0);
    if (from == to) return;
    AssertTableStays();
    if (journal_.Recording()) journal_.ColumnMoved(from, to);
    // The held-back cells are told in the columns they were written in.
    if (batchDepth_ > 0) Flush();
    for (Row& row : rows_) {
        if (row.Empty()) continue;  // eight empty texts, in any order
        RowTexts texts = row.Cells();
        RowTexts moved{};
        int source = 0;
        for (int c = 0; c < ColCount; ++c) {
            if (c == to) {
                moved[c] = texts[from];
                continue;
            }
            if (source == from) ++source;
            moved[c] = texts[source++];
        }
        row.Assign(moved);
    }
    // Every row now has a block of its own.
    adopted_.clear();
    if (observer_) observer_->ColumnMoved(from, to);
}

void GridStore::InsertRow(int row) {
    if (row < 1) throw std::out_of_range("row outside the grid");
    AssertTableStays();
    if (journal_.Recording()) journal_.RowPutIn(row, rowCount_);
    // Held-back cells are told in the rows they were written in.
    if (batchDepth_ > 0) Flush();
    // Below the last stored row every row is empty already; nothing moves.
    if (static_cast<std::size_t>(row) < rows_.size()) rows_.emplace(rows_.begin() + row);
    const int old = rowCount_;
    // A row put in among the shown ones, or right below them, shows.
    if (row <= rowCount_) ++rowCount_;
    if (observer_) observer_->RowsShifted(row, 1, old, rowCount_);
}

void GridStore::DeleteRow(int row) {
    if (row < 1) throw std::out_of_range("row outside the grid");
    AssertTableStays();
    if (journal_.Recording()) journal_.RowTakenOut(row, rowCount_, RowCells(row));
    if (batchDepth_ > 0) Flush();
    if (static_cast<std::size_t>(row) < rows_.size()) rows_.erase(rows_.begin() + row);
    const int old = rowCount_;
    if (row < rowCount_) --rowCount_;
    if (observer_) observer_->RowsShifted(row, -1, old, rowCount_);
}

void GridStore::RecordCells(int row, const RowTexts& texts, unsigned mask) {
    if (journal_.Covers(row, mask)) return;
    journal_.Cells(row, RowCells(row), texts, mask);
}

void GridStore::RecordCell(int col, int row, std::string_view text) {
    RowTexts texts{};
    texts[col] = text;
    RecordCells(row, texts, 1u << col);
}

std::optional<GridStore::Replayed> GridStore::Undo() { return Replay(GridJournal::Replay::Direction::Undo); }

std::optional<GridStore::Replayed> GridStore::Redo() { return Replay(GridJournal::Replay::Direction::Redo); }

std::optional<GridStore::Replayed> GridStore::Replay(GridJournal::Replay::Direction direction) {
    // Declared first, so the observer hears of the replay once its step is
    // filed: it may make a change of its own, a step after this one.
    const Batch batch(*this);
    GridJournal::Replay replay(journal_, direction);
    if (replay.Empty()) return std::nullopt;
    Replayed replayed{replay.What()};
    bool structural = false;
    while (const GridJournal::Record* record = replay.Next()) Reverse(*record, replayed, structural);
    replay.Finish();
    return replayed;
}

void GridStore::Reverse(const GridJournal::Record& record, Replayed& replayed, bool& structural) {
    using Kind = GridJournal::Record::Kind;
    // Records come newest first: a step ends up placed at its oldest row or
    // column change, or else at the top left cell it wrote.
    const auto place = [&](int col, int row) {
        replayed.col = col;
        replayed.row = row;
        structural = true;
    };
    switch (record.kind) {
        case Kind::Cells: {
            SetCells(record.row, record.texts, record.mask);
            const int col = std::countr_zero(record.mask);
            if (!structural &&
                (replayed.row < 0 || record.row < replayed.row || (record.row == replayed.row && col < replayed.col))) {
                replayed.col = col;
                replayed.row = record.row;
            }
            break;
        }
        case Kind::RowCount:
            SetRowCount(record.count);
            break;
        case Kind::RowPutIn: {
            DeleteRow(record.row);
            const GridJournal::Pause pause(journal_);
            SetRowCount(record.count);
            place(-1, record.row);
            break;
        }
        case Kind::RowTakenOut: {
            InsertRow(record.row);
            // Taking the row out again records its texts and count anew.
            const GridJournal::Pause pause(journal_);
            SetCells(record.row, record.texts, record.mask);
            SetRowCount(record.count);
            place(-1, record.row);
            break;
        }
        case Kind::ColumnMoved:
            MoveColumn(record.to, record.from);
            place(record.from, -1);
            break;
    }
}
