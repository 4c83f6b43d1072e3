// The overlay of a page crowded with annotations repaints a part of itself from the annotations
// there alone; a change no notification told it of (an undo, an edit through another view) shows
// in that part as a fresh overlay of the same document shows it.

#include "OverlayTestSupport.h"

#include "CrowdedPage.h"

#include "annotations/ZVAnnotationClasses.h"
#include "graphics/ZVStartupImages.h"
#include "theme/ZVThemeProvider.h"

#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFBorder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace overlaytest;

namespace {

// What the overlay paints within `part` (its own pixels) when only that part is repainted, over
// white; the rest stays white.
QImage paintedPart(VQOverlayView* overlay, const QRect& part)
{
    QImage image(overlay->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    overlay->render(&image, part.topLeft(), QRegion(part), QWidget::RenderFlags());
    return image.copy(part);
}

struct UnannouncedChange {
    const char* name;
    // Makes the change on the page, telling no one; answers the part of the page (page space)
    // it changed. `text` is a free text of the program's on the page.
    std::function<QRectF(PDFPage& page, PDFAnnotation& text)> change;
};

class VQOverlayCrowdedPage : public ::testing::TestWithParam<UnannouncedChange> {
protected:
    void SetUp() override
    {
        ZVRegisterStartupImages();
        ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
        QFile file(folder.filePath(QStringLiteral("crowded.pdf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(zvtest::crowdedPage(800));
        file.close();
    }
    QTemporaryDir folder;
};

TEST_P(VQOverlayCrowdedPage, APartRepaintedAfterAnUnannouncedChangeShowsItAsAFreshOverlayDoes)
{
    ShownCopy shown(folder.filePath(QStringLiteral("crowded.pdf")), 1.0, QSize(800, 1000));
    ASSERT_TRUE(shown.overlay());
    ASSERT_GE(shown.page()->annotations().size(), 800u);
    auto text = std::make_shared<ZVAnnotationFreeText>();
    text->setBounds(QRectF(330, 520, 160, 30));
    text->setFont(QFont(QStringLiteral("Helvetica"), 16));
    text->setFontColor(Qt::black);
    text->setContents(QStringLiteral("Crowded"));
    shown.add(text);
    shown.settle();
    // A whole paint first, so the overlay knows every annotation and the look of each.
    VQOverlayView* overlay = shown.overlay();
    paintedPart(overlay, overlay->rect());

    const QRectF changed = GetParam().change(*shown.page(), *text);
    const QRect part =
        overlay->pageTransform().mapRect(changed.adjusted(-4, -4, 4, 4)).toAlignedRect().intersected(overlay->rect());
    ASSERT_FALSE(part.isEmpty());
    const QImage repainted = paintedPart(overlay, part);

    // Another view of the same document, with an overlay made now.
    const auto document = shown.view->zvDocument();
    const auto previous =
        ZVPDFView::setHeldDocumentFinder([document](const QUrl&) -> std::shared_ptr<ZVDocument> { return document; });
    std::unique_ptr<ZVPDFView> fresh(ZVPDFView::createStandalone(QUrl::fromLocalFile(shown.path)));
    ZVPDFView::setHeldDocumentFinder(previous);
    fresh->resize(shown.view->size());
    fresh->show();
    fresh->setScaleFactor(shown.view->scaleFactor());
    fresh->goToPage(document->pageAtIndex(0));
    shown.settle();
    ASSERT_EQ(fresh->document(), shown.view->document());
    VQOverlayView* freshOverlay = fresh->overlayForPage(shown.page().get());
    ASSERT_TRUE(freshOverlay);
    ASSERT_EQ(freshOverlay->pageTransform(), overlay->pageTransform());
    const QImage expected = paintedPart(freshOverlay, part);

    QRect where;
    EXPECT_EQ(unmatchedPixels(repainted, expected, &where), 0)
        << "shown but not there, at " << ::testing::PrintToString(where);
    EXPECT_EQ(unmatchedPixels(expected, repainted, &where), 0)
        << "there but not shown, at " << ::testing::PrintToString(where);
    if (::testing::Test::HasFailure()) {
        repainted.save(folder.filePath(QStringLiteral("repainted.png")));
        expected.save(folder.filePath(QStringLiteral("expected.png")));
    }
}

QRectF moveASquare(PDFPage& page, PDFAnnotation&)
{
    const auto square = page.annotations()[51];
    const QRectF old = square->bounds();
    square->setBounds(old.translated(70, 50));
    return old.united(square->bounds());
}

QRectF moveACircleFarOff(PDFPage& page, PDFAnnotation&)
{
    const auto circle = page.annotations()[52];
    circle->setBounds(QRectF(500, 700, 60, 40));
    return circle->bounds();
}

QRectF removeTheText(PDFPage& page, PDFAnnotation& text)
{
    const auto all = page.annotations();
    for (const auto& annotation : all)
        if (annotation.get() == &text)
            page.removeAnnotation(annotation);
    return text.bounds();
}

QRectF addASquare(PDFPage& page, PDFAnnotation&)
{
    auto square = std::make_shared<ZVAnnotationSquare>();
    square->setBounds(QRectF(150, 620, 50, 40));
    square->setColor(QColor(0, 160, 0));
    square->setBorder(PDFBorder(4, kPDFBorderStyleSolid));
    page.addAnnotation(square);
    return square->bounds();
}

QRectF recolourTheText(PDFPage&, PDFAnnotation& text)
{
    static_cast<PDFAnnotationFreeText&>(text).setFontColor(Qt::red);
    return text.bounds();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, VQOverlayCrowdedPage,
    ::testing::Values(UnannouncedChange{"Moved", moveASquare}, UnannouncedChange{"MovedFarOff", moveACircleFarOff},
                      UnannouncedChange{"Removed", removeTheText}, UnannouncedChange{"Added", addASquare},
                      UnannouncedChange{"Recoloured", recolourTheText}),
    [](const ::testing::TestParamInfo<UnannouncedChange>& info) { return std::string(info.param.name); });

} // namespace
