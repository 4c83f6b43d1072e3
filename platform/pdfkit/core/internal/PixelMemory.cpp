#include "pdfkit/core/internal/PixelMemory.h"
#include "pdfkit/core/internal/HugePages.h"

#include <sys/mman.h>

#include <cstdlib>
#include <iterator>
#include <mutex>
#include <vector>

namespace zvimage {

namespace {

struct Mapping {
    void* start;
    std::size_t length;
};

// The last mappings given back, kept for the next image of about their size: pages are drawn one
// after another at one size (a document read through, a print job's bands), and memory already
// touched is reused without faults and without the kernel clearing it again.
class SpareMappings {
public:
    // A kept mapping of at least `length` bytes and not a quarter more, or none; the newest
    // first, as the likeliest to be still in the caches.
    Mapping take(std::size_t length)
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_spares.rbegin(); it != m_spares.rend(); ++it)
            if (it->length >= length && it->length - length <= length / 4) {
                const Mapping found = *it;
                m_spares.erase(std::next(it).base());
                return found;
            }
        return {};
    }

    // Keeps `mapping` as the newest, unmapping the oldest kept ones beyond the bounds.
    void give(Mapping mapping)
    {
        std::vector<Mapping> dropped;
        {
            std::lock_guard lock(m_mutex);
            m_spares.push_back(mapping);
            std::size_t kept = 0;
            for (const Mapping& m : m_spares)
                kept += m.length;
            while (!m_spares.empty() && (m_spares.size() > kMaxSpares || kept > kMaxKeptBytes)) {
                kept -= m_spares.front().length;
                dropped.push_back(m_spares.front());
                m_spares.erase(m_spares.begin());
            }
        }
        for (const Mapping& m : dropped)
            ::munmap(m.start, m.length);
    }

private:
    static constexpr std::size_t kMaxSpares = 2;
    // Two bands of a page printed at 300 dpi, or several whole pages at screen sizes.
    static constexpr std::size_t kMaxKeptBytes = std::size_t(64) << 20;
    std::mutex m_mutex;
    std::vector<Mapping> m_spares; // oldest first
};

SpareMappings& spares()
{
    // Never destroyed: images may be released by threads still running at exit.
    static auto* instance = new SpareMappings;
    return *instance;
}

} // namespace

PixelMemory allocatePixels(std::size_t bytes)
{
    if (bytes == 0)
        return {};
    if (bytes < kOwnMappingBytes)
        return {std::malloc(bytes), 0};
    const std::size_t length = zvmem::wholePages(bytes);
    if (length == 0)
        return {};
    Mapping memory = spares().take(length);
    if (!memory.start)
        memory = {zvmem::mapHugePageAligned(length, zvmem::Populate::now), length};
    if (!memory.start)
        return {std::malloc(bytes), 0};
    return {memory.start, memory.length};
}

void releasePixels(const PixelMemory& memory)
{
    if (!memory.start)
        return;
    if (memory.mappedLength == 0)
        std::free(memory.start);
    else
        spares().give({memory.start, memory.mappedLength});
}

} // namespace zvimage
