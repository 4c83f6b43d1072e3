#pragma once

#include <cassert>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

template <class T>
class RefArrayIterator;

// An array with reference semantics: copies of a RefArray share one list, so every holder sees
// the others' changes. Used as a list (count, first, last, index access, removals) and as a
// first-in first-out queue (push at the end, pop from the front).
//
// Index access and removeAt() require 0 <= index < count(): a debug build asserts, any other
// build throws std::out_of_range.
//
// Iteration reads the live list at each step and takes no snapshot: appending during a walk
// extends the walk, and removing ahead of the walk shifts what it sees.
template <class T>
class RefArray {
    template <bool Const>
    class StlIterator;

public:
    using Index = std::ptrdiff_t;
    using value_type = T;
    using iterator = StlIterator<false>;
    using const_iterator = StlIterator<true>;

    RefArray()
        : m_list(std::make_shared<std::vector<T>>())
    {
    }
    explicit RefArray(std::vector<T> list)
        : m_list(std::make_shared<std::vector<T>>(std::move(list)))
    {
    }
    RefArray(std::initializer_list<T> list)
        : m_list(std::make_shared<std::vector<T>>(list))
    {
    }

    // Whether two handles share one list.
    bool isSameArray(const RefArray& other) const { return m_list == other.m_list; }

    std::vector<T> array() const { return *m_list; }
    void setArray(std::vector<T> list) { *m_list = std::move(list); }

    Index count() const { return Index(m_list->size()); }
    bool isEmpty() const { return m_list->empty(); }
    std::optional<T> first() const { return isEmpty() ? std::nullopt : std::optional<T>(m_list->front()); }
    std::optional<T> last() const { return isEmpty() ? std::nullopt : std::optional<T>(m_list->back()); }

    T& operator[](Index index)
    {
        checkIndex(index);
        return (*m_list)[std::size_t(index)];
    }
    const T& operator[](Index index) const
    {
        checkIndex(index);
        return (*m_list)[std::size_t(index)];
    }

    void append(T value) { m_list->push_back(std::move(value)); }
    void push(T value) { m_list->push_back(std::move(value)); }

    // Removes and answers the FIRST element; nothing when empty.
    std::optional<T> pop()
    {
        if (isEmpty())
            return std::nullopt;
        T value = std::move(m_list->front());
        m_list->erase(m_list->begin());
        return value;
    }

    T removeAt(Index index)
    {
        checkIndex(index);
        auto position = m_list->begin() + index;
        T value = std::move(*position);
        m_list->erase(position);
        return value;
    }

    void removeAll() { m_list->clear(); }

    // Asks the predicate once per element, in order, about the elements as they were when the
    // call began (the predicate may look at this array), and removes those it accepts.
    template <class Predicate>
    requires std::predicate<Predicate&, const T&>
    void removeIf(Predicate isIncluded)
    {
        const std::vector<T> before = *m_list;
        std::vector<T> kept;
        kept.reserve(before.size());
        for (const T& element : before)
            if (!isIncluded(element))
                kept.push_back(element);
        *m_list = std::move(kept);
    }

    std::vector<T> get() const { return *m_list; }
    void reset(std::vector<T> list) { *m_list = std::move(list); }

    bool contains(const T& value) const requires std::equality_comparable<T> { return indexOf(value).has_value(); }

    std::optional<Index> indexOf(const T& value) const requires std::equality_comparable<T>
    {
        for (std::size_t i = 0; i < m_list->size(); ++i)
            if ((*m_list)[i] == value)
                return Index(i);
        return std::nullopt;
    }

    // Removes the first equal element; false, with no change, when there is none.
    bool remove(const T& value) requires std::equality_comparable<T>
    {
        const auto index = indexOf(value);
        if (!index)
            return false;
        m_list->erase(m_list->begin() + *index);
        return true;
    }

    // A new array: the left elements followed by the right ones.
    friend RefArray operator+(const RefArray& lhs, const RefArray& rhs) { return lhs + *rhs.m_list; }
    friend RefArray operator+(const RefArray& lhs, const std::vector<T>& rhs)
    {
        std::vector<T> joined = *lhs.m_list;
        joined.insert(joined.end(), rhs.begin(), rhs.end());
        return RefArray(std::move(joined));
    }

    // Also a new array, as `+` gives: the left operand and every holder of it keep their
    // elements. Only the answer has both, so a statement that drops it does nothing, and the
    // compiler says so.
    [[nodiscard]] friend RefArray operator+=(const RefArray& lhs, const RefArray& rhs) { return lhs + rhs; }
    [[nodiscard]] friend RefArray operator+=(const RefArray& lhs, const std::vector<T>& rhs) { return lhs + rhs; }

    static std::vector<T> as(const RefArray& lhs) { return *lhs.m_list; }

    RefArrayIterator<T> makeIterator() const { return RefArrayIterator<T>(*this); }

    iterator begin() { return iterator(m_list, 0); }
    iterator end() { return iterator(); }
    const_iterator begin() const { return const_iterator(m_list, 0); }
    const_iterator end() const { return const_iterator(); }

private:
    void checkIndex(Index index) const
    {
        const bool inRange = index >= 0 && index < count();
        assert(inRange && "RefArray index out of range");
        if (!inRange)
            throw std::out_of_range("RefArray index " + std::to_string(index) + " out of range (count "
                                    + std::to_string(count()) + ")");
    }

    // Forward iterator over the live list. A default-constructed one is the end; any iterator
    // whose position has run off the list's current end compares equal to it.
    template <bool Const>
    class StlIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const T&, T&>;
        using pointer = std::conditional_t<Const, const T*, T*>;

        StlIterator() = default;
        StlIterator(std::shared_ptr<std::vector<T>> list, Index index)
            : m_list(std::move(list))
            , m_index(index)
        {
        }

        reference operator*() const { return (*m_list)[std::size_t(m_index)]; }
        pointer operator->() const { return &**this; }
        StlIterator& operator++()
        {
            ++m_index;
            return *this;
        }
        StlIterator operator++(int)
        {
            StlIterator before = *this;
            ++m_index;
            return before;
        }
        friend bool operator==(const StlIterator& a, const StlIterator& b)
        {
            const bool aEnd = a.atEnd(), bEnd = b.atEnd();
            if (aEnd || bEnd)
                return aEnd == bEnd;
            return a.m_list == b.m_list && a.m_index == b.m_index;
        }

    private:
        bool atEnd() const { return !m_list || m_index < 0 || m_index >= Index(m_list->size()); }

        std::shared_ptr<std::vector<T>> m_list;
        Index m_index = 0;
    };

    std::shared_ptr<std::vector<T>> m_list;
};

// Walks a RefArray one element at a time, reading its current count at every step.
template <class T>
class RefArrayIterator {
public:
    explicit RefArrayIterator(RefArray<T> ref)
        : ref(std::move(ref))
    {
    }

    std::optional<T> next()
    {
        if (index < 0 || index >= ref.count())
            return std::nullopt;
        return ref[index++];
    }

    RefArray<T> ref;
    typename RefArray<T>::Index index = 0;
};
