/*
 * Keeps pages' text in a list ordered by use, with a map from object number to list position, so
 * lookup, reordering and removal need no scan. The map, the list and the byte total change
 * together under one mutex. The private helpers take no lock themselves and rely on their caller
 * holding it.
 */
#include "pdfkit/core/internal/PageTextCache.h"

#include "pdfkit/core/internal/TextPage.h"

namespace zvmu {

size_t PageTextCache::bytesOf(const TextPage& text)
{
    // Per character its box and quad, its first UTF-16 unit and the unit itself.
    return sizeof(TextPage) + size_t(text.count()) * (sizeof(TextChar) + sizeof(int) + 2 * sizeof(char16_t))
           + text.lines().size() * sizeof(TextLine);
}

std::shared_ptr<const TextPage> PageTextCache::find(int objectNumber)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_byNumber.find(objectNumber);
    if (it == m_byNumber.end())
        return nullptr;
    // Splicing relinks the node in place, so the iterator kept in the map stays valid.
    m_recent.splice(m_recent.begin(), m_recent, it->second);
    return it->second->text;
}

void PageTextCache::insert(int objectNumber, std::shared_ptr<const TextPage> text, bool ofSearchResult)
{
    if (!text)
        return;
    std::lock_guard lock(m_mutex);
    // An older entry for the number must go first, or its node would stay in the list, still
    // counted but out of the map's reach.
    eraseLocked(objectNumber);
    const size_t bytes = bytesOf(*text);
    m_recent.push_front(Entry{objectNumber, std::move(text), bytes, ofSearchResult});
    m_byNumber[objectNumber] = m_recent.begin();
    m_bytes += bytes;
    evict();
}

void PageTextCache::erase(int objectNumber)
{
    std::lock_guard lock(m_mutex);
    eraseLocked(objectNumber);
}

void PageTextCache::eraseLocked(int objectNumber)
{
    if (const auto it = m_byNumber.find(objectNumber); it != m_byNumber.end()) {
        m_bytes -= it->second->bytes;
        m_recent.erase(it->second);
        m_byNumber.erase(it);
    }
}

size_t PageTextCache::letSearchResultsGo()
{
    std::lock_guard lock(m_mutex);
    size_t letGo = 0;
    for (auto it = m_recent.begin(); it != m_recent.end();) {
        if (!it->ofSearchResult) {
            ++it;
            continue;
        }
        letGo += it->bytes;
        m_bytes -= it->bytes;
        // The number is read from the list node, so the map entry goes before the node does.
        m_byNumber.erase(it->objectNumber);
        it = m_recent.erase(it);
    }
    return letGo;
}

size_t PageTextCache::count() const
{
    std::lock_guard lock(m_mutex);
    return m_recent.size();
}

bool PageTextCache::contains(int objectNumber) const
{
    std::lock_guard lock(m_mutex);
    return m_byNumber.contains(objectNumber);
}

size_t PageTextCache::bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

// With a budget of 100 and entries of 60, 50 and 30, newest first, the 30 and then the 50 go,
// leaving 60.
void PageTextCache::evict()
{
    // The page just put in stays, however large.
    while (m_bytes > m_budget && m_recent.size() > 1) {
        m_bytes -= m_recent.back().bytes;
        m_byNumber.erase(m_recent.back().objectNumber);
        m_recent.pop_back();
    }
}

} // namespace zvmu
