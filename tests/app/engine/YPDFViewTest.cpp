/*
 * Drives a PDF page view through its public calls and checks selection, watched annotations,
 * display modes, area copying, menu validation, file drops and coordinate helpers. Most tests
 * share a fixture that shows a two-page or longer document holding a square and a circle; the
 * plain tests build their own view or call static helpers. The view asks its delegate for the tool
 * mode, so a test switches tools by assigning the delegate's field. Recorders collect
 * notifications and must exist before the action they observe. Their posts are read straight after
 * the call with no event processing between, so the view has to post synchronously.
 */
#include "engine/YPDFView.h"
#include "annotations/ZVAnnotationKinds.h"

#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFAnnotationMarkup.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include "VQNotificationCenter.h"
#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The mode is handed out afresh on each call and nothing tells the view when it changes, so the
// view must ask again whenever the tool matters rather than keep a copy.
class TestDelegate : public QObject, public PDFViewToolModeDelegate {
public:
    PDFToolMode mode = PDFToolModeSelect;
    PDFToolMode toolMode() const override { return mode; }
};

// Everything posted under one name, with its object and userInfo.
class Recorder {
public:
    // The null object means posts from any sender are taken, which is why tests check the object
    // themselves. The callback captures this, so a Recorder has to stay at the address where it
    // was built.
    explicit Recorder(const QString& name)
    {
        m_token = NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [this](const Notification& n) { posts.push_back(n); });
    }
    // Kept in order of arrival, which tests rely on when they index it. Declared before the token,
    // so it is destroyed after it and still exists while the token is being torn down.
    std::vector<Notification> posts;

private:
    NotificationCenter::Token m_token;
};

// An invalid variant, or one holding another type, gives a null pointer, so a missing key makes
// the comparison with a real page fail instead of crashing.
std::shared_ptr<PDFPage> pageOf(const QVariant& value)
{
    return value.value<std::shared_ptr<PDFPage>>();
}

class YPDFViewTest : public ::testing::Test {
protected:
    // The delegate is attached before the document, and the annotations are added once the page is
    // already on show. A fatal assertion here makes the test framework skip the test body, so
    // tests may use these members unchecked.
    void SetUp() override
    {
        document = PDFDocument::documentWithFile(zvtest::fixturePath("text.pdf"));
        ASSERT_TRUE(document);
        // Several tests take the page at index 1 without checking it.
        ASSERT_GE(document->pageCount(), 2);
        view = std::make_unique<YPDFView>();
        view->resize(600, 800);
        view->setToolModeDelegate(&delegate);
        view->setDocument(document);
        page = document->pageAtIndex(0);
        // The square covers 100 to 180 by 100 to 160 and the circle 300 to 350 both ways, so the
        // two never overlap.
        square = std::make_shared<PDFAnnotationSquare>(QRectF(100, 100, 80, 60));
        circle = std::make_shared<PDFAnnotationCircle>(QRectF(300, 300, 50, 50));
        page->addAnnotation(square);
        page->addAnnotation(circle);
    }

    // The view gets a raw pointer to this. Being declared before the view, it is destroyed after
    // it, so the pointer stays good for the view's whole life.
    TestDelegate delegate;
    std::shared_ptr<PDFDocument> document;
    std::unique_ptr<YPDFView> view;
    std::shared_ptr<PDFPage> page;
    std::shared_ptr<PDFAnnotation> square;
    std::shared_ptr<PDFAnnotation> circle;
};

TEST(YPDFViewToolMode, AnnotationToolBoundsAndMarkupTools)
{
    struct Case {
        int mode;
        bool annotationTool;
        bool markupTool;
    };
    // The numbers sit on both sides of each boundary: annotation tools run from 101 to 199, with
    // 100 and 200 just outside, and markup tools end at 103, with 104 an annotation tool that is
    // not markup.
    const Case cases[] = {{0, false, false},  {1, false, false},  {5, false, false},  {100, false, false},
                          {101, true, true},  {102, true, true},  {103, true, true},  {104, true, false},
                          {120, true, false}, {199, true, false}, {200, false, false}};
    TestDelegate delegate;
    YPDFView view;
    view.setToolModeDelegate(&delegate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        delegate.mode = PDFToolMode(c.mode);
        // The static form judges the number it is given; the member forms below must reach the
        // same answer by asking the delegate.
        EXPECT_EQ(YPDFView::isAnnToolMode(c.mode), c.annotationTool);
        EXPECT_EQ(view.isAnnToolMode(), c.annotationTool);
        EXPECT_EQ(view.isAnnMarkupToolMode(), c.markupTool);
    }
}

TEST(YPDFViewToolMode, WithoutDelegateOrAfterItIsGoneTheModeIsSelect)
{
    YPDFView view;
    EXPECT_EQ(view.toolMode(), PDFToolModeSelect);
    auto delegate = std::make_unique<TestDelegate>();
    delegate->mode = PDFToolModeInk;
    view.setToolModeDelegate(delegate.get());
    EXPECT_EQ(view.toolMode(), PDFToolModeInk);
    // The view is not told to let go of the delegate; it has to notice the destruction itself, or
    // the next two calls would use a dangling pointer.
    delegate.reset();
    EXPECT_EQ(view.toolModeDelegate(), nullptr);
    EXPECT_EQ(view.toolMode(), PDFToolModeSelect);
}

TEST(YPDFViewLifecycle, EachViewAnnouncesItselfAndTakesTheNextSerial)
{
    Recorder created(kPDFViewToolModeDidChangeNotification);
    // Counts are compared with this starting value because views made elsewhere in the process may
    // still be alive.
    const int before = YPDFView::numberOfInstances();
    auto first = std::make_unique<YPDFView>();
    auto second = std::make_unique<YPDFView>();
    EXPECT_EQ(YPDFView::numberOfInstances(), before + 2);
    EXPECT_EQ(second->instanceId(), first->instanceId() + 1);
    ASSERT_EQ(created.posts.size(), 2u);
    EXPECT_EQ(created.posts[0].object, first.get());
    EXPECT_EQ(created.posts[1].object, second.get());
    EXPECT_TRUE(created.posts[0].userInfo.isEmpty());
    first.reset();
    // The count is of living views, so it drops again when one is destroyed.
    EXPECT_EQ(YPDFView::numberOfInstances(), before + 1);
}

TEST_F(YPDFViewTest, SelectingPostsOldAndNewPagesAndClearsTheTextSelection)
{
    Recorder changes(kPDFViewSelectedAnnotationDidChangeNotification);
    // Gives the view a text selection first, so that its loss below is caused by selecting the
    // annotation.
    view->selectAll();
    ASSERT_TRUE(view->currentSelection());

    view->setSelectedAnn(square);
    EXPECT_EQ(view->selectedAnn(), square);
    EXPECT_FALSE(view->currentSelection());
    ASSERT_EQ(changes.posts.size(), 1u);
    EXPECT_EQ(changes.posts[0].object, view.get());
    // Nothing was selected before, so the key for the old page carries no value at all;
    // deselecting mirrors this with the new page.
    EXPECT_FALSE(changes.posts[0].userInfo.value("OldPage").isValid());
    EXPECT_EQ(pageOf(changes.posts[0].userInfo.value("Page")), page);

    // The same annotation again: nothing posted, the text selection stays.
    view->selectAll();
    view->setSelectedAnn(square);
    EXPECT_EQ(changes.posts.size(), 1u);
    EXPECT_TRUE(view->currentSelection());

    view->setSelectedAnn(nullptr);
    ASSERT_EQ(changes.posts.size(), 2u);
    EXPECT_EQ(pageOf(changes.posts[1].userInfo.value("OldPage")), page);
    EXPECT_FALSE(changes.posts[1].userInfo.value("Page").isValid());
    EXPECT_FALSE(view->currentSelection());

    // None while none is selected: nothing.
    view->setSelectedAnn(nullptr);
    EXPECT_EQ(changes.posts.size(), 2u);
}

TEST_F(YPDFViewTest, LinksAndPopupsAreNeverSelected)
{
    // Starting from a selected square shows that a refused annotation leaves the present selection
    // alone instead of clearing it.
    view->setSelectedAnn(square);
    Recorder changes(kPDFViewSelectedAnnotationDidChangeNotification);
    for (const QString& type : {PDFAnnotationSubtypeLink, PDFAnnotationSubtypePopup}) {
        auto annotation = std::make_shared<PDFAnnotation>(type, QRectF(10, 10, 20, 20));
        page->addAnnotation(annotation);
        view->setSelectedAnn(annotation);
        EXPECT_EQ(view->selectedAnn(), square) << type.toStdString();
    }
    EXPECT_TRUE(changes.posts.empty());
}

TEST_F(YPDFViewTest, OnlyTheSelectedAnnotationIsWatched)
{
    // The first change of an annotation in an undo group also stamps its modification date,
    // which is announced too: two posts per first change.
    Recorder changed(kPDFViewAnnotationDidChangeNotification);
    view->setSelectedAnn(square);
    square->setColor(Qt::red);
    ASSERT_EQ(changed.posts.size(), 2u);
    for (const auto& post : changed.posts) {
        EXPECT_EQ(post.object, view.get());
        EXPECT_EQ(post.userInfo.value("Annotation").value<std::shared_ptr<PDFAnnotation>>(), square);
        EXPECT_EQ(pageOf(post.userInfo.value("Page")), page);
    }

    view->setSelectedAnn(circle);
    // Still one, not two: choosing the circle must also end the watch on the square, whose next
    // change then adds no post.
    EXPECT_EQ(view->numberOfObservedAnnotations(), 1);
    square->setColor(Qt::blue);
    EXPECT_EQ(changed.posts.size(), 2u);
    circle->setBounds(QRectF(0, 0, 10, 10));
    ASSERT_EQ(changed.posts.size(), 4u);
    // The circle's change brings posts 2 and 3, so index 3 is the last of the pair.
    EXPECT_EQ(changed.posts[3].userInfo.value("Annotation").value<std::shared_ptr<PDFAnnotation>>(), circle);

    view->setSelectedAnn(nullptr);
    EXPECT_EQ(view->numberOfObservedAnnotations(), 0);
    circle->setColor(Qt::green);
    EXPECT_EQ(changed.posts.size(), 4u);
}

TEST_F(YPDFViewTest, AnAnnotationFreedWhileSelectedReadsAsNone)
{
    auto temporary = std::make_shared<PDFAnnotationSquare>(QRectF(5, 5, 5, 5));
    page->addAnnotation(temporary);
    view->setSelectedAnn(temporary);
    // The watch is ended before the annotation leaves the page and the last reference held here is
    // dropped. The view may not own its selection, or the pointer read below would still be set.
    view->stopObservingAnnotations({temporary});
    page->removeAnnotation(temporary);
    temporary.reset();
    EXPECT_EQ(view->selectedAnn(), nullptr);
}

TEST_F(YPDFViewTest, DisplayModeKeepsThePageAndFacingPagesStayApart)
{
    view->goToPage(document->pageAtIndex(1));
    ASSERT_EQ(view->currentPageIndex(), 1);
    Recorder modes(PDFViewDisplayModeChangedNotification);
    // Setting the mode already in force must not be announced.
    view->setDisplayMode(view->displayMode());
    EXPECT_TRUE(modes.posts.empty());

    for (const PDFDisplayMode mode : {kPDFDisplayTwoUp, kPDFDisplayTwoUpContinuous}) {
        view->setDisplayMode(mode);
        EXPECT_EQ(view->currentPageIndex(), 1);
        EXPECT_TRUE(view->displaysPageBreaks());
        // The left and right page of a spread have a gap between them.
        const QRectF left = view->pageRectInView(document->pageAtIndex(0).get());
        const QRectF right = view->pageRectInView(document->pageAtIndex(1).get());
        EXPECT_NEAR(left.top(), right.top(), 0.5) << int(mode);
        EXPECT_GT(right.left() - left.right(), 2.0) << int(mode);
        // Returning to the single column each time makes both two-page modes start from the same
        // layout, and checks that the current page survives the way back too.
        view->setDisplayMode(kPDFDisplaySinglePageContinuous);
        EXPECT_EQ(view->currentPageIndex(), 1);
        EXPECT_TRUE(view->displaysPageBreaks());
    }
}

TEST_F(YPDFViewTest, AreaSelectionOnlyInTheAreaMode)
{
    // The delegate is still in select mode, so a rectangle set now must not show up as an area
    // selection.
    view->setCurrentSelectionRect(QRectF(10, 10, 100, 100));
    EXPECT_TRUE(view->currentSelectionRect().isEmpty());
    EXPECT_FALSE(view->hasAreaSelection());

    delegate.mode = PDFToolModeSelectArea;
    view->setCurrentSelectionPage(document->pageAtIndex(1));
    EXPECT_EQ(view->currentSelectionPage(), document->pageAtIndex(1));
    // Choosing a page without a rectangle selects its whole crop box.
    EXPECT_EQ(view->currentSelectionRect(), document->pageAtIndex(1)->boundsForBox(kPDFDisplayBoxCropBox));

    view->setCurrentSelectionRect(QRectF(50, 60, 70, 80));
    EXPECT_EQ(view->currentSelectionRect(), QRectF(50, 60, 70, 80));
    // A later rectangle stays on the page already chosen, although that is not the view's current
    // page by default.
    EXPECT_EQ(view->currentSelectionPage(), document->pageAtIndex(1));

    // Leaving the mode hides the rectangle without dropping it.
    delegate.mode = PDFToolModeSelect;
    EXPECT_TRUE(view->currentSelectionRect().isEmpty());
    delegate.mode = PDFToolModeSelectArea;

    // An empty rectangle drops the page along with the area, so the next rectangle set without a
    // page lands on the current page.
    view->setCurrentSelectionRect(QRectF());
    EXPECT_FALSE(view->hasAreaSelection());
    EXPECT_EQ(view->currentSelectionPage(), nullptr);

    view->setCurrentSelectionRect(QRectF(1, 2, 3, 4));
    EXPECT_EQ(view->currentSelectionPage(), view->currentPage());
    // Setting a document clears the area even when it is the same document.
    view->setDocument(document);
    EXPECT_FALSE(view->hasAreaSelection());
}

TEST_F(YPDFViewTest, TheAreaIsOfferedToCopyAsPdfAndImage)
{
    delegate.mode = PDFToolModeSelectArea;
    EXPECT_EQ(view->areaSelectionMimeData(), nullptr);
    view->setCurrentSelectionPage(page);
    view->setCurrentSelectionRect(QRectF(72, 600, 200, 100));
    EXPECT_TRUE(view->validateMenuAction("copy:"));

    const auto data = view->areaSelectionMimeData();
    ASSERT_TRUE(data);
    const QImage image = qvariant_cast<QImage>(data->imageData());
    ASSERT_FALSE(image.isNull());
    // The area of 200 x 100 points is rendered at 2 pixels a point, giving 400 x 200.
    EXPECT_NEAR(image.width(), 400, 2);
    EXPECT_NEAR(image.height(), 200, 2);

    ASSERT_TRUE(data->hasFormat("application/pdf"));
    QTemporaryDir dir(zvtest::xattrCapableTempRoot() + "/area-XXXXXX");
    const QString path = dir.filePath("area.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data->data("application/pdf"));
    // Closed before the tools run, so that buffered bytes have reached the disk when they read it.
    file.close();
    QString info;
    ASSERT_EQ(zvtest::runTool("pdfinfo", {"-box", path}, &info), 0) << info.toStdString();
    EXPECT_TRUE(info.contains("Pages:           1")) << info.toStdString();
    // The box is written as two corners: 72 + 200 = 272 and 600 + 100 = 700. The pattern accepts
    // whole numbers as well as two decimals.
    EXPECT_TRUE(info.contains(QRegularExpression("CropBox:\\s+72(\\.00)?\\s+600(\\.00)?\\s+272(\\.00)?\\s+700")))
        << info.toStdString();
    EXPECT_EQ(zvtest::runTool("qpdf", {"--check", path}), 0);

    ASSERT_TRUE(view->copyAreaSelection());
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(clipboard);
    EXPECT_TRUE(clipboard->hasImage());
    EXPECT_EQ(clipboard->data("application/pdf"), data->data("application/pdf"));
}

// Showing a document changes nothing in it: an annotation without colour stays so (it is drawn
// as clear), and one with an appearance keeps it.
TEST_F(YPDFViewTest, ShowingADocumentLeavesItsAnnotationsAsTheyAre)
{
    auto uncoloured = std::make_shared<PDFAnnotationSquare>(QRectF(20, 20, 30, 30));
    page->addAnnotation(uncoloured);
    uncoloured->setColor(QColor());
    ASSERT_FALSE(uncoloured->color().isValid());
    ASSERT_TRUE(uncoloured->hasAppearanceStream());
    // Shown a second time because the fixture set the document before this annotation existed;
    // only now does the view take in a page that already holds it.
    view->setDocument(document);
    EXPECT_FALSE(uncoloured->color().isValid());
    EXPECT_TRUE(uncoloured->hasAppearanceStream());
}

TEST_F(YPDFViewTest, EditCommandsFollowSelectionAndMode)
{
    EXPECT_TRUE(view->validateMenuAction("selectAll:"));
    EXPECT_FALSE(view->validateMenuAction("copy:"));
    EXPECT_FALSE(view->validateMenuAction("cut:"));
    EXPECT_FALSE(view->validateMenuAction("delete:"));
    EXPECT_FALSE(view->validateMenuAction("deselectAll:"));
    for (PDFToolMode mode : {PDFToolModeSelectArea, PDFToolModeHand, PDFToolModeHighlight, PDFToolModeInk}) {
        delegate.mode = mode;
        EXPECT_FALSE(view->validateMenuAction("selectAll:")) << mode;
    }
    delegate.mode = PDFToolModeSelect;

    auto highlight = std::make_shared<PDFAnnotationMarkup>(QRectF(72, 690, 100, 14));
    page->addAnnotation(highlight);
    view->setSelectedAnn(highlight);
    // A markup annotation can be copied and deleted but not cut, while the square below can be cut
    // as well.
    EXPECT_FALSE(view->validateMenuAction("cut:"));
    EXPECT_TRUE(view->validateMenuAction("delete:"));
    EXPECT_TRUE(view->validateMenuAction("copy:"));
    view->setSelectedAnn(square);
    EXPECT_TRUE(view->validateMenuAction("cut:"));

    // With no annotation selected, the text selection alone must enable the two commands below.
    view->setSelectedAnn(nullptr);
    view->selectAll();
    EXPECT_TRUE(view->validateMenuAction("deselectAll:"));
    EXPECT_TRUE(view->validateMenuAction("copy:"));

    QApplication::clipboard()->setText("pasted");
    EXPECT_TRUE(view->validateMenuAction("paste:"));
    QApplication::clipboard()->clear();
    EXPECT_FALSE(view->validateMenuAction("paste:"));
    EXPECT_TRUE(view->validateMenuAction("zoomIn:"));
}

TEST_F(YPDFViewTest, OneDroppedFileIsOpenedSeveralAreRefused)
{
    QTemporaryDir dir(zvtest::xattrCapableTempRoot() + "/drop-XXXXXX");
    const QString a = dir.filePath("a.pdf");
    const QString b = dir.filePath("b.pdf");
    zvtest::copyFixture("text.pdf", a);
    zvtest::copyFixture("text.pdf", b);

    std::vector<Notification> drops;
    // Serves only as the identity under which the callback is registered. The callback refers to
    // the local vector, so it is removed before the test ends.
    QObject observer;
    VQNotificationCenter::addObserver(
        &observer, [&](const Notification& n) { drops.push_back(n); }, "Global_UserDidDropFile", nullptr);

    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    EXPECT_FALSE(view->performDragOperation(&two));
    QMimeData none;
    EXPECT_FALSE(view->performDragOperation(&none));
    EXPECT_TRUE(drops.empty());

    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(a)});
    EXPECT_TRUE(view->performDragOperation(&one));
    ASSERT_EQ(drops.size(), 1u);
    // The post names the window containing the view as its object, not the view as such.
    EXPECT_EQ(drops[0].object, view->window());
    EXPECT_EQ(drops[0].userInfo.value("URL").toUrl(), QUrl::fromLocalFile(a));
    VQNotificationCenter::removeObserver(&observer, false);
}

TEST(YPDFViewCoordinates, OffsetsOfBoxesFromTheMediaBox)
{
    auto document = PDFDocument::documentWithFile(zvtest::fixturePath("boxes.pdf"));
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    // MediaBox [100 200 ...], CropBox [120 250 ...]: page space starts at the media box.
    EXPECT_EQ(YPDFView::offsetBasedOnMediaBoxInPage(page.get(), kPDFDisplayBoxCropBox), QPointF(20, 50));
    EXPECT_EQ(YPDFView::offsetBasedOnMediaBoxInPage(page.get(), kPDFDisplayBoxMediaBox), QPointF(0, 0));
    EXPECT_EQ(YPDFView::offsetBasedOnMediaBoxInPage(nullptr, kPDFDisplayBoxCropBox), QPointF(0, 0));
    // Points and rectangles go opposite ways: the point loses the offset, 100 - 20 = 80 and 100 -
    // 50 = 50, while the rectangle gains it, 0 + 20 and 0 + 50, and keeps its size.
    EXPECT_EQ(YPDFView::repairPoint(QPointF(100, 100), page.get(), kPDFDisplayBoxCropBox), QPointF(80, 50));
    EXPECT_EQ(YPDFView::repairRect(QRectF(0, 0, 10, 10), page.get(), kPDFDisplayBoxCropBox), QRectF(20, 50, 10, 10));
}

TEST_F(YPDFViewTest, RedrawRectanglesAreGrownRoundedAndClipped)
{
    view->show();
    const QRectF annotationInView = view->convertRectFromPage(square->bounds(), page.get());
    const QRect rect = view->needsDisplayRectForPageRect(square->bounds(), page.get());
    ASSERT_FALSE(rect.isEmpty());
    // The margin is at least 50 pixels a side. Together with the next check this holds only while
    // the square plus its margin fits in the viewport, so moving the square or shrinking the view
    // can break it.
    EXPECT_TRUE(QRectF(rect).contains(annotationInView.adjusted(-50, -50, 50, 50)));
    EXPECT_TRUE(view->viewport()->rect().contains(rect));
    // Far off the page's visible part: nothing to redraw.
    EXPECT_TRUE(view->needsDisplayRectForPageRect(QRectF(0, -5000, 10, 10), page.get()).isEmpty());
    EXPECT_TRUE(view->needsDisplayRectForPageRect(square->bounds(), nullptr).isEmpty());
}

// What the view asks of each kind before it selects, moves, resizes or watches an annotation.
TEST(YPDFViewKinds, KindsAndWatchedKeyPaths)
{
    struct Case {
        QString type;
        bool valid, movable, resizable;
        int watchedKeys;
    };
    // Links and popups still count as movable and resizable, so validity has to be asked first.
    // Nine watched keys are the six common ones plus three, a line's twelve are those plus six,
    // and a stamp has none although it is valid.
    const Case cases[] = {
        {"Highlight", true, false, false, 6}, {"StrikeOut", true, false, false, 6}, {"Ink", true, true, false, 6},
        {"Text", true, true, false, 6},       {"Line", true, true, true, 12},       {"Circle", true, true, true, 9},
        {"Square", true, true, true, 9},      {"FreeText", true, true, true, 9},    {"Stamp", true, true, true, 0},
        {"Link", false, true, true, 0},       {"Popup", false, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        PDFAnnotation annotation(c.type, QRectF(0, 0, 10, 10));
        EXPECT_EQ(YExtensions::isValid(annotation), c.valid);
        EXPECT_EQ(YExtensions::isMovable(annotation), c.movable);
        EXPECT_EQ(YExtensions::isResizable(annotation), c.resizable);
        const QStringList keys = YExtensions::keysForValuesToObserveForUndo(annotation);
        EXPECT_EQ(keys.size(), c.watchedKeys);
        // Kinds without watched keys are passed over; for the others the common six must come
        // first and in this order.
        if (!keys.isEmpty()) {
            EXPECT_EQ(keys.mid(0, 6),
                      (QStringList{"bounds", "contents", "color", "border", "modificationDate", "userName"}));
        }
    }
}

} // namespace
