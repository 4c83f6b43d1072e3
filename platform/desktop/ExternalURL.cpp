#include "desktop/ExternalURL.h"

#include <QDesktopServices>
#include <QtGlobal>

namespace ExternalURL {

bool isOpenable(const QUrl& url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    if (url.toEncoded().size() > kMaxLength)
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        return !url.host().isEmpty();
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return false;
}

} // namespace ExternalURL

bool openExternalURL(const QUrl& url)
{
    if (!ExternalURL::isOpenable(url)) {
        qWarning("Not opening the link %s: only web and mail links are opened",
                 qUtf8Printable(url.toDisplayString().left(200)));
        return false;
    }
    return QDesktopServices::openUrl(url);
}
