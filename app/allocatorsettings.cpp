#include "app/allocatorsettings.h"

#include <malloc.h>

void AllocatorSettings::Apply() {
    // A large evaluation's second thread records its rows in blocks that the
    // first frees once it has written them; the allocator would hand every
    // such stretch of the other thread's memory back to the system at once,
    // each time stopping both CPUs to flush their address translations. Up
    // to 32 MB stay for the next use.
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
}
