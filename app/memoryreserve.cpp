#include "app/memoryreserve.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Enough for the error box and a repaint of the window.
constexpr std::size_t ReserveSize = std::size_t{16} << 20;

// Either thread of an evaluation may be the one that runs out.
std::atomic<void*> reserve{nullptr};

void GiveUpReserve() {
    std::free(reserve.exchange(nullptr));
    throw std::bad_alloc();
}

}  // namespace

void MemoryReserve::Install() {
    Renew();
    std::set_new_handler(GiveUpReserve);
}

void MemoryReserve::Renew() {
    if (reserve.load() != nullptr) return;
    void* taken = std::malloc(ReserveSize);
    void* none = nullptr;
    if (taken && !reserve.compare_exchange_strong(none, taken)) std::free(taken);
}
