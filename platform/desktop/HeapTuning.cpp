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

void giveBackFreeHeapEnds()
{
#ifdef __GLIBC__
    // Setting either fixes both: the C library stops adjusting them itself. The mapping limit
    // matches the one MuPDF's own allocator and page images already use.
    mallopt(M_MMAP_THRESHOLD, int(kOwnMappingFrom));
    mallopt(M_TRIM_THRESHOLD, int(kFreeHeapEndKept));
#endif
}

} // namespace HeapTuning
