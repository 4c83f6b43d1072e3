// What a page tells its views about the part of it an edit drew on, and the list that draws that
// part alone.
#include "CrowdedPage.h"
#include "PdfTestSupport.h"

#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Checks two linked promises of a page's display: the rectangle it reports as changed since a
// given generation, and a display list narrowed to a rectangle. Both tests open a generated PDF
// crowded with annotations from a temporary directory. The parameterised test notes the
// generation, lets a case change the page, then compares the reported part with the one the case
// computed. The other renders a narrowed list and the whole list through the same request, first
// inside the rectangle and then far from it.
std::shared_ptr<PDFDocument> crowdedDocument(const QTemporaryDir& dir, int count)
{
    // The directory has to outlive the document read from this path, so the tests declare it first
    // and it is destroyed last.
    const QString path = dir.filePath(QStringLiteral("crowded.pdf"));
    QFile file(path);
    // A null document makes the caller's ASSERT_TRUE stop the test before anything is
    // dereferenced.
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    // The contents are a light grey fill over the lower half of a 612 by 792 area and a blue
    // diagonal from corner to corner, so there is something to draw beneath the annotations.
    file.write(zvtest::crowdedPage(count, "0.85 g 0 0 612 396 re f 0 0 1 RG 2 w 0 0 m 612 792 l S"));
    // Closing flushes the buffered bytes, which must be on disk before the document opens the same
    // path.
    file.close();
    return PDFDocument::documentWithFile(path);
}

// One row of the parameterised test. The name becomes part of the test's name, so it must be
// unique and free of spaces.
struct ChangeCase {
    const char* name;
    // Makes changes on the page; answers the part they drew on (page space), none for all of it.
    std::function<std::optional<QRectF>(PDFPage&)> change;
};

class PageDisplayChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(PageDisplayChange, TellsThePartTheChangesDrewOn)
{
    auto dir = pdftest::tempDir();
    const auto document = crowdedDocument(*dir, 100);
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    // The cases index annotations as high as 51, so the count is settled before any of them runs.
    ASSERT_EQ(page->annotations().size(), 100u);
    // Taken directly before the change, so the answer covers what the case did and not the loading
    // above.
    const quint64 before = page->displayGeneration();

    const std::optional<QRectF> expected = GetParam().change(*page);
    const std::optional<QRectF> told = page->displayChangeSince(before);
    ASSERT_EQ(told.has_value(), expected.has_value());
    // For a whole-page change the absence of a rectangle is the full answer, and the checks below
    // would dereference an empty optional.
    if (!expected)
        return;
    // The part told holds what changed, with a margin for smoothing and wide looks, and is not
    // much more: a change of one annotation among many is not a change of the page.
    EXPECT_TRUE(told->contains(*expected))
        << "told " << told->x() << "," << told->y() << " " << told->width() << "x" << told->height();
    // The slack is 60 points in total, or 30 on each side if even: a part 50 wide may be reported
    // as up to 110.
    EXPECT_LE(told->width(), expected->width() + 60);
    EXPECT_LE(told->height(), expected->height() + 60);
    // No change is an empty rectangle, which is distinct from no value, the answer for the whole
    // page.
    EXPECT_EQ(page->displayChangeSince(page->displayGeneration()), QRectF()) << "nothing changed since now";
}

INSTANTIATE_TEST_SUITE_P(Changes, PageDisplayChange,
                         ::testing::Values(ChangeCase{"Move",
                                                      [](PDFPage& page) -> std::optional<QRectF> {
                                                          const auto annotation = page.annotations()[51];
                                                          // The old bounds are read before the move because
                                                          // the part must cover both where the annotation was
                                                          // and where it went.
                                                          const QRectF old = annotation->bounds();
                                                          annotation->setBounds(old.translated(40, 10));
                                                          return old.united(annotation->bounds());
                                                      }},
                                           ChangeCase{"Add",
                                                      [](PDFPage& page) -> std::optional<QRectF> {
                                                          const QRectF bounds(300, 300, 50, 30);
                                                          page.addAnnotation(
                                                              std::make_shared<PDFAnnotationSquare>(bounds));
                                                          return bounds;
                                                      }},
                                           ChangeCase{"Remove",
                                                      [](PDFPage& page) -> std::optional<QRectF> {
                                                          // This copy of the pointer keeps the annotation
                                                          // alive, so its bounds can still be read after the
                                                          // removal.
                                                          const auto annotation = page.annotations()[7];
                                                          page.removeAnnotation(annotation);
                                                          return annotation->bounds();
                                                      }},
                                           ChangeCase{"TwoAnnotations",
                                                      [](PDFPage& page) -> std::optional<QRectF> {
                                                          page.annotations()[1]->setColor(Qt::green);
                                                          page.annotations()[26]->setColor(Qt::green);
                                                          // Separate changes are told as one rectangle around
                                                          // both annotations.
                                                          return page.annotations()[1]->bounds().united(
                                                              page.annotations()[26]->bounds());
                                                      }},
                                           ChangeCase{"WholePage",
                                                      [](PDFPage& page) -> std::optional<QRectF> {
                                                          page.invalidateDisplay();
                                                          return std::nullopt;
                                                      }},
                                           ChangeCase{"PartThenWholePage",
                                                      [](PDFPage& page) -> std::optional<QRectF> {
                                                          page.annotations()[1]->setColor(Qt::green);
                                                          // A whole-page change must outweigh the smaller part
                                                          // recorded before it.
                                                          page.invalidateDisplay();
                                                          return std::nullopt;
                                                      }},
                                           ChangeCase{"ManyChanges",
                                                      [](PDFPage& page) -> std::optional<QRectF> {
                                                          const auto annotation = page.annotations()[1];
                                                          const QRectF old = annotation->bounds();
                                                          // Forty one-point steps must still give a part, not
                                                          // the whole page. Every intermediate position lies
                                                          // between the first and the last, so for a width w
                                                          // the union is w + 40 and the reported width at most
                                                          // w + 100.
                                                          for (int i = 1; i <= 40; ++i)
                                                              annotation->setBounds(old.translated(i, 0));
                                                          return old.united(annotation->bounds());
                                                      }}),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// Within its part, the list of a part of the page draws what the whole list draws, from only the
// annotations there.
TEST(PageDisplayChange, APartOfTheListDrawsWhatTheWholeDrawsThere)
{
    auto dir = pdftest::tempDir();
    const auto document = crowdedDocument(*dir, 600);
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    const QRectF area = zvtest::crowdedPageRect(253).adjusted(-10, -10, 10, 10);
    const auto whole = page->displayListForView();
    const auto part = page->displayListForView(area);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(part);

    PDFRenderRequest request;
    request.scale = 2;
    // The area is in page space while tiles are in scaled display pixels, hence the box transform
    // and then the factor 2, which must match request.scale. Rounding goes outward: a left edge at
    // 100.3 and a width of 40 give 200.6 to 280.6, so pixels 200 to 281.
    const QRectF display = page->transformForBox(request.box).mapRect(area);
    request.tile = QRectF(display.topLeft() * 2, display.size() * 2).toAlignedRect();
    const QImage fromWhole = whole->render(request), fromPart = part->render(request);
    // Two null images would compare equal, so a failed render has to be ruled out first.
    ASSERT_FALSE(fromWhole.isNull());
    ASSERT_EQ(fromPart.size(), fromWhole.size());
    EXPECT_EQ(fromPart, fromWhole);

    // Far from the part, its list leaves the annotations out: only the contents show there (the
    // page's bottom-left corner, where the first annotation sits).
    request.tile = QRect(0, 1504, 80, 80);
    // At scale 2 a height of 792 is 1584 pixels, so the tile from 1504, 80 high, ends exactly at
    // the bottom edge.
    const QImage farWhole = whole->render(request), farPart = part->render(request);
    // This also proves the tile holds an annotation; without one the next check would show
    // nothing.
    EXPECT_NE(farPart, farWhole) << "the list of a part drew annotations far from it";
    EXPECT_EQ(farPart, page->displayList(false)->render(request));
}

} // namespace
