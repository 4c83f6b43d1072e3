#include "document/ZVDocumentReadAhead.h"

#include "document/ZVDocumentReader.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ZVDocumentReadAhead {

namespace {

std::vector<std::unique_ptr<ZVDocumentReader>>& reads()
{
    static std::vector<std::unique_ptr<ZVDocumentReader>> started;
    return started;
}

auto findRead(const QUrl& file)
{
    const QUrl wanted = file.adjusted(QUrl::RemoveFragment);
    return std::find_if(reads().begin(), reads().end(),
                        [&wanted](const std::unique_ptr<ZVDocumentReader>& read) { return read->url() == wanted; });
}

} // namespace

void start(const QUrl& file)
{
    if (!file.isLocalFile() || findRead(file) != reads().end())
        return;
    reads().push_back(std::make_unique<ZVDocumentReader>(file.adjusted(QUrl::RemoveFragment)));
}

std::unique_ptr<ZVDocumentReader> take(const QUrl& file)
{
    const auto found = findRead(file);
    if (found == reads().end())
        return nullptr;
    std::unique_ptr<ZVDocumentReader> read = std::move(*found);
    reads().erase(found);
    return read;
}

void dropAll()
{
    const auto dropped = std::exchange(reads(), {});
}

int count()
{
    return int(reads().size());
}

} // namespace ZVDocumentReadAhead
