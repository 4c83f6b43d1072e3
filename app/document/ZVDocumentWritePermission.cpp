#include "document/ZVDocument.h"

#include "document/ZVAlertPresenter.h"

#include "foundation/FileNames.h"
#include "foundation/MainQueue.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Whether the program can save over the file at `path`. A save writes a new file beside the old
// one and renames it over it, so the folder must take new files as well; and a file the user has
// made read-only is never replaced. A file that has gone away is simply written anew. The test
// uses the effective identity, the one the writes run with.
bool canSaveFileAt(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray file = FileNames::bytesFromFileName(path);
    const QByteArray folder = FileNames::bytesFromFileName(QFileInfo(path).absolutePath());
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    if (::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) == 0)
        return true;
    return errno == ENOENT;
}

QString displayPath(const QUrl& url)
{
    return url.isLocalFile() ? FileNames::displayedFileName(FileNames::pathFromFileURL(url)) : url.toString();
}

void showNoWritePermissionAlert(const QUrl& url)
{
    ZVAlert alert;
    alert.style = ZVAlert::Style::critical;
    alert.messageText =
        QStringLiteral("You don\u2019t have permission to save the file \"") + displayPath(url) + QStringLiteral("\".");
    alert.informativeText = QStringLiteral("To view or change permissions, select the item in the file manager, "
                                           "choose Properties and open the Permissions tab.");
    ZVAlertPresenter::current().runModal(alert);
}

} // namespace

void ZVDocument::checkWritePermission()
{
    // Without a file there is nothing to test yet; the first change after a file has been set
    // runs the test.
    if (m_fileURL.isEmpty() || m_hasCheckedWritePermission)
        return;
    m_hasCheckedWritePermission = true;
    if (m_fileURL.isLocalFile() && canSaveFileAt(FileNames::pathFromFileURL(m_fileURL)))
        return;
    // The warning comes a moment later so that the change that caused it is finished and shown;
    // it names the file as it was at the time of the test, whatever happens to the document.
    const QUrl url = m_fileURL;
    MainQueue::after(MainQueue::seconds(0.6), [url] { showNoWritePermissionAlert(url); });
}
