#pragma once

#include <QString>
#include <QUrl>

// Whether a tab whose URL string is `tabUrl` shows the resource `wanted`.
//
// Two names of one local file match even when they differ in spelling (relative segments,
// symbolic links, a fragment or query such as a page index): a file opened twice would get
// two independent editors whose saves overwrite each other. Other URLs match when they are
// equal apart from the fragment. A tab without a URL, or an empty `wanted`, matches nothing.
bool tabURLMatches(const QString& tabUrl, const QUrl& wanted);
