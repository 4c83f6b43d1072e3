/*
 * Turns a list of URLs into share entries, each with a closure that does the work.
 * servicesForItems() filters the URLs, looks for the bus services and commands once and keeps the
 * answers in the closures, which filter the files again when they run. Email and Open With pass
 * open descriptors to the desktop portal, and use a command when there is no portal, a file cannot
 * be opened or the portal answers with an error. Portal calls are asynchronous, so a true result
 * there does not mean that the portal accepted the request.
 */
#include "desktop/SharingServices.h"

#include "desktop/FileManager.h"
#include "foundation/FileNames.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace SharingServices {

namespace {

// Long enough for a portal that D-Bus has to start first.
constexpr int kPortalTimeoutMs = 10000;

// Keeps existing regular files in the order given, without repeats; folders, remote URLs and file
// URLs that name a host are dropped. The closures call it again because a file may have gone while
// the menu was open.
QList<QUrl> localFiles(const QList<QUrl>& items)
{
    QList<QUrl> files;
    for (const QUrl& url : items)
        if (url.isLocalFile() && url.host().isEmpty() && QFileInfo(FileNames::pathFromFileURL(url)).isFile()
            && !files.contains(url))
            files.append(url);
    return files;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("SharingServices", text);
}

// A read-only descriptor of the file for the portal, which must not have to trust a path from
// a sandboxed caller; invalid when the file cannot be opened.
QDBusUnixFileDescriptor descriptorFor(const QUrl& file)
{
    // O_CLOEXEC keeps the descriptor from being inherited by the programs this process starts.
    const int fd =
        ::open(FileNames::bytesFromFileName(FileNames::pathFromFileURL(file)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QDBusUnixFileDescriptor descriptor(fd); // keeps its own duplicate
    ::close(fd);
    return descriptor;
}

QDBusMessage portalCall(const QString& interface, const QString& method)
{
    return QDBusMessage::createMethodCall(kPortalService, kPortalPath, interface, method);
}

// Sends `call` and runs `fallback` when the portal answers with an error or not at all.
void callPortal(const QDBusConnection& bus, const QDBusMessage& call, std::function<void()> fallback)
{
    // The watcher has no parent and deletes itself once finished. The reply arrives through the
    // event loop, so the fallback runs after the caller has returned.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kPortalTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [fallback = std::move(fallback)](QDBusPendingCallWatcher* finished) {
                         // A timeout, or a reply that does not carry an object path, counts as an
                         // error too.
                         const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                         if (reply.isError()) {
                             qInfo("The desktop portal refused (%s); using the command instead",
                                   qUtf8Printable(reply.error().name()));
                             fallback();
                         }
                         finished->deleteLater();
                     });
}

bool startEmailProgram(const QString& program, const QList<QUrl>& files)
{
    if (program.isEmpty() || files.isEmpty())
        return false;
    QStringList arguments;
    // Two files a and b give: --attach a --attach b.
    for (const QUrl& file : files)
        arguments << QStringLiteral("--attach") << FileNames::pathFromFileURL(file);
    return QProcess::startDetached(program, arguments);
}

bool email(const QDBusConnection& bus, bool hasPortal, const QString& program, const QList<QUrl>& files)
{
    if (files.isEmpty())
        return false;
    if (!hasPortal)
        return startEmailProgram(program, files);
    // The list type must be registered before it can be put into a D-Bus message; registering it
    // again on a later call does no harm.
    qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
    QList<QDBusUnixFileDescriptor> descriptors;
    for (const QUrl& file : files) {
        // One file that cannot be opened sends the whole set to the command, so the attachments
        // stay together in one message.
        QDBusUnixFileDescriptor descriptor = descriptorFor(file);
        if (!descriptor.isValid())
            return startEmailProgram(program, files);
        descriptors.append(descriptor);
    }
    QDBusMessage call = portalCall(kEmailInterface, QStringLiteral("ComposeEmail"));
    QVariantMap options;
    options.insert(QStringLiteral("attachment_fds"), QVariant::fromValue(descriptors));
    call << QString() << options;
    callPortal(bus, call, [program, files] { startEmailProgram(program, files); });
    return true;
}

bool startOpenProgram(const QString& program, const QList<QUrl>& files)
{
    bool started = !files.isEmpty() && !program.isEmpty();
    // startDetached() stands before the && so that it runs for each file even after a failure. If
    // the first of three fails, the other two are still started and the result is false.
    for (const QUrl& file : files)
        started = QProcess::startDetached(program, {FileNames::pathFromFileURL(file)}) && started;
    return started;
}

bool openWith(const QDBusConnection& bus, bool hasPortal, const QString& program, const QList<QUrl>& files)
{
    if (files.isEmpty())
        return false;
    if (!hasPortal)
        return startOpenProgram(program, files);
    // Each file is a request of its own, so one that fails falls back alone while the others stay
    // with the portal.
    for (const QUrl& file : files) {
        const QDBusUnixFileDescriptor descriptor = descriptorFor(file);
        if (!descriptor.isValid()) {
            startOpenProgram(program, {file});
            continue;
        }
        QDBusMessage call = portalCall(kOpenURIInterface, QStringLiteral("OpenFile"));
        // "ask" lets the user choose the application, as Open With promises.
        call << QString() << QVariant::fromValue(descriptor) << QVariantMap{{QStringLiteral("ask"), true}};
        callPortal(bus, call, [program, file] { startOpenProgram(program, {file}); });
    }
    return true;
}

bool copy(const QList<QUrl>& files)
{
    if (files.isEmpty())
        return false;
    auto* data = new QMimeData;
    data->setUrls(files); // text/uri-list
    // GNOME's file managers paste files only from their own format.
    QByteArray copied = "copy";
    QStringList paths;
    for (const QUrl& file : files) {
        // Two files give "copy", then one encoded URL per line, with no newline at the end. The
        // plain text below holds decoded paths instead, for pasting into an editor or terminal.
        copied += '\n' + file.toEncoded();
        paths.append(FileNames::pathFromFileURL(file));
    }
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    data->setText(paths.join(u'\n'));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

} // namespace

// True when the name is running now or the bus could start it on demand. Without a connection
// there is no bus interface to ask, hence the check first.
bool busHasService(const QDBusConnection& bus, const QString& name)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(name).value())
        return true;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    // Blocks the caller for at most two seconds; an error or timeout counts as the service being
    // absent.
    const QDBusReply<QStringList> activatable = bus.call(call, QDBus::Block, 2000);
    return activatable.isValid() && activatable.value().contains(name);
}

// Returns an empty list when no usable file is left, which the picker reports as a dismissal.
// Otherwise all four entries are returned, and one with nothing to carry it out is disabled rather
// than left out.
QList<SharingService> servicesForItems(const QList<QUrl>& items, const QDBusConnection& bus)
{
    const QList<QUrl> files = localFiles(items);
    if (files.isEmpty())
        return {};
    const bool hasPortal = busHasService(bus, kPortalService);
    const bool hasFileManager = busHasService(bus, kFileManagerService);
    const QString xdgEmail = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));

    QList<SharingService> services;
    // The connection, the portal flag and the command path are captured by value, so the entry can
    // be performed after this function has returned.
    services.append(
        {kEmail, tr("Email…"), hasPortal || !xdgEmail.isEmpty(),
         [bus, hasPortal, xdgEmail](const QList<QUrl>& f) { return email(bus, hasPortal, xdgEmail, localFiles(f)); }});
    services.append({kCopy, tr("Copy"), true, [](const QList<QUrl>& f) { return copy(localFiles(f)); }});
    // Without a file manager service the folder is opened, which needs a desktop opener.
    services.append(
        {kShowInFileManager, tr("Show in Files"), hasFileManager || !xdgOpen.isEmpty(),
         [bus](const QList<QUrl>& f) { return FileManager::activateFileViewerSelectingURLs(localFiles(f), bus); }});
    services.append(
        {kOpenWith, tr("Open With…"), hasPortal || !xdgOpen.isEmpty(),
         [bus, hasPortal, xdgOpen](const QList<QUrl>& f) { return openWith(bus, hasPortal, xdgOpen, localFiles(f)); }});
    return services;
}

} // namespace SharingServices
