#pragma once

#include <QHash>
#include <QHashFunctions>
#include <QImage>

#include <cstdint>
#include <limits>
#include <vector>

// Identifies one rendered tile: a page (by a serial number that is never reused, and its content
// generation), the device scale it was drawn at, and its cell in that scale's grid. Cell (-1, -1) is the page's low-resolution
// preview, shown until sharp tiles arrive.
struct PDFTileKey {
    quint64 page = 0;
    quint32 generation = 0;
    quint32 scaleKey = 0;
    int column = 0;
    int row = 0;

    bool isPreview() const { return column < 0; }
    bool operator==(const PDFTileKey&) const = default;
};

inline size_t qHash(const PDFTileKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.page, key.generation, key.scaleKey, key.column, key.row);
}

// Something that shows tiles of the cache (a view, a thumbnail list). It tells how many bytes of
// tiles what it shows needs, and how far each of its tiles is from what it shows, in screens.
class PDFTileCacheClient {
public:
    virtual ~PDFTileCacheClient() = default;
    // Bytes of tiles for what is shown now and what is drawn ahead of it.
    virtual qint64 tileBytesWanted() const = 0;
    // 0 for a tile on screen, growing with the distance from the screen (in screen heights);
    // PDFTileCache::kNotMine for tiles the client does not show.
    virtual double tileDistance(const PDFTileKey& key) const = 0;
};

// Rendered tiles within a budget that follows what the clients show: the sum of what they
// want, never less than a small minimum. Over budget, the tiles farthest from every screen go
// first (the least recently used of equally far ones first); a tile on a screen is never
// dropped. Main thread only.
class PDFTileCache {
public:
    static constexpr double kNotMine = std::numeric_limits<double>::infinity();
    // Enough for a view that is not shown (tests, offscreen rendering) to keep a screen or two.
    static constexpr qint64 kDefaultMinimumBudget = 24ll << 20;

    explicit PDFTileCache(qint64 minimumBudgetBytes = kDefaultMinimumBudget);

    // The cache every view of the process shares, so the budget holds however many views exist.
    static PDFTileCache& shared();
    // A page serial for tile keys; each call gives a new one.
    static quint64 newPageSerial();

    // Device scale to the key used in tile keys (1/1024 steps, so near-equal scales share tiles).
    static quint32 scaleKeyFor(double deviceScale);
    static double scaleForKey(quint32 key) { return key / 1024.0; }

    // Clients stay registered until removed; a client removes itself before it goes. The tiles
    // of a client that goes go with it: their page serials are its own and never come back, so
    // nobody could show them again, and under the minimum budget they would stay for good.
    void addClient(PDFTileCacheClient* client);
    void removeClient(PDFTileCacheClient* client);
    // A client's wants or screen changed: the budget follows, and far tiles go when it shrank.
    void clientsChanged() { trim(); }

    void insert(const PDFTileKey& key, const QImage& image);
    // A null image when absent. Looking a tile up makes it the most recently used.
    QImage find(const PDFTileKey& key);
    bool contains(const PDFTileKey& key) const { return m_entries.contains(key); }
    // Lets one tile go, as the budget would.
    void remove(const PDFTileKey& key);
    void clear();

    // Distance of a tile from the nearest screen of any client (kNotMine when nobody shows it).
    double distanceOf(const PDFTileKey& key) const;

    qint64 budgetBytes() const;
    qint64 minimumBudgetBytes() const { return m_minimumBudget; }
    void setMinimumBudgetBytes(qint64 bytes);
    qint64 usedBytes() const { return m_usedBytes; }
    int count() const { return int(m_entries.size()); }

private:
    struct Entry {
        QImage image;
        qint64 cost = 0;
        quint64 lastUse = 0;
    };
    void trim();
    // Lets go of every tile no client claims.
    void dropUnclaimed();

    QHash<PDFTileKey, Entry> m_entries;
    std::vector<PDFTileCacheClient*> m_clients;
    qint64 m_minimumBudget;
    qint64 m_usedBytes = 0;
    quint64 m_useClock = 0;
};
