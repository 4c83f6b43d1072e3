#pragma once

// How the C library's heap is run for a program that must answer its window at every moment.
namespace HeapTuning {

// Freed small blocks are merged with their neighbours as they are freed, not kept apart in the
// C library's fast bins until a larger request or a large free merges every one of them at once:
// after a document's hundreds of thousands of small objects went, that one merge held the
// window for 30-60 ms (an outline read, a paste let go). Call first thing in main, before any
// thread starts; elsewhere than the GNU C library it does nothing.
void mergeFreedBlocksAsTheyGo();

} // namespace HeapTuning
