#include "pdfkit/core/internal/PageImageMemory.h"
#include "pdfkit/core/internal/HugePages.h"

#include <sys/mman.h>

#include <iterator>
#include <limits>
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

void giveBack(void* info)
{
    auto* mapping = static_cast<Mapping*>(info);
    spares().give(*mapping);
    delete mapping;
}

} // namespace

QImage newImage(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return {};
    const qsizetype stride = qsizetype(size.width()) * 4;
    if (size.height() > std::numeric_limits<qsizetype>::max() / stride)
        return {};
    const qsizetype bytes = stride * size.height();
    if (bytes < kOwnMappingBytes)
        return QImage(size, format);
    const std::size_t length = zvmem::wholePages(std::size_t(bytes));
    Mapping memory = spares().take(length);
    if (!memory.start) {
        memory = {zvmem::mapHugePageAligned(length, zvmem::Populate::now), length};
        if (!memory.start)
            return QImage(size, format);
    }
    auto* mapping = new Mapping(memory);
    QImage image(static_cast<uchar*>(memory.start), size.width(), size.height(), stride, format, giveBack, mapping);
    if (image.isNull()) {
        giveBack(mapping);
        return {};
    }
    return image;
}

} // namespace zvimage
