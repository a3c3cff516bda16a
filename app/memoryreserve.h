#pragma once

// Memory held back for the moment the rest runs out. The first allocation
// that fails gives it up and fails all the same, so the failure can unwind,
// the grid repaint and the error box come up on what it leaves, instead of
// the program dying in the middle of any of them.
class MemoryReserve {
public:
    // Takes the reserve and has every failed allocation give it up.
    static void Install();
    // Takes the reserve again after it was given up, if memory allows.
    static void Renew();
};
