#pragma once

#include <QString>

// The title a new bookmark gets from its source text (the selected text, else the page's text):
// on one line, with each run of white space (line breaks included) made one space and none at
// either end, its first 30 user-perceived characters; "Untitled" when that is empty.
QString ZVBookmarkTitleFrom(const QString& source);
