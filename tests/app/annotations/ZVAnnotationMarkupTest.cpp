/*
 * Checks text markup annotations: how they are built from a selection, which area they outline and
 * hit, which text they report, and how they survive copying and saving. Most tests build a small
 * PDF in memory with text at known places. They then either let annotationWith derive the markup
 * from a selection or build it with markupOver from bare rectangles, which needs no document. Page
 * space has y growing upwards, while a markup stores its corners relative to the origin of its
 * bounds, so expected values are shifted between the two.
 */
#include "annotations/ZVAnnotationMarkup.h"

#include "annotations/ZVAnnotationClasses.h"
#include "document/ZVDefaults.h"
#include "annotations/ZVAnnotationKinds.h"
#include "annotations/ZVAnnotationPasteboard.h"
#include "annotations/ZVAnnotationProperties.h"
#include "support/ZVColorDefaults.h"
#include "annotations/ZVSettingsKeys.h"

#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtMath>

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace YExtensions;

namespace {

// A line of text at a place on the page: baseline origin in points, Helvetica at `size`, drawn
// turned anticlockwise by `turn` degrees (a multiple of 90).
struct Line {
    qreal x, y;
    int size;
    QByteArray text;
    int turn = 0;
};

// One page of a test document; `rotate` turns the page as a whole and is independent of each
// line's own `turn`.
struct Page {
    std::vector<Line> lines;
    int rotate = 0;
};

// A small PDF with text exactly where a test wants it (US Letter pages).
QByteArray textPDF(const std::vector<Page>& pages)
{
    std::vector<zvtest::TextPdfPage> textPages;
    for (const Page& page : pages) {
        QByteArray content;
        for (const Line& line : page.lines) {
            // The first four numbers of the text matrix for 0, 90, 180 and 270 degrees. The index
            // wraps, so 270 + 180 = 450 gives 5 % 4 = 1, the entry for 90. A negative turn would
            // give a negative index and must not be passed.
            static const char* const turns[] = {"1 0 0 1", "0 1 -1 0", "-1 0 0 -1", "0 -1 1 0"};
            // The text goes between parentheses unescaped, so test strings must not hold a
            // backslash or an unbalanced parenthesis.
            content += "BT /F1 " + QByteArray::number(line.size) + " Tf " + turns[(line.turn / 90) % 4] + " "
                       + QByteArray::number(line.x) + " " + QByteArray::number(line.y) + " Tm (" + line.text
                       + ") Tj ET\n";
        }
        textPages.push_back({QSizeF(612, 792), page.rotate, content});
    }
    return zvtest::assembleTextPDF(textPages);
}

// All the text of a page as one selection.
PDFSelection wholePage(const std::shared_ptr<PDFPage>& page)
{
    return page->selectionForRange(0, page->numberOfCharacters());
}

// The page-space rectangles of the selection's lines on `page` that hold visible text.
QList<QRectF> visibleLineRects(const PDFSelection& selection, const PDFPage* page)
{
    QList<QRectF> rects;
    for (const PDFSelection& line : selection.selectionsByLine()) {
        const QRectF r = line.boundsForPage(page);
        // The size check alone is not enough, because a line of spaces can still have a width; the
        // trimmed text rules it out.
        if (r.width() > 0 && r.height() > 0 && !line.string().trimmed().isEmpty())
            rects.push_back(r);
    }
    return rects;
}

QRectF unionOf(const QList<QRectF>& rects)
{
    // Starting from a null rectangle lets the first one be taken as it is, and an empty list gives
    // a null result.
    QRectF u;
    for (const QRectF& r : rects)
        u = u.isNull() ? r : u.united(r);
    return u;
}

// A markup made directly from line rectangles, as a file would hold it.
std::shared_ptr<ZVAnnotationMarkup> markupOver(const QList<QRectF>& lines, PDFMarkupType type)
{
    const QRectF bounds = unionOf(lines);
    auto markup = std::make_shared<ZVAnnotationMarkup>(bounds, type);
    QList<QPointF> points;
    for (const QRectF& r : lines) {
        // With y growing upwards, QRectF's bottom() is the larger y and so the upper edge. The
        // order below is therefore upper-left, upper-right, lower-left, lower-right. A single line
        // at (100, 500) of size 200 by 12 gives (0, 12), (200, 12), (0, 0), (200, 0).
        const QRectF q = r.translated(-bounds.topLeft());
        points += {QPointF(q.left(), q.bottom()), QPointF(q.right(), q.bottom()), QPointF(q.left(), q.top()),
                   QPointF(q.right(), q.top())};
    }
    markup->setQuadrilateralPoints(points);
    return markup;
}

// Gives each test its own defaults folder and a different colour for each markup kind, so that a
// colour taken from the wrong setting shows up.
class ZVAnnotationMarkupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        defaults().setStorageFolder(dir.path());
        ZVDefaults::registerDefaults();
        // Set after registerDefaults, these values take precedence over the registered ones until
        // a test removes them.
        setColor(defaults(), highlightColor, ZVAnnHighlightColorKey);
        setColor(defaults(), underlineColor, ZVAnnUnderlineColorKey);
        setColor(defaults(), strikeOutColor, ZVAnnStrikeOutColorKey);
    }
    static UserDefaults& defaults() { return UserDefaults::standard(); }

    std::shared_ptr<PDFDocument> open(const std::vector<Page>& pages)
    {
        PDFError error;
        auto document = PDFDocument::documentWithData(textPDF(pages), &error);
        // An ASSERT cannot be used in a function that returns a value, so a failure is only
        // recorded here and the caller has to check for null before going on.
        EXPECT_TRUE(document) << error.message.toStdString();
        return document;
    }

    // Three lines of text 20 points apart on a page turned by `rotate`.
    std::shared_ptr<PDFDocument> threeLines(int rotate = 0)
    {
        return open({Page{
            {{72, 700, 12, "First line of the text"}, {72, 680, 12, "the second one"}, {72, 660, 12, "and the third"}},
            rotate}});
    }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/markup-XXXXXX"};
    const QColor highlightColor = QColor(250, 230, 40, 128);
    const QColor underlineColor = QColor(20, 160, 40);
    const QColor strikeOutColor = QColor(200, 20, 20);
};

TEST_F(ZVAnnotationMarkupTest, ThreeLinesGiveOneQuadrilateralEachInReadingOrder)
{
    const auto document = threeLines();
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    const PDFSelection selection = wholePage(page);
    // The expected rectangles come from the selection's own line bounds, so the test does not
    // depend on exact font metrics.
    const QList<QRectF> lines = visibleLineRects(selection, page.get());
    ASSERT_EQ(lines.size(), 3);
    ASSERT_GT(lines[0].top(), lines[1].top()) << "the first line is the topmost";

    const auto markup = ZVAnnotationMarkup::annotationWith(selection, kPDFMarkupTypeHighlight);
    ASSERT_TRUE(markup);
    EXPECT_FALSE(markup->page()) << "the caller adds it to a page";
    EXPECT_EQ(markup->bounds(), unionOf(lines));
    EXPECT_EQ(markup->type(), "Highlight");
    EXPECT_EQ(markup->markupType(), kPDFMarkupTypeHighlight);
    EXPECT_EQ(markup->color(), highlightColor);
    EXPECT_EQ(markup->contents(), selection.string());
    EXPECT_TRUE(markup->contents().contains("the second one"));

    const QList<QPointF> points = markup->quadrilateralPoints();
    ASSERT_EQ(points.size(), 12);
    // topLeft() is the corner with the smallest x and y, which is the lower-left one on the page.
    // The stored corners are measured from it.
    const QPointF origin = markup->bounds().topLeft();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRectF r = lines[i].translated(-origin);
        // Upper-left, upper-right, lower-left, lower-right; y grows upwards.
        EXPECT_EQ(points[4 * i + 0], QPointF(r.left(), r.bottom()));
        EXPECT_EQ(points[4 * i + 1], QPointF(r.right(), r.bottom()));
        EXPECT_EQ(points[4 * i + 2], QPointF(r.left(), r.top()));
        EXPECT_EQ(points[4 * i + 3], QPointF(r.right(), r.top()));
    }
    EXPECT_EQ(markup->rectsInPageCoordinate(), lines);
}

// Readers take the corners as upper-left, upper-right, lower-left, lower-right of the words as
// they run, whatever the page's turn: words along the page's x axis on a turned page (they read
// sideways) keep the upright order, and words drawn turned with the page (they read upright)
// turn their corners with them.
TEST_F(ZVAnnotationMarkupTest, CornerOrderFollowsTheWordsNotThePageTurn)
{
    // The first four rows keep the words along the x axis on every page turn, the next three turn
    // them together with the page, and the last turns the words on an upright page. An order
    // derived from the page's rotation alone could not satisfy all of them.
    const struct {
        int rotation;
        int turn;
    } rows[] = {
        {0, 0}, {90, 0}, {180, 0}, {270, 0}, {90, 90}, {180, 180}, {270, 270}, {0, 90},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "page turned " << row.rotation << ", words " << row.turn);
        // The second line runs opposite to the first, so one direction chosen for the whole
        // selection would fail for one of the two.
        const auto document = open({Page{
            {{300, 400, 12, "First line of the text", row.turn}, {300, 400, 12, "the second one", row.turn + 180}},
            row.rotation}});
        ASSERT_TRUE(document);
        const auto page = document->pageAtIndex(0);
        ASSERT_EQ(page->rotation(), row.rotation);
        const PDFSelection selection = wholePage(page);

        const auto markup = ZVAnnotationMarkup::annotationWith(selection, kPDFMarkupTypeUnderline);
        const QList<QPointF> points = markup->quadrilateralPoints();
        ASSERT_EQ(points.size(), 8);
        // The two lines start at one point and run in opposite directions.
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const qreal angle = qDegreesToRadians(qreal(row.turn + 180 * i));
            // The unit vector in reading direction; `up` is the same vector turned a quarter
            // anticlockwise. For words turned by 90 degrees, along is (0, 1) and up is (-1, 0), so
            // the tops of the letters point to the left of the page.
            const QPointF along(qCos(angle), qSin(angle));
            const QPointF up(-along.y(), along.x());
            const QPointF ul = points[4 * i], ur = points[4 * i + 1], ll = points[4 * i + 2], lr = points[4 * i + 3];
            auto dot = [](QPointF a, QPointF b) { return a.x() * b.x() + a.y() * b.y(); };
            // The 40 here and the 10 further down are loose lower limits for the length of the
            // words and the height of the line. They settle direction and sign without fixing font
            // metrics.
            EXPECT_GT(dot(ur - ul, along), 40) << "the first edge runs along the words";
            EXPECT_NEAR(dot(ur - ul, up), 0, 0.01);
            EXPECT_LT((lr - ll - (ur - ul)).manhattanLength(), 0.01) << "the last edge is the first's twin";
            EXPECT_GT(dot(ul - ll, up), 10) << "the first edge is the upper one";
            // The corner is moved back to page space before the common start of the two lines is
            // subtracted. Only the part along the words is compared, since the lower edge need not
            // lie on the baseline.
            EXPECT_NEAR(dot(ll + markup->bounds().topLeft() - QPointF(300, 400), along), 0, 0.5)
                << "the lower edge starts where the words do";
        }
        EXPECT_EQ(markup->bounds(), unionOf(markup->rectsInPageCoordinate()));
    }
}

TEST_F(ZVAnnotationMarkupTest, BlankLinesAndLinesOnLaterPagesGetNoQuadrilateral)
{
    const auto document =
        open({Page{{{72, 700, 12, "Above the gap"}, {72, 680, 12, "       "}, {72, 660, 12, "Below it"}}},
              Page{{{72, 700, 12, "On the next page"}}}});
    ASSERT_TRUE(document);
    const auto first = document->pageAtIndex(0);
    PDFSelection selection = wholePage(first);
    // The selection now spans two pages, but the expected rectangles below are taken from the
    // first page alone.
    selection.addSelection(wholePage(document->pageAtIndex(1)));
    ASSERT_EQ(selection.pages().size(), 2u);

    const QList<QRectF> visible = visibleLineRects(wholePage(first), first.get());
    ASSERT_EQ(visible.size(), 2);
    const auto markup = ZVAnnotationMarkup::annotationWith(selection, kPDFMarkupTypeStrikeOut);
    // Two visible lines with four corners each make 8; the line of spaces and the line on the
    // second page would have raised it to 16.
    EXPECT_EQ(markup->quadrilateralPoints().size(), 8);
    EXPECT_EQ(markup->rectsInPageCoordinate(), visible);
    EXPECT_EQ(markup->bounds(), unionOf(visible));
    EXPECT_TRUE(markup->contents().contains("On the next page")) << "the contents are the whole selected text";
}

TEST_F(ZVAnnotationMarkupTest, KindAndColourComeFromTheMarkupType)
{
    const auto document = threeLines();
    ASSERT_TRUE(document);
    const PDFSelection selection = wholePage(document->pageAtIndex(0));
    struct Row {
        int markupType;
        const char* type;
        QColor color;
    };
    // The last two rows are outside the three known kinds. They must fall back to a highlight in
    // both type and colour, not in just one of them.
    const Row rows[] = {
        {0, "Highlight", highlightColor}, {1, "StrikeOut", strikeOutColor},  {2, "Underline", underlineColor},
        {3, "Highlight", highlightColor}, {-1, "Highlight", highlightColor},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.markupType);
        const auto markup = ZVAnnotationMarkup::annotationWith(selection, PDFMarkupType(row.markupType));
        EXPECT_EQ(markup->type(), row.type);
        EXPECT_EQ(markup->color(), row.color);
        EXPECT_TRUE(isMarkup(*markup));
    }

    // A setting that holds no colour falls back to the registered one.
    defaults().setValue(ZVAnnUnderlineColorKey, QStringLiteral("not a colour"));
    const auto fallback = ZVAnnotationMarkup::annotationWith(selection, kPDFMarkupTypeUnderline);
    // The key is removed before the comparison so that colorForKey answers with the registered
    // colour. Neither the text written above nor the colour set in SetUp is left by then.
    defaults().removeValue(ZVAnnUnderlineColorKey);
    EXPECT_EQ(fallback->color(), colorForKey(defaults(), ZVAnnUnderlineColorKey));
    // Rules out that the two colours match merely by both being fully transparent.
    EXPECT_GT(fallback->color().alpha(), 0);
}

TEST_F(ZVAnnotationMarkupTest, WithoutVisibleTextTheAnnotationIsBare)
{
    const auto document = open({Page{{{72, 700, 12, "     "}}}, Page{{{72, 700, 12, "text"}}}});
    ASSERT_TRUE(document);
    // Three ways to have nothing to mark: a selection without a page, one made from a document
    // alone, and one that holds only spaces.
    const std::vector<PDFSelection> selections = {
        PDFSelection(),
        PDFSelection(document),
        wholePage(document->pageAtIndex(0)),
    };
    for (size_t i = 0; i < selections.size(); ++i) {
        SCOPED_TRACE(i);
        const auto markup = ZVAnnotationMarkup::annotationWith(selections[i], kPDFMarkupTypeUnderline);
        ASSERT_TRUE(markup) << "never null";
        EXPECT_TRUE(markup->quadrilateralPoints().isEmpty());
        EXPECT_TRUE(markup->bounds().isNull());
        // An underline was asked for, so finding the initial Highlight shows that the function
        // returned before it set the kind.
        EXPECT_EQ(markup->type(), "Highlight") << "nothing is set on a bare annotation";
        EXPECT_FALSE(markup->color().isValid());
        EXPECT_TRUE(markup->contents().isNull());
        EXPECT_TRUE(markup->rectsInPageCoordinate().isEmpty());
        EXPECT_FALSE(markup->hitTest(QPointF(72, 700)));
    }
}

TEST_F(ZVAnnotationMarkupTest, OutlineOfOneLineByKind)
{
    const QRectF line(100, 500, 200, 12);
    struct Row {
        PDFMarkupType type;
        QRectF outline;
    };
    // Every kind reaches 2 points past the line at the left and right: 100 - 2 = 98 and 200 + 4 =
    // 204. The line spans y 500 to 512. A highlight grows by 1 both ways, to 499 and 513; an
    // underline's outline runs from 499 to 511; a strike-out keeps 500 to 512.
    const Row rows[] = {
        {kPDFMarkupTypeHighlight, QRectF(98, 499, 204, 14)},
        {kPDFMarkupTypeUnderline, QRectF(98, 499, 204, 12)},
        {kPDFMarkupTypeStrikeOut, QRectF(98, 500, 204, 12)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.type));
        const auto markup = markupOver({line}, row.type);
        EXPECT_EQ(markup->rectsInPageCoordinate(), QList<QRectF>{line});
        const QPainterPath path = markup->enclosedPath();
        EXPECT_EQ(path.boundingRect(), row.outline);
        // With the winding rule, areas where parts of the outline overlap in the same direction
        // stay inside; the odd-even rule would leave holes there.
        EXPECT_EQ(path.fillRule(), Qt::WindingFill);
        EXPECT_TRUE(markup->hitTest(QPointF(99, 505)));
        EXPECT_FALSE(markup->hitTest(QPointF(97, 505)));
        // Everything that hit-tests annotations generically sees the outline too.
        EXPECT_TRUE(hitTest(*markup, QPointF(99, 505)));
        EXPECT_FALSE(hitTest(*markup, QPointF(97, 505)));
        // 498 lies just below the lowest outline, which starts at 499, so this misses for all
        // three kinds.
        EXPECT_FALSE(hitTest(*markup, QPointF(200, 498)));
    }
}

TEST_F(ZVAnnotationMarkupTest, OutlineOfTwoLinesStepsHalfwayBetweenThem)
{
    // The upper line spans y 520 to 532 and the lower one 500 to 512, so the step falls at (512 +
    // 520) / 2 = 516. The right edges are 300 + 2 = 302 and 250 + 2 = 252, and the outer ends grow
    // by 1 to 533 and 499.
    const auto markup = markupOver({QRectF(100, 520, 200, 12), QRectF(100, 500, 150, 12)}, kPDFMarkupTypeHighlight);
    const QPainterPath path = markup->enclosedPath();
    // Up the right-hand edges, down the left-hand ones; the two steps on the left fall on one
    // point, which the path keeps once.
    const QList<QPointF> expected = {{98, 499},  {252, 499}, {252, 516}, {302, 516},
                                     {302, 533}, {98, 533},  {98, 516},  {98, 499}};
    ASSERT_EQ(path.elementCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        EXPECT_EQ(QPointF(e.x, e.y), expected[i]) << "element " << i;
        EXPECT_EQ(e.type, i == 0 ? QPainterPath::MoveToElement : QPainterPath::LineToElement) << "element " << i;
    }
    EXPECT_FALSE(markup->hitTest(QPointF(280, 505))) << "right of the shorter lower line";
    EXPECT_TRUE(markup->hitTest(QPointF(280, 525)));
    // 516 lies in neither line, only in the gap from 512 to 520. The outline has to close that gap
    // for the point to hit.
    EXPECT_TRUE(markup->hitTest(QPointF(150, 516))) << "between the lines";
}

TEST_F(ZVAnnotationMarkupTest, OnlyWholeQuadrilateralsCount)
{
    auto markup = std::make_shared<ZVAnnotationMarkup>(QRectF(10, 20, 100, 30));
    QList<QPointF> points = {{0, 30}, {100, 30}, {0, 18}, {100, 18}, {0, 12}, {60, 12}, {0, 0}, {60, 0}};
    // Eleven points make two quadrilaterals and three left over, which are ignored. The first one
    // spans y 18 to 30, which becomes 38 to 50 once the origin's y of 20 is added; the second
    // becomes 20 to 32.
    markup->setQuadrilateralPoints(points + QList<QPointF>{{5, 5}, {6, 6}, {7, 7}});
    EXPECT_EQ(markup->rectsInPageCoordinate(), (QList<QRectF>{QRectF(10, 38, 100, 12), QRectF(10, 20, 60, 12)}));

    // The order of the points inside a quadrilateral does not matter.
    markup->setQuadrilateralPoints({{100, 18}, {0, 30}, {100, 30}, {0, 18}});
    EXPECT_EQ(markup->rectsInPageCoordinate(), QList<QRectF>{QRectF(10, 38, 100, 12)});

    const auto none = std::make_shared<ZVAnnotationMarkup>(QRectF(10, 20, 100, 30));
    EXPECT_TRUE(none->rectsInPageCoordinate().isEmpty());
    EXPECT_TRUE(none->enclosedPath().isEmpty());
    EXPECT_FALSE(none->hitTest(QPointF(50, 30))) << "inside the bounds, but there are no lines";
}

TEST_F(ZVAnnotationMarkupTest, OutlineFollowsNewQuadrilateralsAndKind)
{
    // A pasted markup gets its kind and lines after it is made; what was worked out before must
    // not outlive them.
    auto markup = markupOver({QRectF(100, 500, 200, 12)}, kPDFMarkupTypeHighlight);
    // 512.5 lies between the line's own top at 512 and the highlight's grown top at 513, so it
    // tells the two kinds apart. This first hit test also makes the markup work out its outline
    // before the kind changes.
    EXPECT_TRUE(markup->hitTest(QPointF(200, 512.5)));
    markup->setMarkupType(kPDFMarkupTypeStrikeOut);
    EXPECT_FALSE(markup->hitTest(QPointF(200, 512.5))) << "a strike-out is not grown at the top";
    // The corners are relative to the bounds, so moving the bounds moves the line to y 300 to 312
    // without new points. An outline kept from before would still hit at 505.
    markup->setBounds(QRectF(100, 300, 200, 12));
    EXPECT_FALSE(markup->hitTest(QPointF(200, 505)));
    EXPECT_TRUE(markup->hitTest(QPointF(200, 305)));
    markup->setQuadrilateralPoints({});
    EXPECT_FALSE(markup->hitTest(QPointF(200, 305)));
}

TEST_F(ZVAnnotationMarkupTest, ContentsFallBackToTheCoveredTextOnceOnAPage)
{
    const auto document = threeLines();
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    const QList<QRectF> lines = visibleLineRects(wholePage(page), page.get());
    ASSERT_EQ(lines.size(), 3);

    // markupOver sets no contents, so any text reported later comes from what lies beneath the
    // markup on its page.
    auto markup = markupOver({lines[1]}, kPDFMarkupTypeHighlight);
    int contentChanges = 0;
    const auto token = markup->addObserver("contents", [&](const KeyValueChange&) { ++contentChanges; });

    EXPECT_FALSE(markup->selection()) << "on no page";
    EXPECT_TRUE(markup->contents().isEmpty());

    page->addAnnotation(markup);
    const auto covered = markup->selection();
    ASSERT_TRUE(covered);
    EXPECT_EQ(covered->string().trimmed(), "the second one");
    EXPECT_EQ(covered->pages(), std::vector<std::shared_ptr<PDFPage>>{page});
    EXPECT_EQ(markup->contents().trimmed(), "the second one");
    EXPECT_EQ(contentChanges, 0) << "reading the contents is no change of the annotation";
    // The covered text is returned but not stored as the property: the value behind the key stays
    // unset.
    EXPECT_FALSE(markup->valueForKeyPath("contents").isValid());

    markup->setContents("note");
    EXPECT_EQ(markup->contents(), "note");
    markup->setContents(QString(""));
    EXPECT_EQ(markup->contents().trimmed(), "the second one");

    // Two lines cover both, and nothing of the line between the two is taken.
    auto twoLines = markupOver({lines[0], lines[2]}, kPDFMarkupTypeUnderline);
    page->addAnnotation(twoLines);
    const QString text = twoLines->contents();
    EXPECT_TRUE(text.contains("First line of the text"));
    EXPECT_TRUE(text.contains("and the third"));
    EXPECT_FALSE(text.contains("second"));

    page->removeAnnotation(markup);
    EXPECT_FALSE(markup->selection()) << "off the page again";
}

TEST_F(ZVAnnotationMarkupTest, PasteAndCloneKeepClassKindAndLines)
{
    const auto document = threeLines();
    ASSERT_TRUE(document);
    const PDFSelection selection = wholePage(document->pageAtIndex(0));
    const auto original = ZVAnnotationMarkup::annotationWith(selection, kPDFMarkupTypeUnderline);

    auto* mime = new QMimeData;
    ASSERT_TRUE(writeToMimeData(*original, *mime));
    EXPECT_TRUE(mime->hasFormat(ZVPasteboardTypeMarkup));
    QGuiApplication::clipboard()->setMimeData(mime);
    const auto pasted = readFromMimeData(*QGuiApplication::clipboard()->mimeData(), ZVAnnotationForPasteboardType);
    // The clipboard and clone are two separate ways to a copy; both results go through the same
    // checks below.
    const auto cloned = clone(*original);
    for (const auto& copy : {pasted, cloned}) {
        // A copy that came back as another annotation class would give null here, even if its type
        // string were right.
        const auto markup = std::dynamic_pointer_cast<ZVAnnotationMarkup>(copy);
        ASSERT_TRUE(markup);
        EXPECT_NE(markup, original);
        EXPECT_EQ(markup->type(), "Underline");
        EXPECT_EQ(markup->bounds(), original->bounds());
        EXPECT_EQ(markup->quadrilateralPoints(), original->quadrilateralPoints());
        EXPECT_EQ(markup->enclosedPath(), original->enclosedPath());
        EXPECT_EQ(markup->contents(), original->contents());
        EXPECT_FALSE(markup->page());
    }
}

// Descriptors of this process open on `path`.
int openDescriptorsOn(const QString& path)
{
    // The links under /proc/self/fd name resolved paths, so the path is resolved too; otherwise a
    // symbolic link in the temporary folder's path would keep the two from matching.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    // On Linux this folder has one symbolic link for each open descriptor. System entries are
    // included because links to pipes or sockets do not lead to a regular file. Without /proc the
    // list is empty and the count is 0.
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        count += fd.symLinkTarget() == target;
    return count;
}

// Reads annotations of the program's classes, as a view does.
class MarkupDelegate : public PDFDocumentDelegate {
public:
    std::shared_ptr<PDFAnnotation> makeAnnotation(const QString& subtype) override
    {
        // Highlights read from a file become the class under test, which the cast in the next test
        // relies on. Other subtypes get null.
        return subtype == "Highlight" ? std::make_shared<ZVAnnotationMarkup>() : nullptr;
    }
};

TEST_F(ZVAnnotationMarkupTest, ReadingCoveredTextKeepsNeitherDocumentNorFileAlive)
{
    // A highlight without contents over the second of the three lines, in a file.
    const QByteArray content = "BT /F1 12 Tf 72 700 Td (First line of the text) Tj ET\n"
                               "BT /F1 12 Tf 72 680 Td (the second one) Tj ET\n";
    // The strings are objects 1 to 6 in this order: catalog, page tree, font, page, page content
    // and annotation. References such as `4 0 R` and `6 0 R` count on that, so inserting or moving
    // an entry means renumbering them.
    const QByteArray file = zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents 5 0 R /Annots [6 0 R] >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Annot /Subtype /Highlight /Rect [72 676 160 692] /C [1 1 0] "
        "/QuadPoints [72 692 160 692 72 676 160 676] >>",
    });
    const QString path = dir.filePath("highlight.pdf");
    {
        // The inner block closes the file before the document opens it. The data is then on disk,
        // and this descriptor is not among those counted at the end.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(file), file.size());
    }

    // The document is handed a plain pointer to the delegate, so the delegate is declared outside
    // the block and outlives it.
    MarkupDelegate delegate;
    // Weak pointers can tell after the block whether the objects are gone without keeping them
    // alive themselves.
    std::weak_ptr<PDFDocument> weakDocument;
    std::weak_ptr<PDFPage> weakPage;
    {
        auto document = std::make_shared<PDFDocument>();
        // The delegate is set before the file is read, so that it is in place when annotations are
        // made. That is why the document is built in steps here instead of through a static
        // function.
        document->setDelegate(&delegate);
        ASSERT_TRUE(document->initWithFile(path)) << document->error().message.toStdString();
        const auto page = document->pageAtIndex(0);
        ASSERT_EQ(page->annotations().size(), 1u);
        const auto markup = std::dynamic_pointer_cast<ZVAnnotationMarkup>(page->annotations().front());
        ASSERT_TRUE(markup);
        // This read makes the markup look up the text on its page, which is the moment a lasting
        // reference back to the page could arise.
        EXPECT_EQ(markup->contents().trimmed(), "the second one") << "what a save reads";
        EXPECT_EQ(markup->contents().trimmed(), "the second one") << "and again, from what was kept";
        weakDocument = document;
        weakPage = page;
    }
    // The block has released its own document, page and markup. A page that owns the annotation,
    // which in turn owned a selection holding the page, would form a cycle of shared pointers and
    // leave these unexpired.
    EXPECT_TRUE(weakDocument.expired());
    EXPECT_TRUE(weakPage.expired()) << "the page is held by the text its own annotation covers";
    EXPECT_EQ(openDescriptorsOn(path), 0) << "the closed document's file is still open";
}

} // namespace
