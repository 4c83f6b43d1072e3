#include "document/ZVDocument.h"

#include <utility>

namespace {

ZVDocument::SaveHandler& saveHandler()
{
    static ZVDocument::SaveHandler handler;
    return handler;
}

ZVDocument::SaveIntoHandler& saveIntoHandler()
{
    static ZVDocument::SaveIntoHandler handler;
    return handler;
}

} // namespace

ZVDocument::SaveIntoHandler ZVDocument::setSaveIntoHandler(SaveIntoHandler handler)
{
    return std::exchange(saveIntoHandler(), std::move(handler));
}

ZVDocument::SaveHandler ZVDocument::setSaveHandler(SaveHandler handler)
{
    return std::exchange(saveHandler(), std::move(handler));
}

bool ZVDocument::save()
{
    // The saver keeps the document alive until it has been written, so it needs an owning
    // pointer; a document that no std::shared_ptr holds cannot be handed over.
    auto self = std::static_pointer_cast<ZVDocument>(weak_from_this().lock());
    const SaveHandler& handler = saveHandler();
    if (!self || !handler)
        return false;
    return handler(self);
}

bool ZVDocument::saveAs(const QUrl& url)
{
    const SaveIntoHandler& handler = saveIntoHandler();
    auto self = std::static_pointer_cast<ZVDocument>(weak_from_this().lock());
    return handler && self && !url.isEmpty() && handler(self, url);
}

bool ZVDocument::takeFirstShowingOf(const QString& notice)
{
    if (m_noticesShown.contains(notice))
        return false;
    m_noticesShown.insert(notice);
    return true;
}
