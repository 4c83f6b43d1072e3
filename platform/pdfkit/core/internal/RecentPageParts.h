#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace zvmu {
struct DocCore;
}

// The process keeps the display lists and the text of the pages it used last, whatever their
// document; a document that closes lets go of those of its own pages.
namespace zvpage {

void forgetRecentTextOf(const zvmu::DocCore* core);
void forgetRecentListsOf(const zvmu::DocCore* core);

// The last `capacity` parts of pages kept, each with the document core it came from. Parts let
// go are released after the lock is given up: the last reference to a display list drops MuPDF
// objects, which must not happen while other threads wait here.
template <typename Part>
class RecentPageParts {
public:
    explicit RecentPageParts(std::size_t capacity)
        : m_capacity(capacity)
    {
    }

    void keep(const zvmu::DocCore* core, std::shared_ptr<const Part> part)
    {
        std::shared_ptr<const Part> dropped;
        std::lock_guard lock(m_mutex);
        m_kept.push_back({core, std::move(part)});
        if (m_kept.size() > m_capacity) {
            dropped = std::move(m_kept.front().part);
            m_kept.pop_front();
        }
    }

    void forget(const zvmu::DocCore* core)
    {
        std::deque<Kept> dropped;
        std::lock_guard lock(m_mutex);
        for (auto it = m_kept.begin(); it != m_kept.end();) {
            if (it->core == core) {
                dropped.push_back(std::move(*it));
                it = m_kept.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    struct Kept {
        const zvmu::DocCore* core = nullptr;
        std::shared_ptr<const Part> part;
    };
    std::mutex m_mutex;
    std::deque<Kept> m_kept;
    const std::size_t m_capacity;
};

} // namespace zvpage
