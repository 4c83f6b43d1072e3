#include "tabwin/TabURL.h"

#include "foundation/FileNames.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString localKey(const QUrl& url)
{
    const QFileInfo info(FileNames::pathFromFileURL(url));
    const QString canonical = FileNames::canonicalPath(info.filePath()); // empty when the file does not exist
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

bool tabURLMatches(const QString& tabUrl, const QUrl& wanted)
{
    if (tabUrl.isEmpty() || wanted.isEmpty() || !wanted.isValid())
        return false;
    const QUrl have(tabUrl);
    if (!have.isValid())
        return false;
    if (have.isLocalFile() && wanted.isLocalFile())
        return localKey(have) == localKey(wanted);
    const auto form = QUrl::RemoveFragment | QUrl::NormalizePathSegments;
    return have.adjusted(form) == wanted.adjusted(form);
}
