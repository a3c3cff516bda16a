#include "storage/recordformat.h"

#include "grid/gridstore.h"
#include "grid/shortcopy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char FieldEnd = ';';
constexpr char RecordEnd = '#';
constexpr char LineFeed = '\n';
constexpr int LastColumn = GridStore::ColCount - 1;
constexpr unsigned AllColumns = (1u << GridStore::ColCount) - 1;

constexpr std::array<bool, 256> SpecialBytes = [] {
    std::array<bool, 256> table{};
    table[static_cast<unsigned char>(FieldEnd)] = true;
    table[static_cast<unsigned char>(RecordEnd)] = true;
    table[static_cast<unsigned char>(LineFeed)] = true;
    return table;
}();

constexpr std::size_t BlockSize = 64;

// How far a load gets between two reports of the bytes it is done with.
constexpr std::size_t DoneStep = std::size_t{4} << 20;

// Bit i set when block[i] is a separator, for the first `count` bytes.
std::uint64_t SpecialBits(const char* block, std::size_t count) {
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    if (count == BlockSize) {
        const __m128i field = _mm_set1_epi8(FieldEnd);
        const __m128i record = _mm_set1_epi8(RecordEnd);
        const __m128i line = _mm_set1_epi8(LineFeed);
        for (std::size_t i = 0; i < BlockSize; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
            const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, field), _mm_cmpeq_epi8(bytes, record)),
                                              _mm_cmpeq_epi8(bytes, line));
            bits |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(hits))) << i;
        }
        return bits;
    }
#endif
    for (std::size_t i = 0; i < count; ++i)
        if (SpecialBytes[static_cast<unsigned char>(block[i])]) bits |= std::uint64_t{1} << i;
    return bits;
}

bool AllEmpty(const GridStore::RowTexts& texts, unsigned mask) {
    for (int c = 0; c < GridStore::ColCount; ++c)
        if ((mask & (1u << c)) && !texts[c].empty()) return false;
    return true;
}

void StoreRecord(GridStore& grid, int row, const GridStore::RowTexts& texts, unsigned mask) {
    // A file of a few hundred megabytes of bare line feeds names that many
    // rows; storing their empty texts would change nothing but cost a row
    // entry each.
    if (row >= grid.StoredRows() && AllEmpty(texts, mask)) return;
    grid.SetCells(row, texts, mask);
}

// The walk of both ReadRecords: with `inPlace`, a record of eight fields is
// handed to the grid to become its row where it lies.
template <bool inPlace>
long long WalkRecords(GridStore& grid, std::string_view bytes, int margin,
                      const std::function<void(std::size_t)>& done) {
    // The observer hears of the whole load once, not of every record.
    GridStore::Batch batch(grid);
    const GridStore::Step step(grid, {StepKind::Reload});
    std::size_t reported = 0;
    const int lastRow = margin > 0 ? INT_MAX - margin : INT_MAX;
    GridStore::RowTexts texts{};
    unsigned mask = 0;
    int fields = 0;
    int row = 1;
    long long positions = 0;
    const char* const data = bytes.data();
    const char* text = data;  // where the current text starts
    // Separators are found a block at a time; the bytes between them are
    // never looked at, only pointed to.
    for (std::size_t base = 0; base < bytes.size(); base += BlockSize) {
        const std::size_t count = std::min(BlockSize, bytes.size() - base);
        for (std::uint64_t bits = SpecialBits(data + base, count); bits; bits &= bits - 1) {
            const char* const p = data + base + static_cast<std::size_t>(std::countr_zero(bits));
            const std::string_view current(text, static_cast<std::size_t>(p - text));
            if (*p == FieldEnd) {
                if (fields < LastColumn) {
                    texts[fields] = current;
                    mask |= 1u << fields;
                    if (fields == 0) {
                        grid.SetRowCount(row + margin);
                        ++positions;
                    }
                    ++fields;
                }
            } else {
                texts[LastColumn] = current;
                mask |= 1u << LastColumn;
                // Eight empty texts are the record's seven separators alone:
                // below the stored rows they store nothing, as StoreRecord
                // has it.
                if (inPlace && mask == AllColumns && !(p - texts[0].data() == LastColumn && row >= grid.StoredRows())) {
                    // Overwrites the separators before the texts, which
                    // have been looked at.
                    grid.SetRowInPlace(row, texts);
                } else {
                    StoreRecord(grid, row, texts, mask);
                }
                mask = 0;
                fields = 0;
                if (row == lastRow) throw std::length_error("too many records");
                ++row;
                // Nothing before the next record is pointed to any more.
                const auto next = static_cast<std::size_t>(p + 1 - data);
                if (done && next - reported >= DoneStep) {
                    done(next);
                    reported = next;
                }
            }
            text = p + 1;
        }
    }
    // The unterminated tail: its ";"-ended fields stay, its last text goes.
    if (mask) StoreRecord(grid, row, texts, mask);
    return positions;
}

}  // namespace

long long ReadRecords(GridStore& grid, std::string_view bytes, int margin,
                      const std::function<void(std::size_t)>& done) {
    return WalkRecords<false>(grid, bytes, margin, done);
}

long long ReadRecords(GridStore& grid, std::shared_ptr<char> bytes, std::size_t size, int margin) {
    const std::string_view view(bytes.get(), size);
    grid.AdoptBytes(std::move(bytes), size);
    const long long positions = WalkRecords<true>(grid, view, margin, nullptr);
    grid.ReleaseOlderBytes();
    return positions;
}

std::size_t RecordsSize(const GridStore& grid) {
    std::size_t size = 0;
    for (int row = 1; row < grid.RowCount(); ++row) {
        for (const std::string_view text : grid.RowCells(row)) size += text.size();
        size += GridStore::ColCount;  // the separators
    }
    return size;
}

bool WriteRecords(const GridStore& grid, std::size_t chunkSize, const std::function<bool(std::string_view)>& put) {
    const std::unique_ptr<char[]> chunk(new char[chunkSize]);
    std::size_t used = 0;
    for (int row = 1; row < grid.RowCount(); ++row) {
        // A row's texts in one pass over its block, not one pass per cell.
        const GridStore::RowTexts texts = grid.RowCells(row);
        int separators = 0;
        for (int col = 0; col < GridStore::ColCount; ++col) {
            std::string_view text = texts[col];
            if (text.size() >= chunkSize - used) {
                if (used > 0 && !put({chunk.get(), used})) return false;
                used = 0;
                if (text.size() >= chunkSize) {
                    // Too big for any chunk: straight out.
                    if (!put(text)) return false;
                    text = {};
                }
            }
            char* out = chunk.get() + used;
            out = ShortCopy(out, text.data(), text.size());
            ++separators;
            *out++ = separators <= 7 ? FieldEnd : RecordEnd;
            used = static_cast<std::size_t>(out - chunk.get());
        }
    }
    return used == 0 || put({chunk.get(), used});
}
