#pragma once

#include <functional>

// How EvaluateRows shares a large grid's rows with a second thread. The
// defaults are the program's; a test makes the chunks small and shares a
// grid on one CPU too, to reach every state of the two threads anywhere.
struct RowsAheadParameters {
    // Rows the threads claim at a time.
    int chunkRows = 1024;
    // Below this many chunks the second thread would not pay for its start.
    int minChunks = 8;
    // The CPUs the process must be allowed to run on (RowsAhead::AllowedCpus):
    // pinned to one, the second thread would only take turns with this one
    // and slow the run down.
    int minCpus = 2;
    // Called in the second thread once it has claimed a chunk, before working
    // it out; what it throws abandons the chunk to the first thread. Tests
    // order the two threads with it.
    std::function<void(int chunk)> chunkClaimed;
};
