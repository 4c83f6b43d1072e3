#include "ZVBookmarkData.h"

#include "foundation/FileNames.h"

#include <QStringDecoder>
#include <QtDebug>

#include <optional>

namespace {

// A path never needs more; anything larger is not an item we wrote.
constexpr qsizetype kMaxItemBytes = 64 * 1024;

std::optional<QByteArray> encode(const QUrl& url)
{
    if (!url.isValid())
        return std::nullopt;
    const QString text = absoluteStringWithoutQueryString(url);
    if (text.isEmpty())
        return std::nullopt;
    return text.toUtf8();
}

std::optional<QUrl> decode(const QByteArray& item)
{
    if (item.isEmpty() || item.size() > kMaxItemBytes)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(item);
    if (utf8.hasError())
        return std::nullopt;
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    // Only files of this machine can be reopened: an absolute path and no remote host.
    const QString host = url.host();
    if (!(host.isEmpty() || host == QLatin1String("localhost")))
        return std::nullopt;
    url.setHost(QString()); // "localhost" names this machine; without it the path is a plain local one
    if (!FileNames::pathFromFileURL(url).startsWith(u'/'))
        return std::nullopt;
    return url;
}

QList<QUrl> decodeAll(const QList<QByteArray>& items)
{
    QList<QUrl> urls;
    for (const QByteArray& item : items) {
        // No platform bookmark form exists here: every item is read as the URL text that the
        // encoder writes, the form stored lists may hold from any version.
        qWarning().noquote() << QStringLiteral("[Decode URL] %1")
                                    .arg(QStringLiteral("not resolvable bookmark data; reading it as URL text"));
        if (std::optional<QUrl> url = decode(item))
            urls.append(*url);
    }
    return urls;
}

} // namespace

QString absoluteStringWithoutQueryString(const QUrl& url)
{
    if (!url.hasQuery() || url.query().isEmpty())
        return url.toString(QUrl::FullyEncoded);
    QUrl stripped;
    stripped.setScheme(url.scheme());
    stripped.setHost(url.host());
    stripped.setPath(url.path().isEmpty() ? QStringLiteral("/") : url.path());
    return stripped.toString(QUrl::FullyEncoded);
}

QList<QByteArray> ZVBookmarkDataFromURLs(const QList<QUrl>& urls)
{
    QList<QByteArray> items;
    for (const QUrl& url : urls) {
        if (std::optional<QByteArray> item = encode(url))
            items.append(*item);
        else
            qWarning().noquote() << QStringLiteral("Encoding URL failed: %1").arg(url.toString());
    }
    return items;
}

QList<QByteArray> ZVBookmarkDataFromURLs(const QVariantList& urls)
{
    QList<QUrl> list;
    for (const QVariant& v : urls) {
        if (v.typeId() == QMetaType::QUrl)
            list.append(v.toUrl());
    }
    return ZVBookmarkDataFromURLs(list);
}

QList<QUrl> ZVURLsFromBookmarkData(const QList<QByteArray>& items)
{
    return decodeAll(items);
}

QList<QUrl> ZVURLsFromBookmarkData(const QVariantList& items)
{
    QList<QByteArray> list;
    for (const QVariant& v : items) {
        if (v.typeId() == QMetaType::QByteArray)
            list.append(v.toByteArray());
    }
    return decodeAll(list);
}
