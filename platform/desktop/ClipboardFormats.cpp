#include "desktop/ClipboardFormats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>

#include <optional>

namespace ClipboardFormats {

namespace {

struct Seen {
    quint64 changes = 0;
    std::optional<QStringList> formats;
};

Seen& seen()
{
    static Seen state;
    return state;
}

void noteChange()
{
    ++seen().changes;
    seen().formats.reset();
}

void watchForChanges()
{
    static bool watching = false;
    if (watching || !qApp)
        return;
    watching = true;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, qApp, &noteChange);
    // Without the X server's notice of a new owner a change would go unseen: coming to the front,
    // where a copy in another program is usually followed by a paste here, asks again.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            noteChange();
    });
}

} // namespace

QStringList offered()
{
    if (!qApp)
        return {};
    watchForChanges();
    if (!seen().formats) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        seen().formats = data ? data->formats() : QStringList();
    }
    return *seen().formats;
}

quint64 changeCount()
{
    watchForChanges();
    return seen().changes;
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
