// The index of where a page's annotations reach finds, for any area, exactly the annotations a
// walk over all of them finds, in the page's order, after annotations move and the list changes.

#include "pdfview/VQAnnotationIndex.h"

#include "pdfkit/core/PDFAnnotationShape.h"

#include <gtest/gtest.h>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

struct Annotations {
    std::vector<std::shared_ptr<PDFAnnotation>> list;
    QHash<const PDFAnnotation*, QRectF> areas;

    void add(const QRectF& area)
    {
        list.push_back(std::make_shared<PDFAnnotationSquare>(QRectF(0, 0, 10, 10)));
        areas.insert(list.back().get(), area);
    }
    VQAnnotationIndex::AreaOf areaOf() const
    {
        return [this](const PDFAnnotation& a) { return areas.value(&a); };
    }
    // What a walk over every annotation finds.
    std::vector<size_t> meeting(const QRectF& area) const
    {
        std::vector<size_t> found;
        for (size_t i = 0; i < list.size(); ++i)
            if (areas.value(list[i].get()).intersects(area))
                found.push_back(i);
        return found;
    }
};

// Small areas in rows and columns (negative places too), stacked, some wide or tall, a few as
// large as a page, and one that cannot be read.
Annotations sample()
{
    Annotations a;
    for (int i = 0; i < 600; ++i)
        a.add(QRectF(-100 + (i % 30) * 37.5, -50 + (i / 30 % 20) * 41, 18 + i % 7, 18 + i % 5));
    a.add(QRectF(10, 10, 900, 20));    // a wide line
    a.add(QRectF(300, -40, 15, 1200)); // a tall one
    a.add(QRectF(0, 0, 612, 792));     // the whole page
    a.add(QRectF(-5000, -5000, 20000, 20000));
    return a;
}

const QRectF kQueries[] = {
    QRectF(0, 0, 10, 10),       QRectF(63.9, 63.9, 0.5, 0.5), QRectF(64, 64, 1, 1),
    QRectF(-70, -30, 50, 80),   QRectF(200, 300, 120, 90),    QRectF(-1000, -1000, 3000, 3000),
    QRectF(5000, 5000, 10, 10), QRectF(590, 700, 300, 300),   QRectF(0, 0, 612, 792),
};

TEST(VQAnnotationIndex, FindsWhatAWalkOverEveryAnnotationFinds)
{
    Annotations a = sample();
    VQAnnotationIndex index;
    ASSERT_FALSE(index.holds(a.list));
    index.reset(a.list, a.areaOf(), false);
    ASSERT_TRUE(index.holds(a.list));
    for (const QRectF& query : kQueries)
        EXPECT_EQ(index.meeting(query), a.meeting(query)) << ::testing::PrintToString(query);

    // Moves: across cells, out to a wide area, back to a small one, far away.
    const std::pair<size_t, QRectF> moves[] = {
        {5, QRectF(250, 310, 20, 20)},   {17, QRectF(-60, -60, 800, 900)}, {17, QRectF(205, 305, 5, 5)},
        {600, QRectF(40, 40, 10, 10)},   {42, QRectF(1e7, 1e7, 5, 5)},     {43, QRectF(-30, -30, 20, 20)},
        {603, QRectF(560, 720, 40, 40)},
    };
    for (const auto& [position, area] : moves) {
        a.areas.insert(a.list[position].get(), area);
        index.move(position, area);
        for (const QRectF& query : kQueries)
            EXPECT_EQ(index.meeting(query), a.meeting(query))
                << "after moving " << position << " to " << ::testing::PrintToString(area) << ", in "
                << ::testing::PrintToString(query);
    }
}

TEST(VQAnnotationIndex, AChangedListKeepsTheAreasOfTheAnnotationsItHeld)
{
    Annotations a = sample();
    VQAnnotationIndex index;
    index.reset(a.list, a.areaOf(), false);
    index.move(3, QRectF(400, 400, 10, 10)); // told to the index, not to the areas below

    // One taken out, one put in at the front: places shift.
    a.list.erase(a.list.begin() + 10);
    a.add(QRectF(401, 401, 5, 5));
    std::rotate(a.list.rbegin(), a.list.rbegin() + 1, a.list.rend());
    ASSERT_FALSE(index.holds(a.list));
    index.reset(a.list, a.areaOf(), true);
    ASSERT_TRUE(index.holds(a.list));
    const std::vector<size_t> found = index.meeting(QRectF(400, 400, 3, 3));
    // The new one at the front, and the moved one (now at place 4) where the index was told it is.
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found[0], 0u);
    EXPECT_NE(std::find(found.begin(), found.end(), 4u), found.end());
    EXPECT_EQ(index.positionOf(a.list[4].get()), 4);

    // Without keeping, every area is asked for again.
    index.reset(a.list, a.areaOf(), false);
    for (const QRectF& query : kQueries)
        EXPECT_EQ(index.meeting(query), a.meeting(query)) << ::testing::PrintToString(query);
}

TEST(VQAnnotationIndex, AnAnnotationPutOnTopIsFoundWithTheOthers)
{
    Annotations a = sample();
    VQAnnotationIndex index;
    index.reset(a.list, a.areaOf(), false);
    for (const QRectF& area : {QRectF(205, 305, 30, 30), QRectF(-2000, 10, 5000, 5)}) {
        a.add(area);
        ASSERT_FALSE(index.holds(a.list));
        index.reset(a.list, a.areaOf(), true);
        ASSERT_TRUE(index.holds(a.list));
        EXPECT_EQ(index.positionOf(a.list.back().get()), int(a.list.size() - 1));
        for (const QRectF& query : kQueries)
            EXPECT_EQ(index.meeting(query), a.meeting(query)) << ::testing::PrintToString(query);
    }
}

TEST(VQAnnotationIndex, AnAreaThatCannotBeReadMeetsEverything)
{
    Annotations a;
    a.add(QRectF(10, 10, 20, 20));
    a.add(QRectF(0, 0, std::numeric_limits<qreal>::quiet_NaN(), 5));
    a.add(QRectF(500, 500, 20, 20));
    VQAnnotationIndex index;
    index.reset(a.list, a.areaOf(), false);
    EXPECT_EQ(index.meeting(QRectF(12, 12, 2, 2)), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(index.meeting(QRectF(0, 0, std::numeric_limits<qreal>::infinity(), 1)), (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(index.positionOf(nullptr), -1);
}

} // namespace
