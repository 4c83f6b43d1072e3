#include "desktop/HeapTuning.h"

#include <cstdlib> // says whether this is the GNU C library

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace HeapTuning {

void mergeFreedBlocksAsTheyGo()
{
#ifdef __GLIBC__
    // Fast bins off; the per-thread caches in front of them stay, so the hottest small blocks
    // are still reused without a lock.
    mallopt(M_MXFAST, 0);
#endif
}

} // namespace HeapTuning
