#include "RefArray.h"
#include "WeakRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

using Ints = std::vector<int>;

TEST(RefArray, QueueAndListOperations)
{
    RefArray<int> queue;
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.pop(), std::nullopt);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.first(), std::nullopt);
    EXPECT_EQ(queue.last(), std::nullopt);

    queue.push(1);
    queue.append(2); // the same as push
    queue.push(3);
    EXPECT_EQ(queue.count(), 3);
    EXPECT_EQ(queue.first(), 1);
    EXPECT_EQ(queue.last(), 3);
    EXPECT_EQ(queue.pop(), 1);
    EXPECT_EQ(queue.pop(), 2);
    EXPECT_EQ(queue.get(), Ints{3});

    RefArray<int> list{5, 6, 7, 8};
    EXPECT_EQ(list.removeAt(1), 6);
    EXPECT_EQ(list.get(), (Ints{5, 7, 8}));
    list[0] = 50;
    EXPECT_EQ(list[0], 50);
    list.reset({1, 2});
    EXPECT_EQ(list.array(), (Ints{1, 2}));
    list.setArray({9});
    EXPECT_EQ(RefArray<int>::as(list), Ints{9});
    list.removeAll();
    EXPECT_TRUE(list.isEmpty());
    list.removeAll();
    list.removeIf([](int) { return true; });
    EXPECT_FALSE(list.remove(1));
    EXPECT_TRUE(list.isEmpty());
}

TEST(RefArray, RemoveIfTakesExactlyTheAcceptedElements)
{
    struct Case {
        const char* what;
        Ints before;
        Ints doomed;
        Ints after;
    };
    const std::vector<Case> cases = {
        {"adjacent", {1, 2, 3, 4, 5}, {2, 3}, {1, 4, 5}},
        {"scattered, including the last", {1, 2, 3, 4, 5}, {1, 3, 5}, {2, 4}},
        {"none", {1, 2, 3}, {}, {1, 2, 3}},
        {"all", {1, 2, 3}, {1, 2, 3}, {}},
        {"repeated values", {7, 1, 7, 7, 2}, {7}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefArray<int> array(c.before);
        Ints asked;
        array.removeIf([&](int v) {
            asked.push_back(v);
            return std::find(c.doomed.begin(), c.doomed.end(), v) != c.doomed.end();
        });
        EXPECT_EQ(asked, c.before); // once each, in order
        EXPECT_EQ(array.get(), c.after);
    }
}

TEST(RefArray, PredicateSeesTheArrayAsItWas)
{
    RefArray<int> array{1, 2, 3};
    RefArray<int> other = array; // the same list through another holder
    Ints countsSeen;
    array.removeIf([&](int) {
        countsSeen.push_back(int(other.count()));
        return true;
    });
    EXPECT_EQ(countsSeen, (Ints{3, 3, 3}));
    EXPECT_TRUE(array.isEmpty());
}

TEST(RefArray, EqualityOperations)
{
    RefArray<std::string> array{"a", "b", "a", "c"};
    EXPECT_TRUE(array.contains("c"));
    EXPECT_FALSE(array.contains("z"));
    EXPECT_EQ(array.indexOf("a"), 0);
    EXPECT_EQ(array.indexOf("z"), std::nullopt);

    EXPECT_TRUE(array.remove("a"));
    EXPECT_EQ(array.get(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_FALSE(array.remove("z"));
    EXPECT_EQ(array.count(), 3);
}

TEST(RefArray, HoldersShareOneListButCopiesOut)
{
    RefArray<int> a{1};
    RefArray<int> b = a;
    b.push(2);
    EXPECT_EQ(a.get(), (Ints{1, 2}));
    EXPECT_TRUE(a.isSameArray(b));

    const Ints snapshot = a.get();
    const Ints viaArray = a.array();
    a.push(3);
    EXPECT_EQ(snapshot, (Ints{1, 2}));
    EXPECT_EQ(viaArray, (Ints{1, 2}));

    // A RefArray built from a list copies it.
    Ints source{4};
    RefArray<int> c(source);
    c.push(5);
    EXPECT_EQ(source, Ints{4});
}

TEST(RefArray, PlusAndPlusEqualsMakeANewArrayAndLeaveTheirOperands)
{
    RefArray<int> a{1, 2};
    RefArray<int> b{3};
    RefArray<int> holderOfA = a;

    using Join = std::function<RefArray<int>()>;
    const std::vector<std::pair<Join, Ints>> joins = {
        {[&] { return a + b; }, Ints{1, 2, 3}},     {[&] { return a + Ints{4, 5}; }, Ints{1, 2, 4, 5}},
        {[&] { return a += b; }, Ints{1, 2, 3}},    {[&] { return a += Ints{4, 5}; }, Ints{1, 2, 4, 5}},
        {[&] { return a += a; }, Ints{1, 2, 1, 2}},
    };
    for (std::size_t i = 0; i < joins.size(); ++i) {
        SCOPED_TRACE(i);
        const RefArray<int> joined = joins[i].first();
        EXPECT_EQ(joined.get(), joins[i].second);
        EXPECT_FALSE(joined.isSameArray(a));
        EXPECT_FALSE(joined.isSameArray(b));
        EXPECT_EQ(a.get(), (Ints{1, 2}));
        EXPECT_EQ(holderOfA.get(), (Ints{1, 2}));
        EXPECT_EQ(b.get(), Ints{3});
    }

    // The new array is a list of its own: changing it leaves the operands alone.
    RefArray<int> joined = a += b;
    joined.push(9);
    EXPECT_EQ(a.get(), (Ints{1, 2}));
    EXPECT_EQ(b.get(), Ints{3});
}

TEST(RefArray, IndexOutsideTheArrayIsRejected)
{
    RefArray<int> array{10, 20};
    const RefArray<int>& constArray = array;
    const std::vector<std::function<void()>> misuses = {
        [&] { (void)array[2]; },           [&] { (void)array[-1]; },         [&] { array[5] = 1; },
        [&] { (void)constArray[2]; },      [&] { (void)array.removeAt(2); }, [&] { (void)array.removeAt(-1); },
        [&] { (void)RefArray<int>()[0]; },
    };
    for (std::size_t i = 0; i < misuses.size(); ++i) {
        SCOPED_TRACE(i);
#ifdef NDEBUG
        EXPECT_THROW(misuses[i](), std::out_of_range);
#else
        EXPECT_DEATH(misuses[i](), "out of range");
#endif
    }
    EXPECT_EQ(array.get(), (Ints{10, 20}));
}

TEST(RefArrayIterator, GivesEachElementThenNothing)
{
    RefArray<int> array{1, 2, 3};
    RefArrayIterator<int> it = array.makeIterator();
    EXPECT_EQ(it.next(), 1);
    EXPECT_EQ(it.next(), 2);
    EXPECT_EQ(it.next(), 3);
    EXPECT_EQ(it.next(), std::nullopt);
    EXPECT_EQ(it.next(), std::nullopt);

    RefArrayIterator<int> negative = array.makeIterator();
    negative.index = -1;
    EXPECT_EQ(negative.next(), std::nullopt);
}

TEST(RefArrayIterator, WalksTheLiveList)
{
    RefArray<int> array{1, 2, 3};
    RefArrayIterator<int> it = array.makeIterator();
    EXPECT_EQ(it.next(), 1);
    array.push(4);     // extends the walk
    array.removeAt(1); // 2 goes: 3 moves into position 1
    Ints rest;
    while (auto v = it.next())
        rest.push_back(*v);
    EXPECT_EQ(rest, (Ints{3, 4}));

    // The same through begin()/end(): appending during a range-for extends it.
    RefArray<int> growing{1};
    Ints seen;
    for (int v : growing) {
        seen.push_back(v);
        if (v < 4)
            growing.push(v + 1);
    }
    EXPECT_EQ(seen, (Ints{1, 2, 3, 4}));
}

TEST(RefArrayIterator, WorksWithStandardAlgorithms)
{
    RefArray<int> array{3, 1, 4, 1, 5};
    EXPECT_EQ(std::count(array.begin(), array.end(), 1), 2);
    EXPECT_EQ(std::accumulate(array.begin(), array.end(), 0), 14);
    EXPECT_EQ(*std::max_element(array.begin(), array.end()), 5);
    EXPECT_TRUE(std::ranges::any_of(array, [](int v) { return v == 4; }));
    std::ranges::for_each(array, [](int& v) { v *= 2; });
    EXPECT_EQ(array.get(), (Ints{6, 2, 8, 2, 10}));

    const RefArray<int>& constArray = array;
    Ints copied(constArray.begin(), constArray.end());
    EXPECT_EQ(copied, array.get());
    static_assert(std::forward_iterator<RefArray<int>::iterator>);
    static_assert(std::ranges::forward_range<RefArray<int>>);
}

TEST(WeakRef, NeverKeepsItsReferentAlive)
{
    auto page = std::make_shared<int>(7);
    WeakRef<int> box(page);
    EXPECT_EQ(box.value(), page);
    std::vector<WeakRef<int>> boxes{box, box};
    EXPECT_EQ(page.use_count(), 1);
    page.reset();
    EXPECT_EQ(box.value(), nullptr);
    EXPECT_EQ(boxes[1].value(), nullptr);

    auto other = std::make_shared<int>(8);
    box.setValue(other);
    EXPECT_EQ(*box.value(), 8);
    EXPECT_EQ(WeakRef<int>().value(), nullptr);

    auto widget = std::make_unique<QObject>();
    WeakObjectRef<QObject> objectBox(widget.get());
    EXPECT_EQ(objectBox.value(), widget.get());
    widget.reset();
    EXPECT_EQ(objectBox.value(), nullptr);
}
