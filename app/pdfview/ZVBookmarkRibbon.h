#pragma once

#include <QString>

// The title a new bookmark gets from its source text (the selected text, else the page's text):
// its first 30 user-perceived characters, nothing trimmed, or "Untitled" when that is empty.
QString ZVBookmarkTitleFrom(const QString& source);
