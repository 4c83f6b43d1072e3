/*
 * Keeps compressed page texts in shared blocks, with a hash from object number to block, offset
 * and length. One mutex guards the blocks, the index and the counters, while packing and unpacking
 * run outside it so that threads do not wait on them. Inserting only appends to the last block;
 * erasing only forgets the place, and the bytes are reclaimed later by copying the remaining texts
 * into new blocks.
 */
#include "pdfkit/core/internal/PackedSearchTexts.h"

#include "pdfkit/core/internal/TextPage.h"

#include <algorithm>
#include <cstring>

namespace zvmu {

namespace {

// The fastest compression: the text is packed as a search reads it, and unpacked for every
// search after.
constexpr int kCompressionLevel = 1;

} // namespace

std::shared_ptr<const SearchText> PackedSearchTexts::find(int objectNumber) const
{
    QByteArray packed;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_places.constFind(objectNumber);
        if (it == m_places.cend())
            return nullptr;
        // A deep copy, since once the lock is released an erase may compact the store and free
        // this block.
        packed = QByteArray(m_blocks[size_t(it->block)].get() + it->offset, it->length);
    }
    return std::make_shared<const SearchText>(SearchText::fromText(QString::fromUtf8(qUncompress(packed))));
}

void PackedSearchTexts::insert(int objectNumber, const SearchText& text)
{
    {
        std::lock_guard lock(m_mutex);
        // Spares the compression when the store is full or has the page already.
        if (bytesLocked() >= m_budget || m_places.contains(objectNumber))
            return;
    }
    const QByteArray packed = qCompress(text.text.toUtf8(), kCompressionLevel);
    const int length = int(packed.size());
    std::lock_guard lock(m_mutex);
    // Asked again because another thread may have put the page in while the lock was released.
    if (m_places.contains(objectNumber))
        return;
    const bool fits = !m_blocks.empty() && m_used + length <= m_blockSizes.back();
    // A text longer than a usual block gets one of exactly its own length. What is left of the
    // previous block then stays unused until a compaction.
    const size_t grown = fits ? 0 : std::max<size_t>(blockBytes(), size_t(length));
    if (bytesLocked() + grown > m_budget)
        return;
    if (!fits) {
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(grown));
        m_blockSizes.push_back(int(grown));
        m_used = 0;
    }
    std::memcpy(m_blocks.back().get() + m_used, packed.constData(), size_t(length));
    m_places.insert(objectNumber, Place{int(m_blocks.size()) - 1, m_used, length});
    m_used += length;
}

void PackedSearchTexts::erase(int objectNumber)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_places.find(objectNumber);
    if (it == m_places.end())
        return;
    m_erased += size_t(it->length);
    m_places.erase(it);
    if (m_erased >= blockBytes())
        compactLocked();
}

// The caller holds the mutex. Old and new blocks exist side by side until the copying is done, so
// memory use rises for that time.
void PackedSearchTexts::compactLocked()
{
    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<int> sizes;
    int used = 0;
    for (Place& place : m_places) {
        if (blocks.empty() || used + place.length > sizes.back()) {
            const size_t size = std::max<size_t>(blockBytes(), size_t(place.length));
            blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
            sizes.push_back(int(size));
            used = 0;
        }
        std::memcpy(blocks.back().get() + used, m_blocks[size_t(place.block)].get() + place.offset,
                    size_t(place.length));
        // Only after the copy, which still needs the old block and offset.
        place = Place{int(blocks.size()) - 1, used, place.length};
        used += place.length;
    }
    m_blocks = std::move(blocks);
    m_blockSizes = std::move(sizes);
    m_used = used;
    m_erased = 0;
}

void PackedSearchTexts::setBudget(size_t budgetBytes)
{
    std::lock_guard lock(m_mutex);
    m_budget = budgetBytes;
}

size_t PackedSearchTexts::blockBytes() const
{
    // The default budget of 8 MB gives 512 KB, cut to 256 KB; a budget of 1 MB gives 64 KB.
    return std::clamp(m_budget / 16, kSmallestBlock, kLargestBlock);
}

size_t PackedSearchTexts::bytesLocked() const
{
    // Blocks count at full capacity, filled or not, and the index by its capacity, so this is an
    // estimate that leaves out the hash's own overhead.
    size_t bytes = size_t(m_places.capacity()) * (sizeof(int) + sizeof(Place));
    for (int size : m_blockSizes)
        bytes += size_t(size);
    return bytes;
}

size_t PackedSearchTexts::bytes() const
{
    std::lock_guard lock(m_mutex);
    return bytesLocked();
}

size_t PackedSearchTexts::count() const
{
    std::lock_guard lock(m_mutex);
    return size_t(m_places.size());
}

bool PackedSearchTexts::contains(int objectNumber) const
{
    std::lock_guard lock(m_mutex);
    return m_places.contains(objectNumber);
}

} // namespace zvmu
