#include "shell/ZVWorkspace.h"

#include "desktop/ExternalURL.h"
#include "desktop/FileManager.h"

#include <utility>

namespace {

ZVWorkspace*& installed()
{
    static ZVWorkspace* workspace = nullptr;
    return workspace;
}

} // namespace

bool ZVWorkspace::openURL(const QUrl& url)
{
    return openExternalURL(url);
}

bool ZVWorkspace::activateFileViewerSelectingURLs(const QList<QUrl>& urls)
{
    return FileManager::activateFileViewerSelectingURLs(urls);
}

ZVWorkspace& ZVWorkspace::shared()
{
    static ZVWorkspace desktop;
    return installed() ? *installed() : desktop;
}

ZVWorkspace* ZVWorkspace::setShared(ZVWorkspace* workspace)
{
    return std::exchange(installed(), workspace);
}
