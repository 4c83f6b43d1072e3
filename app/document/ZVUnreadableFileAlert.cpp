#include "document/ZVUnreadableFileAlert.h"

#include "document/ZVAlertPresenter.h"
#include "foundation/MainQueue.h"

void presentUnreadableFileAlert(const QUrl& url)
{
    const QByteArray encoded = url.toEncoded();
    QString text = QUrl::fromPercentEncoding(encoded);
    if (text.isEmpty())
        text = QString::fromUtf8(encoded);
    ZVAlert alert;
    alert.messageText = QStringLiteral("Can't read file: \"%1\"").arg(text);
    MainQueue::async([alert] { ZVAlertPresenter::current().runModal(alert); });
}
