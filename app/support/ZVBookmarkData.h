#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantList>

// Remembering files across launches (the list of last opened windows in the user defaults).
// There is no sandbox to grant access here, so the bookmark data of a file URL is the URL's text
// without its query, in UTF-8. The decoder accepts exactly that and rejects anything else.

// One item per element that is a QUrl, in order; other elements are skipped, and a URL whose text
// cannot be made is left out with the warning "Encoding URL failed: <url>".
QList<QByteArray> ZVBookmarkDataFromURLs(const QVariantList& urls);
QList<QByteArray> ZVBookmarkDataFromURLs(const QList<QUrl>& urls);

// The file URLs read back from the items, in order. Elements that are not byte arrays, bytes that
// are not UTF-8 text of an absolute file URL, and oversized items are left out.
QList<QUrl> ZVURLsFromBookmarkData(const QVariantList& items);
QList<QUrl> ZVURLsFromBookmarkData(const QList<QByteArray>& items);

// The URL's encoded text; with a non-empty query, only scheme, host and path (at least "/") are
// kept, so port, user, password and fragment go too. Without a query the text is unchanged.
QString absoluteStringWithoutQueryString(const QUrl& url);
