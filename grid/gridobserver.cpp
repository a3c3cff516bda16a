/*
 * Unhooks an ending observer from its store.
 */
#include "grid/gridobserver.h"

#include "grid/gridstore.h"

GridObserver::~GridObserver() {
    // Null if the store ended first.
    if (heard_) heard_->SetObserver(nullptr);
}
