#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace zvmu {

class TextPage;

// The text geometry of one document's most recently read pages, by page object number, behind a
// lock of its own: the search worker leaves here the text of every page it finds matches on, so
// showing a match (its bounds, its highlight) neither reads the page again nor waits for the
// document's lock, which the worker holds while it reads the next page. Bounded by memory: a
// page's geometry takes about 200 KB, and a search visits every page.
class PageTextCache {
public:
    static constexpr size_t kDefaultBudgetBytes = 48u << 20;

    explicit PageTextCache(size_t budgetBytes = kDefaultBudgetBytes)
        : m_budget(budgetBytes)
    {
    }

    // The text of the page object; null when it is not kept.
    std::shared_ptr<const TextPage> find(int objectNumber);
    // `ofSearchResult`: kept for a search's matches only, and let go with them (letSearchResultsGo).
    void insert(int objectNumber, std::shared_ptr<const TextPage> text, bool ofSearchResult = false);
    // The page's contents or its placement on the page (rotation, boxes) changed.
    void erase(int objectNumber);
    // A search's matches are gone (a new search, or none): the pages kept for them are let go.
    // Those in use (shown with a selection, a snippet being made) hold their text themselves.
    // Answers what the pages let go took.
    size_t letSearchResultsGo();
    size_t bytes() const;
    size_t count() const;
    bool contains(int objectNumber) const;

    // What one page's geometry costs, roughly.
    static size_t bytesOf(const TextPage& text);

private:
    struct Entry {
        int objectNumber = 0;
        std::shared_ptr<const TextPage> text;
        size_t bytes = 0;
        bool ofSearchResult = false;
    };
    void eraseLocked(int objectNumber);
    void evict();

    mutable std::mutex m_mutex;
    size_t m_budget;
    size_t m_bytes = 0;
    std::list<Entry> m_recent; // most recently used first
    std::unordered_map<int, std::list<Entry>::iterator> m_byNumber;
};

} // namespace zvmu
