/*
 * Hands out the stored turning one notch per call, keeping the rest.
 */
#include "gridview/wheelnotches.h"

namespace {

constexpr int Notch = 120;

}  // namespace

int WheelNotches::Take() {
    if (rest_ < Notch && rest_ > -Notch) return 0;
    const int step = rest_ > 0 ? -1 : 1;
    // With 300 stored, two calls return -1 and leave 60; a third returns 0.
    rest_ += step * Notch;
    return step;
}
