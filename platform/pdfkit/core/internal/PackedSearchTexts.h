#pragma once

#include <QHash>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace zvmu {

struct SearchText;

// The plain text of the pages a search read, packed, by page object number, so that the next
// search finds it without reading the pages again (reading is some 200 times slower than looking
// through the text). Packed, a page's text takes about a fifth of what its search text takes in
// memory, and the store keeps no more than its budget whatever the document's length: the pages
// that do not fit are read again by each search. The pages put in first stay, since a search goes
// through the pages in order and a store that made room for the later pages would lose, one by
// one, every page the next search asks for before it gets there.
//
// The packed texts lie end to end in a few large blocks. A block of its own for each page, made
// between the large blocks a search makes and drops for every page it reads, left the C library's
// heap unable to give those back: 30 MB stayed resident after a search of 19,000 pages.
class PackedSearchTexts {
public:
    // The whole text of a 2,400-page reference manual takes about 2 MB.
    static constexpr size_t kDefaultBudgetBytes = 8u << 20;

    explicit PackedSearchTexts(size_t budgetBytes = kDefaultBudgetBytes)
        : m_budget(budgetBytes)
    {
    }

    // The page's search text, unpacked; null when it is not kept.
    std::shared_ptr<const SearchText> find(int objectNumber) const;
    // Keeps the text when the budget has room for it.
    void insert(int objectNumber, const SearchText& text);
    // The page's contents changed.
    void erase(int objectNumber);

    // Pages kept beyond a lower budget stay until erased.
    void setBudget(size_t budgetBytes);
    // The memory held, blocks and index.
    size_t bytes() const;
    size_t count() const;
    bool contains(int objectNumber) const;

private:
    struct Place {
        int block = 0;
        int offset = 0;
        int length = 0;
    };
    // A sixteenth of the budget, within these bounds.
    static constexpr size_t kLargestBlock = 256u << 10;
    static constexpr size_t kSmallestBlock = 1u << 10;

    size_t blockBytes() const;
    size_t bytesLocked() const;
    // Copies the texts still kept into new blocks once those erased would fill a block.
    void compactLocked();

    mutable std::mutex m_mutex;
    size_t m_budget;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<int> m_blockSizes; // capacity of each block
    int m_used = 0;                // bytes used of the last block
    size_t m_erased = 0;           // bytes of erased texts still in the blocks
    QHash<int, Place> m_places;
};

} // namespace zvmu
