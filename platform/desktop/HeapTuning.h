#pragma once

// How the C library's heap is run for a program that must answer its window at every moment.
namespace HeapTuning {

// Freed small blocks are merged with their neighbours as they are freed, not kept apart in the
// C library's fast bins until a larger request or a large free merges every one of them at once:
// after a document's hundreds of thousands of small objects went, that one merge held the
// window for 30-60 ms (an outline read, a paste let go). Call first thing in main, before any
// thread starts; elsewhere than the GNU C library it does nothing.
void mergeFreedBlocksAsTheyGo();

// Free memory at the end of a heap goes back to the system as soon as it passes
// kFreeHeapEndKept, and blocks of kOwnMappingFrom or more get a mapping of their own, whatever
// sizes were freed before. Each worker thread draws from a heap of its own, and the free end of
// a thread's heap is the one part that giving back freed memory later cannot reach: left to the
// C library, which raises both limits as large blocks come and go, every thread that read,
// searched or drew a closed document's pages kept megabytes of it resident for good. Call first
// thing in main, before any thread starts; elsewhere than the GNU C library it does nothing.
void giveBackFreeHeapEnds();

// Each time a heap's end is given back, the next work on that thread touches fresh pages again:
// at this size a run of saves and searches took a tenth more page faults than under the C
// library's own limits, with no change in their times beyond the machine's noise. At 1 MiB it
// took half as many more, but each of the five or so heaps a closed tab's workers used could
// keep up to 1 MiB.
inline constexpr long kFreeHeapEndKept = 512 * 1024;
inline constexpr long kOwnMappingFrom = 2 * 1024 * 1024;

} // namespace HeapTuning
