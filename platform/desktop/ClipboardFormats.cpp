#include "desktop/ClipboardFormats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>

#include <optional>

namespace ClipboardFormats {

namespace {

std::optional<QStringList>& cache()
{
    static std::optional<QStringList> formats;
    return formats;
}

void forgetOnChange()
{
    static bool watching = false;
    if (watching || !qApp)
        return;
    watching = true;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, qApp, [] { cache().reset(); });
    // Without the X server's notice of a new owner a change would go unseen: coming to the front,
    // where a copy in another program is usually followed by a paste here, asks again.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            cache().reset();
    });
}

} // namespace

QStringList offered()
{
    if (!qApp)
        return {};
    forgetOnChange();
    if (!cache()) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        cache() = data ? data->formats() : QStringList();
    }
    return *cache();
}

bool offers(const QString& mimeType)
{
    return offered().contains(mimeType);
}

bool offersText()
{
    return offers(QStringLiteral("text/plain"));
}

} // namespace ClipboardFormats
