// Drawing one annotation on its own, for overlays that draw what page renders leave out.
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/AnnotationFormat.h"
#include "pdfkit/core/internal/AnnotationIO.h"
#include "pdfkit/core/internal/AnnotationModelHooks.h"
#include "pdfkit/core/internal/AnnotationPrivate.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/Private.h"
#include "pdfkit/core/internal/QtGuiGeometry.h"

#include <QPainter>

#include <cmath>

using namespace zvmu;

namespace {

// A look drawn for the screen only: the program's own look, shown without its border.
bool drawsScreenOnlyLook(const PDFAnnotation& a)
{
    const auto border = a.border();
    return !a.displaysBorder() && border && border->lineWidth() > 0 && a.appearanceFollowsProperties()
           && !a.showsFileAppearance() && !a.customAppearance();
}

} // namespace

PDFPage::AnnotationDrawingPass::AnnotationDrawingPass(const PDFPage& page)
{
    PageSnapshot s;
    if (!zvpage::snapshot(&page, &s))
        return;
    DocCorePtr core = s.core;
    std::lock_guard lock(core->mutex);
    const int number = pageNumber(ctx(), core.get(), s.obj);
    if (number < 0)
        return;
    MuError e;
    pdf_page* held = holdPage(ctx(), core->doc, number, &e);
    if (!held)
        return;
    // Released under the document's lock, whichever thread ends the pass.
    m_held = std::shared_ptr<void>(held, [core](void* p) {
        std::lock_guard lock(core->mutex);
        releasePage(ctx(), static_cast<pdf_page*>(p));
    });
}

PDFPage::AnnotationDrawingPass::~AnnotationDrawingPass() = default;

void PDFAnnotation::drawWithBox(PDFDisplayBox box, QPainter* painter) const
{
    auto page = this->page();
    if (!painter || !page || !d->obj)
        return;
    PageSnapshot s;
    if (!zvpage::snapshot(page.get(), &s) || s.core != d->core)
        return;
    const PageGeometry g = zvpage::geometry(page.get());
    fz_context* c = ctx();
    MuError e;
    fz_rect muBounds = fz_make_rect(FZ_MAX_INF_RECT, FZ_MAX_INF_RECT, FZ_MIN_INF_RECT, FZ_MIN_INF_RECT); // empty
    fz_display_list* list = nullptr;
    // The borderless look is made from the properties on a scratch page: the document's objects
    // hold only what the file gets.
    zvannotformat::RawHolder shown;
    const bool screenOnly = drawsScreenOnlyLook(*this);
    if (screenOnly) {
        zvannotformat::fillRaw(this, g, &shown);
        shown.raw.hasBorder = 0;
    }
    {
        std::lock_guard lock(s.core->mutex);
        const int number = pageNumber(c, s.core.get(), s.obj);
        if (number >= 0 && screenOnly)
            list = zvannotio::recordScratchAnnot(c, s.core->doc, number, &shown.raw, &muBounds, &e);
        else if (number >= 0)
            list = zvannotio::recordAnnot(c, s.core->doc, number, d->obj, &muBounds, &e);
    }
    if (!list)
        return;
    // MuPDF space -> display space of the box -> the painter's device.
    const Affine toDisplay = g.muToPage * g.displayTransform(box);
    const QTransform toDevice = toQTransform(toDisplay) * painter->transform();
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // A zoomed-in painter is capped so one annotation never asks for a gigapixel image.
    const qreal scale = std::min(std::sqrt(std::abs(toDevice.determinant())) * dpr, 8.0);
    const QRectF area =
        toDisplay.mapRect(QRectF(muBounds.x0, muBounds.y0, muBounds.x1 - muBounds.x0, muBounds.y1 - muBounds.y0));
    const QSize size(int(std::ceil(area.width() * scale)) + 1, int(std::ceil(area.height() * scale)) + 1);
    if (scale > 0 && !area.isEmpty() && qint64(size.width()) * size.height() <= 64'000'000) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const Affine toImage =
            toDisplay * Affine::fromTranslate(-area.x(), -area.y()) * Affine::fromScale(scale, scale);
        if (drawList(c, list, toImage.toFz(), image.width(), image.height(), int(image.bytesPerLine()), image.bits(),
                     nullptr, &e)) {
            painter->save();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(QRectF(area.topLeft(), QSizeF(size) / scale), image);
            painter->restore();
        }
    }
    zvannot::dropDisplayList(list);
}
