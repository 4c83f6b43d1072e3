#pragma once

class ZVDocument;

// Fills the document's (empty) bookmark list from its file: first the bookmarks of the older
// extended attribute, which is migrated once (and the document then saved), then those of the
// bookmark folder of the outline. The folder leaves the outline; items in it that are not
// bookmarks stay in the outline where the folder was.
void ZVLoadBookmarks(ZVDocument& document);
