/*
 * Shares a range of rows between the calling thread, which claims chunks from the first upwards,
 * and a worker, which claims them from the last downwards. The worker only reads the grid and
 * packs its results into bytes; WriteAll makes the grid writes, evaluating the chunks it claims
 * and replaying the recorded ones. A chunk's owner settles who works on it, and its state tells
 * WriteAll when the record may be read.
 */
#include "calc/rowsahead.h"

#include "calc/exception.h"

#include <cerrno>
#include <cstddef>

#include <sched.h>

int RowsAhead::AllowedCpus() {
    // A mask wider than cpu_set_t's is refused with EINVAL: ask again with
    // a larger set.
    for (int cpus = CPU_SETSIZE; cpus <= 1 << 20; cpus *= 2) {
        const auto release = [](cpu_set_t* set) { CPU_FREE(set); };
        const std::unique_ptr<cpu_set_t, decltype(release)> set(CPU_ALLOC(cpus), release);
        if (!set) break;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        if (::sched_getaffinity(0, size, set.get()) == 0) return CPU_COUNT_S(size, set.get());
        if (errno != EINVAL) break;
    }
    // May be 0, which the standard library returns when the number is unknown.
    return static_cast<int>(std::thread::hardware_concurrency());
}

RowsAhead::RowsAhead(const GridStore& grid, const AnsiString& commission, const NumberFormatSettings& settings,
                     int first, int end, const RowsAheadParameters& parameters)
    : grid_(grid),
      commission_(commission),
      settings_(settings),
      chunkClaimed_(parameters.chunkClaimed),
      chunkRows_(std::max(parameters.chunkRows, 1)),
      first_(first),
      end_(end),
      count_((end - first + chunkRows_ - 1) / chunkRows_),
      chunks_(std::make_unique<Chunk[]>(static_cast<std::size_t>(count_))),
      reading_(grid),
      thread_([this] { Work(); }) {}

// The flag is looked at between chunks, so the join waits for a chunk in progress to finish. The
// join has to come before the members the worker uses are destroyed.
RowsAhead::~RowsAhead() {
    stop_.store(true, std::memory_order_relaxed);
    thread_.join();
}

void RowsAhead::WriteAll(GridStore& grid, RowEvaluator& evaluator) {
    for (int c = 0; c < count_; ++c) {
        Chunk& chunk = chunks_[static_cast<std::size_t>(c)];
        if (!Claim(chunk, Front)) {
            // The acquire pairs with the release store in Work, making the record and its failure
            // visible here.
            chunk.state.wait(Working, std::memory_order_acquire);
            if (chunk.state.load(std::memory_order_acquire) == Recorded) {
                Replay(grid, c, chunk);
                continue;
            }
        }
        // Reached for a chunk claimed here and for an abandoned one, whose partial record is
        // ignored.
        for (int row = First(c); row < End(c); ++row) EvaluateAndWrite(grid, evaluator, row);
    }
}

bool RowsAhead::Claim(Chunk& chunk, Owner owner) {
    int unclaimed = Unclaimed;
    return chunk.owner.compare_exchange_strong(unclaimed, owner, std::memory_order_acq_rel);
}

void RowsAhead::Work() {
    RowEvaluator evaluator(grid_, commission_, settings_);
    for (int c = count_ - 1; c >= 0 && !stop_.load(std::memory_order_relaxed); --c) {
        // The front claims upwards without gaps, so one lost claim means that all lower chunks are
        // taken or will be.
        Chunk& chunk = chunks_[static_cast<std::size_t>(c)];
        // The front has come this far: the rest is its own.
        if (!Claim(chunk, Back)) return;
        bool failed = false;
        try {
            if (chunkClaimed_) chunkClaimed_(c);
            failed = !Record(evaluator, c, chunk);
            chunk.state.store(Recorded, std::memory_order_release);
        } catch (...) {
            // Out of memory for the record, say: the front meets it itself.
            chunk.state.store(Abandoned, std::memory_order_release);
            failed = true;
        }
        // Must follow the state change, or WriteAll could wake, still see Working and sleep on.
        chunk.state.notify_one();
        // The chunks before a failure are the front's.
        if (failed) return;
    }
}

bool RowsAhead::Record(RowEvaluator& evaluator, int c, Chunk& chunk) const {
    chunk.results.reserve(static_cast<std::size_t>(End(c) - First(c)) * 40);
    for (int row = First(c); row < End(c); ++row) {
        try {
            evaluator.Evaluate(row);
        } catch (const Exception&) {
            // Only the calculation's own failures are recorded; anything
            // else abandons the chunk to the front, which meets it again.
            chunk.failure = std::current_exception();
        }
        // Also done for a failing row, so that its partial writes are replayed. The bytes are
        // copied now because the next Evaluate reuses the buffers.
        Append(chunk.results, evaluator);
        if (chunk.failure) return false;
    }
    return true;
}

void RowsAhead::Append(std::string& results, const RowEvaluator& evaluator) {
    const unsigned written = evaluator.Written();
    // One byte holds the mask, so this format allows at most eight columns. A row that wrote just
    // "0" in column 1 becomes the bytes 2, 1 and '0'.
    results.push_back(static_cast<char>(written));
    for (int col = 0; col < GridStore::ColCount; ++col) {
        if (!(written & (1u << col))) continue;
        const std::string_view text = evaluator.Texts()[col];
        results.push_back(static_cast<char>(text.size()));
        results.append(text);
    }
}

void RowsAhead::Replay(GridStore& grid, int c, Chunk& chunk) const {
    const char* p = chunk.results.data();
    const char* const end = p + chunk.results.size();
    // Row numbers are not recorded: they follow from the order, and a record cut short by a
    // failure ends at the failing row.
    for (int row = First(c); p != end; ++row) {
        const auto written = static_cast<unsigned char>(*p++);
        GridStore::RowTexts texts{};
        for (int col = 0; col < GridStore::ColCount; ++col) {
            if (!(written & (1u << col))) continue;
            const auto length = static_cast<unsigned char>(*p++);
            texts[col] = std::string_view(p, length);
            p += length;
        }
        grid.SetCells(row, texts, written);
    }
    // Thrown after the loop, so the failing row's writes are already in the grid.
    if (chunk.failure) std::rethrow_exception(chunk.failure);
    // Swapping with an empty string gives the memory back at once, where clear() would normally
    // keep the capacity.
    std::string().swap(chunk.results);
}
