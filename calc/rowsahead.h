#pragma once

#include "calc/ansistring.h"
#include "calc/numberformatsettings.h"
#include "calc/numbertext.h"
#include "calc/rowevaluator.h"
#include "calc/rowsaheadparameters.h"
#include "grid/gridstore.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// Rows are independent until the first that fails, so a second core can work
// out rows while this thread evaluates and writes the ones before them. The
// rows go in chunks: this thread takes them from the front, in order, the
// other thread from the back, recording what each row ends with; each chunk
// goes to whichever thread claims it first. Where they meet, this thread
// writes the recorded chunks in order, and the first failure in that order
// ends the run with exactly the writes a single thread makes. A busy second
// core costs at most the wait for the one chunk it is working on.
//
// While both threads run, only rows that are stored already are evaluated:
// writing those never grows the store's table of rows, which the other thread
// reads (GridStore's contract for threads).
class RowsAhead {
public:
    // The CPUs this process may run on now: its affinity mask, not the CPUs
    // online. Pinned to one CPU, the second thread would only take turns with
    // this one and slow the run down.
    static int AllowedCpus();

    // Starts the second thread on rows first..end-1, which must be stored
    // rows, evaluated under `settings` in chunks of parameters.chunkRows;
    // throws std::system_error when no thread can be had.
    RowsAhead(const GridStore& grid, const AnsiString& commission, const NumberFormatSettings& settings, int first,
              int end, const RowsAheadParameters& parameters = {});
    ~RowsAhead();
    RowsAhead(const RowsAhead&) = delete;
    RowsAhead& operator=(const RowsAhead&) = delete;

    // Writes the rows in order; throws the first failure after its row's
    // writes, as the rows evaluated one after another would.
    void WriteAll(GridStore& grid, RowEvaluator& evaluator);

private:
    enum Owner { Unclaimed, Front, Back };
    // A chunk of the other thread: being worked out, recorded, or left to
    // this thread after a failure that is no row's.
    enum State { Working, Recorded, Abandoned };

    static_assert(NumberTextBufferSize < 256, "a written text's length fits its byte");

    struct Chunk {
        // Each row: its written columns' mask, then each written text behind
        // a length byte.
        std::string results;
        std::exception_ptr failure;  // thrown by the last recorded row
        std::atomic<int> owner{Unclaimed};
        std::atomic<int> state{Working};
    };

    int First(int c) const { return first_ + c * chunkRows_; }
    int End(int c) const { return std::min(First(c) + chunkRows_, end_); }

    static bool Claim(Chunk& chunk, Owner owner);
    void Work();

    // False when a row failed: it is the chunk's last.
    bool Record(RowEvaluator& evaluator, int c, Chunk& chunk) const;
    static void Append(std::string& results, const RowEvaluator& evaluator);
    void Replay(GridStore& grid, int c, Chunk& chunk) const;

    const GridStore& grid_;
    const AnsiString& commission_;
    const NumberFormatSettings settings_;
    const std::function<void(int)> chunkClaimed_;
    const int chunkRows_;
    const int first_;
    const int end_;
    const int count_;
    std::unique_ptr<Chunk[]> chunks_;
    const GridStore::SharedReading reading_;
    std::atomic<bool> stop_{false};
    std::thread thread_;  // last: it starts once everything above is set
};
