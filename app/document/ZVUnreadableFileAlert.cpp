/*
 * Logs why a file cannot be read and queues an alert that names only its URL, percent-decoded for
 * reading.
 */
#include "document/ZVUnreadableFileAlert.h"

#include "document/ZVAlertPresenter.h"
#include "foundation/MainQueue.h"

#include <QDebug>

void presentUnreadableFileAlert(const QUrl& url, const PDFError& reason)
{
    const QByteArray encoded = url.toEncoded();
    QString text = QUrl::fromPercentEncoding(encoded);
    if (text.isEmpty())
        text = QString::fromUtf8(encoded);
    qWarning().noquote() << QStringLiteral("Can't read file \"%1\": %2").arg(text, reason.message);
    ZVAlert alert;
    alert.messageText = QStringLiteral("Can't read file: \"%1\"").arg(text);
    // The alert is captured by value, as this function has returned when it is shown.
    MainQueue::async([alert] { ZVAlertPresenter::current().runModal(alert); });
}
