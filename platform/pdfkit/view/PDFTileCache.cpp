/*
 * Keeps rendered tiles in a hash by key, with a running byte total and a use clock that stamps
 * each insert and each successful find. The registered clients set both the budget and each tile's
 * distance from view. Inserting a tile, removing a client or changing the minimum ends in trim,
 * which measures the total against the budget and evicts by distance, then by age.
 */
#include "pdfkit/view/PDFTileCache.h"

#include <algorithm>
#include <cmath>

PDFTileCache::PDFTileCache(qint64 minimumBudgetBytes)
    : m_minimumBudget(std::max<qint64>(0, minimumBudgetBytes))
{
}

PDFTileCache& PDFTileCache::shared()
{
    static PDFTileCache cache;
    return cache;
}

quint64 PDFTileCache::newPageSerial()
{
    static quint64 next = 0;
    return ++next;
}

quint32 PDFTileCache::scaleKeyFor(double deviceScale)
{
    if (!std::isfinite(deviceScale) || deviceScale <= 0)
        return 1;
    // Rounds to the nearest 1/1024, so 1.5 gives 1536 and 1.5001 gives 1536 too. The clamp keeps a
    // tiny scale from becoming key 0.
    return static_cast<quint32>(std::clamp(std::lround(deviceScale * 1024.0), 1l, 1l << 30));
}

void PDFTileCache::addClient(PDFTileCacheClient* client)
{
    if (client && std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end())
        m_clients.push_back(client);
}

void PDFTileCache::removeClient(PDFTileCacheClient* client)
{
    const auto it = std::find(m_clients.begin(), m_clients.end(), client);
    if (it == m_clients.end())
        return;
    m_clients.erase(it);
    // The client must be off the list by now, or it would still claim its own tiles. After the
    // last client leaves, every distance is kNotMine and the cache empties.
    dropUnclaimed();
    trim();
}

void PDFTileCache::dropUnclaimed()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (distanceOf(it.key()) == kNotMine) {
            m_usedBytes -= it->cost;
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

qint64 PDFTileCache::budgetBytes() const
{
    qint64 wanted = 0;
    // With a 24 MB minimum, wants of 30 and 10 MB give 40 MB, while 5 and 10 MB give 24 MB.
    for (const PDFTileCacheClient* client : m_clients)
        wanted += std::max<qint64>(0, client->tileBytesWanted());
    return std::max(m_minimumBudget, wanted);
}

void PDFTileCache::setMinimumBudgetBytes(qint64 bytes)
{
    m_minimumBudget = std::max<qint64>(0, bytes);
    trim();
}

double PDFTileCache::distanceOf(const PDFTileKey& key) const
{
    double nearest = kNotMine;
    for (const PDFTileCacheClient* client : m_clients)
        nearest = std::min(nearest, client->tileDistance(key));
    return nearest;
}

void PDFTileCache::insert(const PDFTileKey& key, const QImage& image)
{
    if (image.isNull())
        return;
    const qint64 cost = std::max<qint64>(1, image.sizeInBytes());
    Entry& entry = m_entries[key];
    // A new entry has cost 0 and adds its full size; a replaced one adds just the difference.
    m_usedBytes += cost - entry.cost;
    entry.image = image;
    entry.cost = cost;
    entry.lastUse = ++m_useClock;
    // The tile just inserted can itself be evicted here, so the entry reference must not be used
    // afterwards.
    trim();
}

QImage PDFTileCache::find(const PDFTileKey& key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return {};
    it->lastUse = ++m_useClock;
    return it->image;
}

void PDFTileCache::remove(const PDFTileKey& key)
{
    const auto entry = m_entries.constFind(key);
    if (entry == m_entries.cend())
        return;
    m_usedBytes -= entry->cost;
    m_entries.erase(entry);
}

void PDFTileCache::clear()
{
    m_entries.clear();
    m_usedBytes = 0;
}

void PDFTileCache::trim()
{
    const qint64 budget = budgetBytes();
    if (m_usedBytes <= budget)
        return;
    // A few hundred tiles at most: ranking them all is cheaper than keeping an order up to date
    // while the screens move.
    struct Candidate {
        double distance;
        quint64 lastUse;
        PDFTileKey key;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(m_entries.size());
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const double distance = distanceOf(it.key());
        // Distance 0 means on screen. Such tiles are never candidates, so the total can stay above
        // the budget.
        if (distance > 0)
            candidates.push_back({distance, it->lastUse, it.key()});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.distance != b.distance ? a.distance > b.distance : a.lastUse < b.lastUse;
    });
    for (const Candidate& candidate : candidates) {
        if (m_usedBytes <= budget)
            break;
        // Candidates hold copies of the keys, not iterators, because erasing from the hash
        // invalidates iterators.
        const auto it = m_entries.find(candidate.key);
        m_usedBytes -= it->cost;
        m_entries.erase(it);
    }
}
