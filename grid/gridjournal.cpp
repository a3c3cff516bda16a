#include "grid/gridjournal.h"

#include "grid/shortcopy.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include <sys/mman.h>

namespace {

using Kind = GridJournal::Record::Kind;

// A text's length: one byte below 255, else 255 and eight bytes.
constexpr unsigned char LongLength = 0xFF;

// Cell texts are short: two overlapping words compare most of them without
// a call to memcmp.
bool Same(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n >= 8 && n <= 16) {
        std::uint64_t a1, a2, b1, b2;
        std::memcpy(&a1, a.data(), 8);
        std::memcpy(&b1, b.data(), 8);
        std::memcpy(&a2, a.data() + n - 8, 8);
        std::memcpy(&b2, b.data() + n - 8, 8);
        return ((a1 ^ b1) | (a2 ^ b2)) == 0;
    }
    if (n >= 4 && n < 8) {
        std::uint32_t a1, a2, b1, b2;
        std::memcpy(&a1, a.data(), 4);
        std::memcpy(&b1, b.data(), 4);
        std::memcpy(&a2, a.data() + n - 4, 4);
        std::memcpy(&b2, b.data() + n - 4, 4);
        return ((a1 ^ b1) | (a2 ^ b2)) == 0;
    }
    return a == b;
}

std::size_t EncodedSize(std::string_view text) {
    return (text.size() < LongLength ? 1 : 1 + sizeof(std::uint64_t)) + text.size();
}

char* PutText(char* out, std::string_view text) {
    if (text.size() < LongLength) {
        *out++ = static_cast<char>(text.size());
    } else {
        *out++ = static_cast<char>(LongLength);
        const std::uint64_t length = text.size();
        std::memcpy(out, &length, sizeof length);
        out += sizeof length;
    }
    return ShortCopy(out, text.data(), text.size());
}

const char* GetText(const char* in, std::string_view& text) {
    std::size_t length = static_cast<unsigned char>(*in++);
    if (length == LongLength) {
        std::uint64_t long_length = 0;
        std::memcpy(&long_length, in, sizeof long_length);
        in += sizeof long_length;
        length = static_cast<std::size_t>(long_length);
    }
    text = {in, length};
    return in + length;
}

char* PutInt(char* out, int value) {
    std::memcpy(out, &value, sizeof value);
    return out + sizeof value;
}

const char* GetInt(const char* in, int& value) {
    std::memcpy(&value, in, sizeof value);
    return in + sizeof value;
}

char* PutTexts(char* out, const GridJournal::RowTexts& texts, unsigned mask) {
    for (unsigned m = mask; m != 0; m &= m - 1) out = PutText(out, texts[std::countr_zero(m)]);
    return out;
}

const char* GetTexts(const char* in, unsigned mask, GridJournal::RowTexts& texts) {
    texts = {};
    for (unsigned m = mask; m != 0; m &= m - 1) in = GetText(in, texts[std::countr_zero(m)]);
    return in;
}

const char* Decode(const char* in, GridJournal::Record& record) {
    record.kind = static_cast<Kind>(*in++);
    switch (record.kind) {
        case Kind::Cells:
            in = GetInt(in, record.row);
            record.mask = static_cast<unsigned char>(*in++);
            return GetTexts(in, record.mask, record.texts);
        case Kind::RowCount:
            return GetInt(in, record.count);
        case Kind::RowPutIn:
            return GetInt(GetInt(in, record.row), record.count);
        case Kind::RowTakenOut:
            in = GetInt(GetInt(in, record.row), record.count);
            record.mask = static_cast<unsigned char>(*in++);
            return GetTexts(in, record.mask, record.texts);
        case Kind::ColumnMoved:
            record.from = static_cast<unsigned char>(*in++);
            record.to = static_cast<unsigned char>(*in++);
            return in;
    }
    throw std::logic_error("unknown journal record");
}

constexpr std::size_t CellsHeader = 1 + sizeof(int) + 1;

// Blocks double from a size that holds a few records of typing to two
// megabytes, which a million rows need a few dozen of.
constexpr std::size_t FirstBlock = 64;
constexpr std::size_t LargestBlock = std::size_t{2} << 20;

// What the bound counts besides the records: a step's own bookkeeping and a
// block's, with the allocator's header.
constexpr std::size_t BlockOverhead = 16 + 4 * sizeof(std::size_t);
// A replay's reverse grows about as fast as its source is used up.
constexpr std::size_t MaxSpares = 4;
constexpr std::size_t StepOverhead = 128;

}  // namespace

GridJournal::~GridJournal() = default;

void GridJournal::BlockDelete::operator()(char* data) const noexcept {
    if (mapped != 0) {
        ::munmap(data, mapped);
    } else {
        ::operator delete(data);
    }
}

GridJournal::Block GridJournal::Allocate(std::size_t capacity) {
    Block block;
    block.capacity = capacity;
    if (capacity != LargestBlock) {
        block.data = {static_cast<char*>(::operator new(capacity)), BlockDelete{0}};
        return block;
    }
    // The largest blocks take what an evaluation replaced, written once into
    // fresh memory, where a page fault for every 4 KiB costs more than the
    // recording itself: each is mapped on its own, aligned to its size, for
    // the system to back with one huge page; and unmapped, it is gone at once
    // rather than left to the heap.
    const std::size_t span = 2 * LargestBlock;
    void* const mapping = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    char* const start = static_cast<char*>(mapping);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t head = (LargestBlock - address % LargestBlock) % LargestBlock;
    if (head != 0) ::munmap(start, head);
    ::munmap(start + head + LargestBlock, span - head - LargestBlock);
    block.data = {start + head, BlockDelete{LargestBlock}};
#ifdef MADV_HUGEPAGE
    ::madvise(block.data.get(), LargestBlock, MADV_HUGEPAGE);
#endif
    return block;
}

void GridJournal::Cells(int row, const RowTexts& old, const RowTexts& texts, unsigned mask) {
    if (row == lastRow_) mask &= ~covered_;
    unsigned changed = 0;
    std::size_t size = CellsHeader;
    for (unsigned m = mask; m != 0; m &= m - 1) {
        const int col = std::countr_zero(m);
        if (!Same(old[col], texts[col])) {
            changed |= 1u << col;
            size += EncodedSize(old[col]);
        }
    }
    if (changed == 0) return;
    if (char* out = Claim(size, {StepKind::Edit, std::countr_zero(changed), row})) {
        *out++ = static_cast<char>(Kind::Cells);
        out = PutInt(out, row);
        *out++ = static_cast<char>(changed);
        PutTexts(out, old, changed);
        if (row == lastRow_) {
            covered_ |= changed;
        } else {
            lastRow_ = row;
            covered_ = changed;
        }
    }
    Written();
}

void GridJournal::RowCount(int old) {
    // Only a step's first count matters: every record that changes the
    // count sets back the one it found, so the oldest has the last word,
    // and the texts are the same whatever the count. A load sets the count
    // once per record.
    if (depth_ > 0 && countRecorded_) return;
    if (char* out = Claim(1 + sizeof(int), {StepKind::Other})) {
        *out++ = static_cast<char>(Kind::RowCount);
        PutInt(out, old);
        countRecorded_ = true;
    }
    Written();
}

void GridJournal::RowPutIn(int row, int oldCount) {
    if (char* out = Claim(1 + 2 * sizeof(int), {StepKind::InsertRow, -1, row})) {
        *out++ = static_cast<char>(Kind::RowPutIn);
        PutInt(PutInt(out, row), oldCount);
    }
    lastRow_ = -1;
    Written();
}

void GridJournal::RowTakenOut(int row, int oldCount, const RowTexts& texts) {
    unsigned mask = 0;
    std::size_t size = 1 + 2 * sizeof(int) + 1;
    for (int col = 0; col < ColCount; ++col) {
        if (texts[col].empty()) continue;
        mask |= 1u << col;
        size += EncodedSize(texts[col]);
    }
    if (char* out = Claim(size, {StepKind::DeleteRow, -1, row})) {
        *out++ = static_cast<char>(Kind::RowTakenOut);
        out = PutInt(PutInt(out, row), oldCount);
        *out++ = static_cast<char>(mask);
        PutTexts(out, texts, mask);
    }
    lastRow_ = -1;
    Written();
}

void GridJournal::ColumnMoved(int from, int to) {
    if (char* out = Claim(3, {StepKind::ColumnMove, to, -1})) {
        *out++ = static_cast<char>(Kind::ColumnMoved);
        *out++ = static_cast<char>(from);
        *out = static_cast<char>(to);
    }
    lastRow_ = -1;
    Written();
}

std::uint64_t GridJournal::Open(const StepDescription& description, bool merge) {
    if (depth_++ > 0) return open_ ? open_->id : 0;
    endedInStep_ = false;
    if (!on_) return 0;
    if (merge && mergeable_ && !undo_.empty() && undo_.back().description == description) {
        // Nothing was recorded since it closed, so its run of cells still
        // covers what it did.
        open_ = &undo_.back();
        lastRow_ = mergeRow_;
        covered_ = mergeCovered_;
        countRecorded_ = mergeCountRecorded_;
        return open_->id;
    }
    OpenNew(description);
    return open_ ? open_->id : 0;
}

void GridJournal::OpenNew(const StepDescription& description) {
    lastRow_ = -1;
    covered_ = 0;
    countRecorded_ = false;
    try {
        undo_.emplace_back();
    } catch (const std::bad_alloc&) {
        // No room even for the step: it goes unrecorded, and so nothing
        // before it can be undone.
        DropAll(undo_);
        DropAll(redo_);
        dropped_ = true;
        recording_ = false;
        return;
    }
    Step& step = undo_.back();
    step.description = description;
    step.id = nextId_++;
    step.bytes = StepOverhead;
    held_ += StepOverhead;
    open_ = &step;
}

void GridJournal::Close() noexcept {
    if (depth_ == 0 || --depth_ > 0) return;
    implicit_ = false;
    if (open_ && !open_->blocks.empty()) {
        mergeable_ = !endedInStep_;
        mergeRow_ = lastRow_;
        mergeCovered_ = covered_;
        mergeCountRecorded_ = countRecorded_;
    } else if (open_) {
        // It changed nothing: not kept.
        Release(*open_);
        undo_.pop_back();
    }
    open_ = nullptr;
    lastRow_ = -1;
    recording_ = on_;
}

char* GridJournal::ClaimNew(std::size_t size, const StepDescription& implicit) {
    if (depth_ == 0) {
        depth_ = 1;
        implicit_ = true;
        OpenNew(implicit);
    }
    if (!open_) return nullptr;
    Step& step = *open_;
    // A new change: what was undone can't be redone past it.
    if (step.blocks.empty() && !replaying_) DropAll(redo_);
    return NewBlock(step, size);
}

char* GridJournal::NewBlock(Step& step, std::size_t size) {
    std::size_t capacity = step.blocks.empty() ? FirstBlock : std::min(2 * step.blocks.back().capacity, LargestBlock);
    capacity = std::max(capacity, size);
    const std::size_t cost = capacity + BlockOverhead;
    if (step.bytes + cost > limit_) {
        GiveUp();
        return nullptr;
    }
    // A spare block is counted already.
    const bool spare = capacity == LargestBlock && !spare_.empty();
    while (!spare && held_ + cost > limit_ && DropOldest()) {
    }
    try {
        Block block = spare ? std::move(spare_.back()) : Allocate(capacity);
        block.used = size;
        step.blocks.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
        GiveUp();
        return nullptr;
    }
    if (spare) {
        spare_.pop_back();
    } else {
        held_ += cost;
    }
    step.bytes += cost;
    return step.blocks.back().data.get();
}

void GridJournal::GiveUp() {
    open_ = nullptr;
    recording_ = false;
    if (replaying_) {
        // The reverse of the replay: Finish drops the steps beyond it.
        Release(target_);
        givenUp_ = true;
        return;
    }
    // The open step stands last among the ones to undo, and goes with them.
    DropAll(undo_);
    DropAll(redo_);
    dropped_ = true;
}

bool GridJournal::DropOldest() {
    // Outside a replay the open step stands last in undo_ and stays.
    const std::size_t keep = replaying_ ? 0 : 1;
    if (undo_.size() > keep) {
        Release(undo_.front());
        undo_.pop_front();
        dropped_ = true;
        return true;
    }
    if (!redo_.empty()) {
        // The one furthest away, redone last.
        Release(redo_.front());
        redo_.pop_front();
        return true;
    }
    return false;
}

void GridJournal::Release(Step& step) {
    held_ -= step.bytes;
    step.bytes = 0;
    step.blocks.clear();
}

void GridJournal::DropAll(std::deque<Step>& steps) {
    for (Step& step : steps) Release(step);
    steps.clear();
}

void GridJournal::SetOn(bool on) {
    if (depth_ > 0) throw std::logic_error("recording switched inside a step");
    if (!on) Clear();
    on_ = recording_ = on;
}

void GridJournal::Clear() {
    if (depth_ > 0) throw std::logic_error("history cleared inside a step");
    DropAll(undo_);
    DropAll(redo_);
    dropped_ = false;
    mergeable_ = false;
}

void GridJournal::SetLimit(std::size_t bytes) {
    limit_ = bytes;
    if (depth_ > 0) return;
    while (held_ > limit_ && !undo_.empty()) {
        Release(undo_.front());
        undo_.pop_front();
        dropped_ = true;
    }
    while (held_ > limit_ && !redo_.empty()) {
        Release(redo_.front());
        redo_.pop_front();
    }
}

std::optional<GridJournal::Entry> GridJournal::NextUndo() const {
    if (undo_.empty()) return std::nullopt;
    return Entry{undo_.back().description, undo_.back().id};
}

std::optional<GridJournal::Entry> GridJournal::NextRedo() const {
    if (redo_.empty()) return std::nullopt;
    return Entry{redo_.back().description, redo_.back().id};
}

GridJournal::Replay::Replay(GridJournal& journal, Direction direction) : journal_(journal), direction_(direction) {
    GridJournal& j = journal_;
    if (j.depth_ > 0) throw std::logic_error("undo or redo inside a step");
    j.mergeable_ = false;
    std::deque<Step>& from = direction == Direction::Undo ? j.undo_ : j.redo_;
    if (from.empty()) return;
    j.spare_.reserve(MaxSpares);
    found_ = true;
    j.source_ = std::move(from.back());
    from.pop_back();
    j.target_ = Step{};
    j.target_.description = j.source_.description;
    j.target_.id = j.source_.id;
    j.target_.bytes = StepOverhead;
    j.held_ += StepOverhead;
    j.open_ = &j.target_;
    j.replaying_ = true;
    j.givenUp_ = false;
    j.depth_ = 1;
    j.lastRow_ = -1;
    j.covered_ = 0;
    j.countRecorded_ = false;
}

GridJournal::Replay::~Replay() {
    if (!found_ || finished_) return;
    GridJournal& j = journal_;
    j.Release(j.source_);
    j.Release(j.target_);
    j.DropAll(j.undo_);
    j.DropAll(j.redo_);
    j.dropped_ = true;
    j.EndReplay();
}

GridJournal::Entry GridJournal::Replay::What() const { return {journal_.source_.description, journal_.source_.id}; }

const GridJournal::Record* GridJournal::Replay::Next() {
    Step& source = journal_.source_;
    while (left_ == 0) {
        if (parsed_) {
            // Replayed: the reverse may fill it again, or it goes at once.
            Block& block = source.blocks.back();
            const std::size_t cost = block.capacity + BlockOverhead;
            source.bytes -= cost;
            if (block.capacity == LargestBlock && journal_.spare_.size() < MaxSpares) {
                journal_.spare_.push_back(std::move(block));
            } else {
                journal_.held_ -= cost;
            }
            source.blocks.pop_back();
            parsed_ = false;
        }
        if (source.blocks.empty()) return nullptr;
        const Block& block = source.blocks.back();
        starts_.clear();
        for (const char* in = block.data.get(); in != block.data.get() + block.used; in = Decode(in, record_))
            starts_.push_back(static_cast<std::size_t>(in - block.data.get()));
        left_ = starts_.size();
        parsed_ = true;
    }
    Decode(source.blocks.back().data.get() + starts_[--left_], record_);
    return &record_;
}

void GridJournal::Replay::Finish() {
    finished_ = true;
    GridJournal& j = journal_;
    j.Release(j.source_);
    std::deque<Step>& to = direction_ == Direction::Undo ? j.redo_ : j.undo_;
    bool filed = false;
    if (!j.givenUp_) {
        try {
            to.push_back(std::move(j.target_));
            filed = true;
        } catch (const std::bad_alloc&) {
            j.Release(j.target_);
        }
    }
    if (!filed) {
        // The reverse is lost, and with it every step beyond it.
        j.DropAll(to);
        if (direction_ == Direction::Redo) j.dropped_ = true;
    }
    j.EndReplay();
}

void GridJournal::EndReplay() {
    for (const Block& block : spare_) held_ -= block.capacity + BlockOverhead;
    spare_.clear();
    source_ = Step{};
    target_ = Step{};
    open_ = nullptr;
    replaying_ = false;
    givenUp_ = false;
    depth_ = 0;
    lastRow_ = -1;
    recording_ = on_;
}
