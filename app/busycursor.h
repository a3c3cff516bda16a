#pragma once

#include <QApplication>

// The wait pointer while a load, a save or an evaluation runs, so a long one
// shows the window is busy; restored however the work ends.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// What `work` returns, worked out under the wait pointer.
template <typename Work>
auto WhileBusy(Work&& work) {
    BusyCursor busy;
    return work();
}
