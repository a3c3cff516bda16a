#pragma once

// How the process's memory allocator is set up, before anything else runs:
// main() applies it, and so do the benchmarks that run the program's parts
// as main() does.
class AllocatorSettings {
public:
    static void Apply();
};
