#include "pdfview/VQOverlayView.h"
#include "document/ZVBookmarkNotificationKeys.h"
#include "engine/YPDFViewNotificationKeys.h"

#include "annotations/ZVAnnotationClasses.h"
#include "document/ZVBookmark.h"
#include "document/ZVPage.h"
#include "engine/YPDFViewNotifications.h"
#include "annotations/ZVAnnotationKindDrawing.h"
#include "annotations/ZVAnnotationKinds.h"
#include "annotations/ZVAnnotationProperties.h"
#include "pdfview/ZVPDFView.h"
#include "pdfview/ZVPageTint.h"
#include "theme/ZVThemeProvider.h"

#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationPopup.h"
#include "pdfkit/core/PDFAnnotationStamp.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFViewGeometry.h"

#include "VQNotificationCenter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The dashed outline of the ribbon while the pointer is near it: 1 drawn, 3 skipped.
const QList<qreal> kHoverDashPattern{1.0, 3.0};

// Lines, free text and stamps are shown from the appearance the PDF layer makes from their
// properties (regenerated on every change), because that is what the file gets: line endings and
// text placement differ from what the painter would draw on screen, and a stamp is its
// appearance. Squares, circles and ink are painted from their properties directly, which looks
// the same as their appearance and is cheaper; notes show the program's own boxed icon, which the
// file gets as their appearance (ZVAnnotationText::customAppearance). The program's free text
// whose border the view hides is painted here too: its appearance is the program's drawing with
// the border (ZVAnnotationFreeText::customAppearance). A look still as the file gave it is shown
// from that appearance, whatever the kind.
bool drawnFromAppearance(const PDFAnnotation& annotation)
{
    if (annotation.showsFileAppearance())
        return true;
    if (YExtensions::isFreeText(annotation)) {
        const auto border = annotation.border();
        const bool hidesBorder = !annotation.displaysBorder() && border && border->lineWidth() > 0;
        return !(hidesBorder && dynamic_cast<const ZVAnnotationFreeText*>(&annotation));
    }
    return !YExtensions::isSquare(annotation) && !YExtensions::isCircle(annotation) && !YExtensions::isInk(annotation)
           && !YExtensions::isText(annotation);
}

// What an appearance is made from: the annotation's properties, whether its border shows, the
// page's turn and a stamp's name.
QCborMap lookOf(const PDFAnnotation& annotation, const PDFPage& page)
{
    QCborMap look = YExtensions::properties(annotation);
    look.insert(QStringLiteral("displaysBorder"), annotation.displaysBorder());
    look.insert(QStringLiteral("pageRotation"), page.rotation());
    if (const auto* stamp = dynamic_cast<const PDFAnnotationStamp*>(&annotation))
        look.insert(QStringLiteral("stampName"), stamp->name());
    return look;
}

// Whether the theme recolours the page render, which would recolour the annotations in it too.
bool pageIsTinted()
{
    return ZVPageTintFor(ZVThemeProvider::current()) != ZVPageTint::None;
}

// Kinds with a look this layer can draw: not links, which have none, nor popups, whose text the
// note's own editor shows.
bool hasLookOfItsOwn(const PDFAnnotation& annotation)
{
    return !YExtensions::isLink(annotation) && annotation.type() != PDFAnnotationSubtypePopup;
}

// A text box being edited is not drawn at all, by this layer or the page render: its editing
// field stands in for it. A level box's field lies over it and hides it anyway; a box turned
// against its page gets a level field, around which its own turned words would show.
bool isEditedInPlace(const PDFAnnotation& annotation)
{
    return YExtensions::isFreeText(annotation) && YExtensions::isEditing(annotation);
}

// Whether this layer draws the annotation, which the page render then leaves out: the program's
// kinds, once the program draws their look. Until it is edited, an annotation from a file shows
// the appearance the file gives it (rich text, opacity, blend modes), drawn by the page render
// exactly as other readers draw it; but where the theme recolours the page render, this layer
// draws every annotation's look, of whatever kind, so annotations keep their colours over the
// recoloured page.
bool drawnHere(const PDFAnnotation& annotation, bool tinted)
{
    if (isEditedInPlace(annotation))
        return true;
    if (YExtensions::shouldDisplayOnOverlay(annotation) && !annotation.showsFileAppearance())
        return true;
    return tinted && hasLookOfItsOwn(annotation);
}

bool drawnHere(const PDFAnnotation& annotation)
{
    return drawnHere(annotation, pageIsTinted());
}

// Between the press that creates it and the first drag an annotation has no extent yet.
bool hasEmptyGeometry(const PDFAnnotation& annotation)
{
    if (YExtensions::isLine(annotation))
        return YExtensions::isEmptyLine(annotation);
    return annotation.bounds().width() <= 0 || annotation.bounds().height() <= 0;
}

} // namespace

VQOverlayView::VQOverlayView(const std::shared_ptr<PDFPage>& page, ZVPDFView* pdfView)
    : QWidget(nullptr)
    , m_page(page)
    , m_pdfView(pdfView)
{
    // Clicks and keys belong to the PDF view underneath; this layer only paints.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);

    handOverAnnotations();

    QObject* view = pdfView;
    VQNotificationCenter::addObserver(this, &VQOverlayView::onAnnotationCUD, kPDFViewAnnotationDidAddNotification,
                                      view);
    VQNotificationCenter::addObserver(this, &VQOverlayView::onAnnotationCUD, kPDFViewAnnotationDidRemoveNotification,
                                      view);
    VQNotificationCenter::addObserver(this, &VQOverlayView::onAnnotationCUD, kPDFViewAnnotationDidChangeNotification,
                                      view);
    VQNotificationCenter::addObserver(this, &VQOverlayView::onSelectedAnnotationChanged,
                                      kPDFViewSelectedAnnotationDidChangeNotification, view);
    VQNotificationCenter::addObserver(this, &VQOverlayView::onPendingAnnInkChanged,
                                      kPDFViewPendingAnnInkDidChangeNotification, view);
    VQNotificationCenter::addObserver(this, &VQOverlayView::onBookmarkChanged, PDFDocument_BookmarkDidAdd, view);
    VQNotificationCenter::addObserver(this, &VQOverlayView::onBookmarkChanged, PDFDocument_BookmarkDidRemove, view);
    VQNotificationCenter::addObserver(this, &VQOverlayView::onThemeChanged, QString::fromLatin1(Global_ThemeDidChange),
                                      nullptr);

    // The hover area is followed through the view's own pointer moves: this layer lets the
    // pointer through, so it gets no enter or leave events of its own.
    if (pdfView)
        pdfView->viewport()->installEventFilter(this);
}

VQOverlayView::~VQOverlayView()
{
    VQNotificationCenter::removeObserver(this);
}

void VQOverlayView::handOverAnnotations()
{
    const auto page = m_page.lock();
    if (!page)
        return;
    for (const auto& annotation : page->annotations()) {
        if (!annotation)
            continue;
        annotation->setShouldDisplay(!drawnHere(*annotation));
        if (auto* popup = dynamic_cast<PDFAnnotationPopup*>(annotation.get())) {
            popup->setShouldDisplay(false);
            popup->setIsOpen(false);
        }
        // Shown without its border; the border itself stays in the document, so a box from
        // another program keeps it in the file.
        if (dynamic_cast<PDFAnnotationFreeText*>(annotation.get()))
            annotation->setDisplaysBorder(false);
    }
}

// ---- Geometry -----------------------------------------------------------------------------------

QTransform VQOverlayView::pageTransform() const
{
    const auto page = m_page.lock();
    if (!page || !m_pdfView)
        return {};
    const QPoint offset = mapTo(m_pdfView->viewport(), QPoint(0, 0));
    return m_pdfView->pageToViewTransform(page.get()) * QTransform::fromTranslate(-offset.x(), -offset.y());
}

QRectF VQOverlayView::trackingArea() const
{
    const auto page = std::dynamic_pointer_cast<ZVPage>(m_page.lock());
    if (!page || !m_pdfView)
        return {};
    const PDFDisplayBox box = m_pdfView->displayBox();
    // The corner of the page as shown, where the ribbon hangs.
    const QRectF hot = ZVPage::bookmarkIndicatorHotArea(1.0, page->displaySize(box));
    const QPointF boxOrigin = YPDFView::offsetBasedOnMediaBoxInPage(page.get(), box);
    return (m_pdfView->transformFromUprightPage(page.get()) * QTransform::fromTranslate(boxOrigin.x(), boxOrigin.y())
            * pageTransform())
        .mapRect(hot);
}

// ---- Hover ----------------------------------------------------------------------------------------

bool VQOverlayView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_pdfView && watched == m_pdfView->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            updateHover(static_cast<QMouseEvent*>(event)->position());
            break;
        case QEvent::Leave:
            setMouseInHotArea(false);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VQOverlayView::updateHover(QPointF viewportPoint)
{
    if (!m_pdfView || !isVisible()) {
        setMouseInHotArea(false);
        return;
    }
    const QPointF local = viewportPoint - QPointF(mapTo(m_pdfView->viewport(), QPoint(0, 0)));
    setMouseInHotArea(trackingArea().contains(local));
}

void VQOverlayView::setMouseInHotArea(bool inside)
{
    if (inside == m_isMouseInBookmarkIndicatorHotArea)
        return;
    m_isMouseInBookmarkIndicatorHotArea = inside;
    update();
}

// ---- Notifications ------------------------------------------------------------------------------

bool VQOverlayView::isItsPage(const std::shared_ptr<PDFPage>& page) const
{
    return page && page == m_page.lock();
}

void VQOverlayView::onAnnotationCUD(const Notification& notification)
{
    const auto [annotation, page] = PDFViewAnnotationInfo::fromUserInfo(notification.userInfo);
    if (!annotation || !isItsPage(page))
        return;
    // An edit makes the program draw an annotation from another file: it leaves the page render.
    if (notification.name != QLatin1String(kPDFViewAnnotationDidRemoveNotification) && hasLookOfItsOwn(*annotation))
        annotation->setShouldDisplay(!drawnHere(*annotation));
    annotationChanged(annotation.get());
    update(areaOf(*annotation) | m_drawnAreas.value(annotation.get()));
}

void VQOverlayView::annotationChanged(const PDFAnnotation* annotation)
{
    if (const int position = m_index.positionOf(annotation); position >= 0)
        m_index.move(size_t(position), pageAreaOf(*annotation));
    if (const auto it = m_appearanceImages.find(annotation); it != m_appearanceImages.end())
        it->lookCurrent = false;
}

void VQOverlayView::refreshIndex(const PDFPage& page)
{
    const quint64 now = page.displayGeneration();
    const auto& annotations = page.annotations();
    const std::optional<QRectF> changed =
        now == m_indexGeneration ? std::optional<QRectF>(QRectF()) : page.displayChangeSince(m_indexGeneration);
    if (!changed || !m_index.holds(annotations)) {
        // Where the page tells what changed, the others keep their places.
        m_index.reset(annotations, pageAreaOf, changed.has_value());
        if (!changed)
            for (auto& image : m_appearanceImages)
                image.lookCurrent = false;
        // Images of annotations that left the page go with them.
        m_appearanceImages.removeIf([&](const auto& entry) {
            return entry.value().annotation.expired() || m_index.positionOf(entry.key()) < 0;
        });
        m_drawnAreas.removeIf([&](const auto& entry) { return m_index.positionOf(entry.key()) < 0; });
    }
    // What changed was drawn where it was: the index finds it there.
    if (changed && !changed->isEmpty())
        for (const size_t position : m_index.meeting(*changed))
            if (const auto& annotation = annotations[position])
                annotationChanged(annotation.get());
    m_indexGeneration = now;
}

void VQOverlayView::onSelectedAnnotationChanged(const Notification& notification)
{
    const auto pages = PDFViewSelectedAnnotationInfo::fromUserInfo(notification.userInfo);
    if (!isItsPage(pages.oldPage) && !isItsPage(pages.page))
        return;
    // The frames of the annotation selected before and of the one selected now.
    QRect changed;
    if (const auto before = m_selectedDrawn.lock())
        changed = areaOf(*before) | m_drawnAreas.value(before.get());
    if (m_pdfView)
        if (const auto now = m_pdfView->selectedAnn(); now && now->page() == m_page.lock())
            changed |= areaOf(*now);
    if (changed.isEmpty())
        update();
    else
        update(changed);
}

QRectF VQOverlayView::pageAreaOf(const PDFAnnotation& annotation)
{
    // Room for a wide look, line endings, and the frame and handles of a selection.
    const qreal margin = 8 * std::max<qreal>(1, YExtensions::borderLineWidth(annotation)) + 12;
    return YExtensions::displayRect(annotation).adjusted(-margin, -margin, margin, margin);
}

QRect VQOverlayView::areaOf(const PDFAnnotation& annotation) const
{
    return areaOf(annotation, pageTransform());
}

QRect VQOverlayView::areaOf(const PDFAnnotation& annotation, const QTransform& pageToWidget) const
{
    return PDFAlignedRectWithin(pageToWidget.mapRect(pageAreaOf(annotation)), rect());
}

void VQOverlayView::onPendingAnnInkChanged(const Notification& notification)
{
    if (isItsPage(PDFViewPendingInkInfo::fromUserInfo(notification.userInfo).page))
        update();
}

void VQOverlayView::onBookmarkChanged(const Notification& notification)
{
    const auto bookmark = ZVBookmarkChangeInfo::fromUserInfo(notification.userInfo).bookmark;
    if (bookmark && bookmark->page() && bookmark->page() == m_page.lock())
        update();
}

void VQOverlayView::onThemeChanged()
{
    // A tint takes every annotation over, off screen too, before the page render draws it again.
    if (const auto page = m_page.lock())
        for (const auto& annotation : page->annotations())
            if (annotation && hasLookOfItsOwn(*annotation) && annotation->shouldDisplay() == drawnHere(*annotation))
                annotation->setShouldDisplay(!drawnHere(*annotation));
    update();
}

// ---- Drawing --------------------------------------------------------------------------------------

void VQOverlayView::drawFromAppearance(QPainter& painter, const std::shared_ptr<PDFAnnotation>& annotation,
                                       PDFDisplayBox box, const QTransform& pageToWidget)
{
    const auto page = annotation->page();
    if (!page)
        return;
    const qreal ratio = devicePixelRatioF();
    // Only a change of this annotation's own look renders it again, not an edit elsewhere on the
    // page.
    AppearanceImage& cached = m_appearanceImages[annotation.get()];
    const bool sameAnnotation = cached.annotation.lock() == annotation;
    QCborMap look = sameAnnotation && cached.lookCurrent ? cached.look : lookOf(*annotation, *page);
    if (!sameAnnotation || cached.look != look || cached.transform != pageToWidget
        || cached.devicePixelRatio != ratio) {
        // Line endings and text may reach past the bounds: a generous margin, in points.
        const qreal margin = 8 * std::max<qreal>(1, YExtensions::borderLineWidth(*annotation)) + 4;
        const QRectF pageArea = YExtensions::displayRect(*annotation).adjusted(-margin, -margin, margin, margin);
        const QRect area = PDFAlignedRectWithin(pageToWidget.mapRect(pageArea), rect());
        cached = AppearanceImage{annotation, std::move(look), pageToWidget, ratio, area.topLeft(), QImage(), {}, true};
        if (area.isEmpty())
            return;
        QImage image(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter imagePainter(&image);
            imagePainter.setTransform(page->transformForBox(box).inverted() * pageToWidget
                                      * QTransform::fromTranslate(-area.x(), -area.y()));
            annotation->drawWithBox(box, &imagePainter);
        }
        cached.image = std::move(image);
    }
    if (cached.image.isNull())
        return;
    const ZVPageTint tint = ZVPageTintFor(ZVThemeProvider::current());
    if (cached.onPaper.look.isNull() || cached.onPaper.tint != tint) {
        // A highlight multiplies the page under it; a form field is drawn for white paper, its
        // text dark on no background of its own.
        QRect paper;
        if (annotation->type() == PDFAnnotationSubtypeWidget) {
            const QRectF field = pageToWidget.mapRect(YExtensions::displayRect(*annotation)).translated(-cached.origin);
            paper = PDFAlignedRectWithin(QRectF(field.topLeft() * ratio, field.size() * ratio), cached.image.rect());
        }
        cached.onPaper = ZVMakeLookOnPaper(cached.image, tint, YExtensions::isHighlight(*annotation), paper);
    }
    ZVDrawLookOnPaper(painter, cached.origin, cached.onPaper);
}

void VQOverlayView::paintEvent(QPaintEvent* event)
{
    ++m_paintCount;
    const auto page = m_page.lock();
    ZVPDFView* view = m_pdfView;
    if (!page || !view)
        return;
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.setRenderHint(QPainter::Antialiasing, view->shouldAntiAlias());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QTransform pageToWidget = pageTransform();
    const PDFDisplayBox box = view->displayBox();
    const QTransform displayToWidget = page->transformForBox(box).inverted() * pageToWidget;
    const auto selected = view->selectedAnn();
    const QRect exposed = event->rect();

    // Only the annotations that reach the part being painted are drawn, found through the index
    // without reading the others: an edit or a tile arriving repaints a small part of a page
    // that may hold thousands.
    refreshIndex(*page);
    bool invertible = false;
    const QTransform widgetToPage = pageToWidget.inverted(&invertible);
    const QRectF exposedOnPage = invertible ? widgetToPage.mapRect(QRectF(exposed)) : QRectF();
    std::vector<std::shared_ptr<PDFAnnotation>> annotations;
    for (const size_t position : m_index.meeting(exposedOnPage))
        if (const auto& annotation = page->annotations()[position]; annotation && YExtensions::isValid(*annotation))
            annotations.push_back(annotation);
    // An annotation edited without a notification (an undo, a change from elsewhere) is taken
    // over here, so it is drawn once: by the page render or by this layer.
    const bool tinted = pageIsTinted();
    std::vector<bool> here(annotations.size());
    for (size_t i = 0; i < annotations.size(); ++i) {
        PDFAnnotation& annotation = *annotations[i];
        here[i] = drawnHere(annotation, tinted);
        if (hasLookOfItsOwn(annotation) && annotation.shouldDisplay() == here[i])
            annotation.setShouldDisplay(!here[i]);
    }

    std::vector<bool> shown(annotations.size());
    for (size_t i = 0; i < annotations.size(); ++i) {
        const PDFAnnotation& annotation = *annotations[i];
        if (annotations[i] != selected && !here[i])
            continue;
        const QRect area = areaOf(annotation, pageToWidget);
        shown[i] = area.intersects(exposed);
        if (shown[i])
            m_drawnAreas.insert(&annotation, area);
    }
    m_selectedDrawn = selected;

    // The page's annotations in their order, each selected one followed by its frame, so the
    // frame is not hidden by the annotation itself but by those above it. No drawing pass holds
    // the page meanwhile: an annotation is drawn from a page that holds it alone, and with the
    // whole page held, MuPDF would bring every annotation on it up to date for each one drawn.
    for (size_t i = 0; i < annotations.size(); ++i) {
        const auto& annotation = annotations[i];
        if (!shown[i])
            continue;
        if (here[i] && !isEditedInPlace(*annotation)) {
            painter.save();
            painter.setTransform(displayToWidget);
            if (!drawnFromAppearance(*annotation))
                YExtensions::drawWithBox(*annotation, box, painter);
            else if (!hasEmptyGeometry(*annotation))
                drawFromAppearance(painter, annotation, box, pageToWidget);
            painter.restore();
        }
        if (annotation == selected) {
            painter.save();
            painter.setTransform(pageToWidget);
            view->drawFocusRingForSelectedAnn(page, &painter);
            painter.restore();
        }
    }

    painter.save();
    painter.setTransform(pageToWidget);
    view->drawPendingInkPath(page, &painter);
    painter.restore();

    if (auto* zvPage = dynamic_cast<ZVPage*>(page.get())) {
        painter.save();
        // The ribbon's path starts at the corner of the displayed box.
        const QPointF boxOrigin = YPDFView::offsetBasedOnMediaBoxInPage(page.get(), box);
        painter.setTransform(QTransform::fromTranslate(boxOrigin.x(), boxOrigin.y()) * pageToWidget);
        const QColor ribbon = ZVThemeProvider::current()->secondaryColor();
        if (zvPage->isBookmarked()) {
            painter.fillPath(view->bookmarkIndicatorPathWithPage(page), ribbon);
        } else if (m_isMouseInBookmarkIndicatorHotArea) {
            QPen pen(ribbon, 1.0, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setDashPattern(kHoverDashPattern);
            painter.strokePath(view->bookmarkIndicatorPathWithPage(page), pen);
        }
        painter.restore();
    }

    // The area selection dims the whole page, the annotations drawn here included.
    if (view->hasAreaSelection()) {
        painter.save();
        painter.setTransform(pageToWidget);
        view->drawSelectionForPage(page, &painter);
        painter.restore();
    }
}
