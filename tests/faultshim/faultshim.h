#pragma once

// A test program whose file calls fail on demand: see faultshim.cpp.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

// Null unless the shim is preloaded.
extern "C" void quillbarn_faults_arm(const char* folder, const char* rules) __attribute__((weak));
// How often `call` was made on the folder's files since it was armed.
extern "C" int quillbarn_faults_count(const char* call) __attribute__((weak));

// Called first thing in main: starts the program again with the shim at
// `shim` preloaded, unless it is. False when it could not be loaded.
inline bool PreloadFaultShim(char** argv, const char* shim) {
    if (quillbarn_faults_arm) return true;
    if (std::getenv("QUILLBARN_FAULT_SHIM") == nullptr) {
        ::setenv("QUILLBARN_FAULT_SHIM", shim, 1);
        ::setenv("LD_PRELOAD", shim, 1);
        // A sanitizer's runtime wants to come first; the shim wraps it.
        const char* options = std::getenv("ASAN_OPTIONS");
        std::string asan = options ? std::string(options) + ":" : std::string();
        ::setenv("ASAN_OPTIONS", (asan + "verify_asan_link_order=0").c_str(), 1);
        ::execv("/proc/self/exe", argv);
    }
    std::fprintf(stderr, "the fault shim %s did not load\n", shim);
    return false;
}
