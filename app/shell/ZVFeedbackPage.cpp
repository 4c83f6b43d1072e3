#include "shell/ZVFeedbackPage.h"

#include "desktop/ExternalURL.h"
#include "foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace ZVFeedbackPage {

void registerDefault()
{
    UserDefaults::standard().registerDefaults({{QString::fromLatin1(kAddressKey), QString()}});
}

QUrl url()
{
    const QVariant stored = UserDefaults::standard().value(QString::fromLatin1(kAddressKey));
    if (stored.typeId() != QMetaType::QString)
        return {};
    QUrl address(stored.toString().trimmed(), QUrl::StrictMode);
    if (!address.isValid() || (address.scheme() != u"http" && address.scheme() != u"https"))
        return {};
    QString process = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (process.isEmpty())
        process = QCoreApplication::applicationName();
    const QByteArray item = "source=" + QUrl::toPercentEncoding(process);
    const QByteArray query = address.query(QUrl::FullyEncoded).toLatin1();
    address.setQuery(QString::fromLatin1(query.isEmpty() ? item : query + '&' + item), QUrl::StrictMode);
    if (!ExternalURL::isOpenable(address))
        return {};
    return address;
}

} // namespace ZVFeedbackPage
