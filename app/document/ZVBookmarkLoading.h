#pragma once

class ZVDocument;

// Fills the document's (empty) bookmark list from its file: first the bookmarks of the older
// extended attribute, which is migrated once (and the document then saved), then those of the
// bookmark folder of the outline. The folder leaves the outline; items in it that are not
// bookmarks stay in the outline where the folder was.
void ZVLoadBookmarks(ZVDocument& document);

// Whether the document's outline has an item of its own table of contents. The bookmarks
// folder heads the outline of every file the program has saved, empty or not; it does not
// count, whether it is still in the outline or was taken out when the bookmarks were read
// (which leaves an outline root with nothing in it). Reads the outline only when the folder is
// still at its head; otherwise the file's outline is only looked at, not read.
bool ZVHasTableOfContents(ZVDocument& document);
