// An outline too large or too deep to be read in full still reaches the saved file whole.
#include "SavingTestSupport.h"

#include "QpdfObjects.h"
#include "TestSupport.h"
#include "pdfkit/core/PDFAnnotationShape.h"

#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace documenttest;
using namespace savetest;

namespace {

// Just past what the reader takes in (100,000 items), to keep the run short.
constexpr int kFlatItems = 100100;
constexpr int kDeepLevels = 70;

// Two pages; a top-level bookmarks folder holding one bookmark, then a chain of kDeepLevels
// items each below the one before, then kFlatItems items side by side.
QByteArray largeOutlinePDF()
{
    std::vector<QByteArray> objects;
    objects.reserve(size_t(kFlatItems + kDeepLevels) + 8);
    const auto ref = [](int number) { return QByteArray::number(number) + " 0 R"; };
    const int folder = 6, bookmark = 7, firstDeep = 8, firstFlat = firstDeep + kDeepLevels;
    const int lastFlat = firstFlat + kFlatItems - 1;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    objects.push_back("<< /Type /Outlines /First " + ref(folder) + " /Last " + ref(lastFlat) + " >>");
    objects.push_back("<< /Title (" + ZVBookmarksFolderLabel.toLatin1() + ") /Parent 5 0 R /First " + ref(bookmark)
                      + " /Last " + ref(bookmark) + " /Next " + ref(firstDeep) + " >>");
    objects.push_back("<< /Title (Kept) /Parent " + ref(folder) + " /Dest [3 0 R /Fit] >>");
    for (int level = 0; level < kDeepLevels; ++level) {
        const int number = firstDeep + level;
        QByteArray item = "<< /Title (Level " + QByteArray::number(level + 1) + ") /Dest [3 0 R /Fit]";
        item += " /Parent " + (level == 0 ? QByteArray("5 0 R") : ref(number - 1));
        if (level == 0)
            item += " /Prev " + ref(folder) + " /Next " + ref(firstFlat);
        if (level + 1 < kDeepLevels)
            item += " /First " + ref(number + 1) + " /Last " + ref(number + 1);
        objects.push_back(item + " >>");
    }
    for (int number = firstFlat; number <= lastFlat; ++number) {
        QByteArray item =
            "<< /Title (Item " + QByteArray::number(number - firstFlat + 1) + ") /Parent 5 0 R /Dest [4 0 R /Fit]";
        item += " /Prev " + ref(number == firstFlat ? firstDeep : number - 1);
        if (number < lastFlat)
            item += " /Next " + ref(number + 1);
        objects.push_back(item + " >>");
    }
    return zvtest::assemblePDF(objects);
}

int countItems(const QJsonArray& items)
{
    int count = 0;
    for (const auto& item : items)
        count += 1 + countItems(item.toObject().value("kids").toArray());
    return count;
}

// Levels from the item `ref` down its first children, following the file's objects (qpdf's own
// outline view stops short of such depths). A child whose /Parent is not its item ends the count.
int depthOf(const annottest::QpdfObjects& objects, const QString& ref)
{
    int depth = 0;
    for (QString item = ref; !item.isEmpty(); ++depth) {
        const QString child = objects.resolve(item).toObject().value("/First").toString();
        if (!child.isEmpty() && objects.resolve(child).toObject().value("/Parent").toString() != item)
            break;
        item = child;
    }
    return depth;
}

class LargeOutlineSaveTest : public ::testing::Test {
protected:
    void SetUp() override { service.installAsSaveHandler(); }
    void TearDown() override { EXPECT_TRUE(waitUntilIdle(service)); }

    std::unique_ptr<QTemporaryDir> dir = makeTempDir();
    FlaggedView view;
    // No other saver while the test's service is at work; the one before is back after it.
    zvtest::ScopedSaveHandler noOtherSaver{nullptr};
    PDFSavingService service;
};

TEST_F(LargeOutlineSaveTest, AnOutlineTooLargeToReadIsSavedWholeWithTheBookmarks)
{
    const QString path = dir->path() + "/large.pdf";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(largeOutlinePDF());
    }
    const int itemsBefore = countItems(qpdfOutlines(path));
    ASSERT_GT(itemsBefore, kFlatItems);

    auto document = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &view);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->bookmarks()->size(), 1u);
    // An edit that has nothing to do with the outline, and a new bookmark.
    document->pageAtIndex(0)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(20, 20, 50, 30)));
    document->setNumberOfAnnotationChanges(1);
    document->addBookmarkWith(document->pageAtIndex(1), "Added");
    ASSERT_TRUE(document->save());
    ASSERT_TRUE(waitUntilIdle(service));

    // Twice: what the first save kept must survive the next one too.
    document->pageAtIndex(1)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(20, 20, 50, 30)));
    document->setNumberOfAnnotationChanges(1);
    ASSERT_TRUE(document->save());
    ASSERT_TRUE(waitUntilIdle(service));

    const QJsonArray outlines = qpdfOutlines(path);
    EXPECT_EQ(countItems(outlines), itemsBefore + 1);
    ASSERT_EQ(outlines.size(), 2 + kFlatItems);
    const QJsonObject folder = outlines.first().toObject();
    EXPECT_EQ(folder.value("title").toString(), ZVBookmarksFolderLabel);
    const QJsonArray bookmarks = folder.value("kids").toArray();
    ASSERT_EQ(bookmarks.size(), 2);
    EXPECT_EQ(bookmarks[0].toObject().value("title").toString(), "Kept");
    EXPECT_EQ(bookmarks[1].toObject().value("title").toString(), "Added");
    EXPECT_EQ(bookmarks[1].toObject().value("destpageposfrom1").toInt(), 2);
    const annottest::QpdfObjects objects(path);
    EXPECT_EQ(depthOf(objects, outlines[1].toObject().value("object").toString()), kDeepLevels);
    EXPECT_EQ(outlines[2].toObject().value("title").toString(), "Item 1");
    EXPECT_EQ(outlines.last().toObject().value("title").toString(), QString("Item %1").arg(kFlatItems));
    EXPECT_EQ(outlines.last().toObject().value("destpageposfrom1").toInt(), 2);
    EXPECT_EQ(zvtest::runTool("qpdf", {"--check", path}, nullptr), 0);
}

} // namespace
