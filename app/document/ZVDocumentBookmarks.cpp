#include "document/ZVDocument.h"

#include "document/ZVBookmarkLoading.h"

// Every document the program opens has a bookmark list, possibly empty, from the moment it is made.
void ZVDocument::loadBookmarks()
{
    m_bookmarks.emplace();
    ZVLoadBookmarks(*this);
}
