#pragma once

#include <QUrl>

// Opening links that come from documents. A PDF can carry any URI, and handing an arbitrary
// one to the desktop could start programs or open local files, so only web pages and mail
// addresses go out; everything else is refused.
namespace ExternalURL {

// http and https with a host, and mailto; well formed and of a sane length.
bool isOpenable(const QUrl& url);

inline constexpr qsizetype kMaxLength = 64 * 1024;

} // namespace ExternalURL

// Opens an openable URL with the user's browser or mail program. False when the URL was
// refused or the desktop could not open it.
bool openExternalURL(const QUrl& url);
