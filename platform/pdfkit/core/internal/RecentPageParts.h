#pragma once

namespace zvmu {
struct DocCore;
}

// The process keeps the display lists and the text of the pages it used last, whatever their
// document; a document that closes lets go of those of its own pages.
namespace zvpage {

void forgetRecentTextOf(const zvmu::DocCore* core);
void forgetRecentListsOf(const zvmu::DocCore* core);

} // namespace zvpage
