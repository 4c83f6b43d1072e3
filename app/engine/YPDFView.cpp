/*
 * Adds annotation selection, area selection, pending ink, file drops and menu validation to the
 * PDF view. The tool mode is not stored here but asked of a delegate on each call, and the area
 * selection can be set only while that mode is the area tool. The selected annotation is held
 * weakly, while the list of observed annotations keeps it alive and passes its property changes
 * on. Setters update this state and mostly request a repaint, which drawPagePost answers by
 * painting the selection and the ink over the finished page.
 */
#include "engine/YPDFView.h"
#include "desktop/ClipboardFormats.h"
#include "engine/YPDFViewNotificationKeys.h"

#include "annotations/ZVAnnotationKinds.h"

#include "engine/YPDFViewGesture.h"
#include "support/ZVColorDefaults.h"
#include "engine/ZVSelectionHandles.h"
#include "annotations/ZVSettingsKeys.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFViewGeometry.h"

#include "VQNotificationCenter.h"
#include "tabwin/DroppedFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QMimeData>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace {

// The most pixels the area selection's picture may have (16 million: 64 MB).
constexpr qreal kAreaImageMaxPixels = 16'000'000;

// The texts are translated when the first view is made, and later calls return early. A translator
// installed after that does not change these two defaults.
void registerViewDefaults()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    UserDefaults::standard().registerDefaults({
        {ZVAnnFreeTextDefaultContentsKey, QCoreApplication::translate("YPDFView", "Double-click to edit.")},
        {ZVAnnTextDefaultContentsKey, QCoreApplication::translate("YPDFView", "New note")},
    });
}

} // namespace

YPDFView::YPDFView(QWidget* parent)
    : PDFView(parent)
    , m_propertyUndo(this,
                     [this](const std::shared_ptr<YPDFViewOldProperties>& values) { setAnnotationProperties(values); })
    , m_gesture(std::make_unique<YPDFViewGesture>())
{
    registerViewDefaults();
    ++s_liveCount;
    // The serial only goes up while the live count falls again with each view destroyed, so a
    // later view does not reuse the id of an earlier one.
    m_instanceId = ++s_serial;
    NotificationCenter::defaultCenter().post(kPDFViewToolModeDidChangeNotification, this);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // While this timer runs, the last drag point is stepped again ten times a second, so a drag
    // can go on although the mouse stands still and sends no events.
    m_gesture->periodic.setInterval(100);
    connect(&m_gesture->periodic, &QTimer::timeout, this,
            [this] { dragAnnotationStep(m_gesture->lastDragPoint, true); });
}

YPDFView::~YPDFView()
{
    s_liveCount = std::max(0, s_liveCount - 1);
    qInfo("[dealloc] YPDFView (%ld)", long(m_instanceId));
    endGesture();
    // A copy is passed because stopObservingAnnotations erases from m_observedAnns while it walks
    // its argument. Handing it the member itself would invalidate the iterators of that walk.
    stopObservingAnnotations(std::vector<std::shared_ptr<PDFAnnotation>>(m_observedAnns));
    NotificationCenter::defaultCenter().removeObserver(this);
}

int YPDFView::numberOfInstances()
{
    return s_liveCount;
}

// ---- Tool mode --------------------------------------------------------------------------------

PDFViewToolModeDelegate* YPDFView::toolModeDelegate() const
{
    // The flag tells a delegate that never was a QObject from one whose object pointer has since
    // become null; only the second counts as gone. A delegate that is no QObject cannot be noticed
    // going away, so its owner must reset it here before destroying it.
    if (m_toolModeDelegateIsObject && !m_toolModeDelegateObject)
        return nullptr;
    return m_toolModeDelegate;
}

void YPDFView::setToolModeDelegate(PDFViewToolModeDelegate* delegate)
{
    m_toolModeDelegate = delegate;
    // A cross cast: it finds the QObject side of a delegate that has one and gives null for the
    // others, and for a null delegate.
    auto* object = dynamic_cast<QObject*>(delegate);
    m_toolModeDelegateObject = object;
    m_toolModeDelegateIsObject = object != nullptr;
}

PDFToolMode YPDFView::toolMode() const
{
    const PDFViewToolModeDelegate* delegate = toolModeDelegate();
    return delegate ? delegate->toolMode() : PDFToolModeSelect;
}

// ---- Document and display -------------------------------------------------------------------

void YPDFView::setDocument(const std::shared_ptr<PDFDocument>& document)
{
    // Both steps come before the new document is set. The area selection is kept as a page index,
    // which would otherwise point at whatever page has that number in the new document.
    cancelGesture();
    clearAreaSelection();
    PDFView::setDocument(document);
}

void YPDFView::setDisplayMode(PDFDisplayMode mode)
{
    if (mode == displayMode())
        return;
    // The page is remembered because a new layout can make another page the current one; the view
    // then goes back to it.
    const auto page = currentPage();
    PDFView::setDisplayMode(mode);
    if (page && currentPage() != page)
        goToPage(page);
    // Page breaks stay in the two-page layouts too: without them facing pages, and each pair
    // and the next, touch and read as one sheet.
    setDisplaysPageBreaks(true);
}

void YPDFView::setDisplayBox(PDFDisplayBox box)
{
    if (box == displayBox())
        return;
    const auto page = currentPage();
    PDFView::setDisplayBox(box);
    if (page && currentPage() != page)
        goToPage(page);
}

void YPDFView::setDisplaysAsBook(bool asBook)
{
    if (asBook != displaysAsBook())
        PDFView::setDisplaysAsBook(asBook);
}

// ---- Selected annotation ----------------------------------------------------------------------

void YPDFView::setSelectedAnn(const std::shared_ptr<PDFAnnotation>& annotation)
{
    const auto old = m_selectedAnn.lock();
    if (annotation == old)
        return;
    // An annotation that is not valid is refused outright, and the old selection stays as it was.
    if (annotation && !YExtensions::isValid(*annotation))
        return;
    if (old) {
        stopObservingAnnotations({old});
        // Reset before the repaint is requested, so the old annotation no longer counts as
        // selected there and its rectangle is not grown by 4 pixels. The 50 pixel margin of
        // needsDisplayRectForPageRect still covers that strip.
        m_selectedAnn.reset();
        setNeedsDisplayForAnnotation(old);
    }
    m_selectedAnn = annotation;
    if (annotation) {
        startObservingAnnotations({annotation});
        setNeedsDisplayForAnnotation(annotation);
    }
    // The text selection goes on every change, also when the annotation is only deselected.
    // Watchers are told last, when the new state is complete; either page they get may be null.
    clearSelection();
    NotificationCenter::defaultCenter().post(
        kPDFViewSelectedAnnotationDidChangeNotification, this,
        PDFViewSelectedAnnotationInfo{old ? old->page() : nullptr, annotation ? annotation->page() : nullptr}
            .toUserInfo());
}

void YPDFView::scrollAnnotationToVisible(const std::shared_ptr<PDFAnnotation>& annotation)
{
    const auto page = annotation ? annotation->page() : nullptr;
    if (!page)
        return;
    const QRectF bounds = annotation->bounds();
    // The rectangle is moved, not enlarged: in PDF page space y runs upwards, so this is 100 to
    // the left and 100 up, and an origin of (300, 500) becomes (200, 600). If the moved rectangle
    // is already wholly in view, the view goes to the plain bounds; otherwise it goes to the moved
    // one, which leaves room around the annotation.
    const QRectF withMargin = bounds.translated(-100, 100);
    const QRectF inView = convertRectFromPage(withMargin, page.get());
    if (QRectF(viewport()->rect()).contains(inView))
        goToRect(bounds, page);
    else
        goToRect(withMargin, page);
}

// ---- Area selection ---------------------------------------------------------------------------

QRectF YPDFView::currentSelectionRect() const
{
    // With another tool this answers an empty rectangle even if m_selectionRect still holds one.
    return toolMode() == PDFToolModeSelectArea ? m_selectionRect : QRectF();
}

void YPDFView::setCurrentSelectionRect(const QRectF& rect)
{
    if (toolMode() != PDFToolModeSelectArea)
        return;
    // The repaint can be requested before the rectangle changes, because update() only schedules
    // it; painting happens later, with the new value.
    if (rect != m_selectionRect)
        viewport()->update();
    if (rect.isEmpty()) {
        clearAreaSelection();
        return;
    }
    m_selectionRect = rect;
    // A first rectangle set without a page belongs to the current page. Setting a page without a
    // rectangle works the other way round and selects its whole crop box.
    if (m_selectionPageIndex < 0)
        m_selectionPageIndex = currentPageIndex();
}

std::shared_ptr<PDFPage> YPDFView::currentSelectionPage() const
{
    if (m_selectionPageIndex < 0 || !document())
        return nullptr;
    return document()->pageAtIndex(m_selectionPageIndex);
}

void YPDFView::setCurrentSelectionPage(const std::shared_ptr<PDFPage>& page)
{
    if (toolMode() != PDFToolModeSelectArea)
        return;
    if (page != currentSelectionPage())
        viewport()->update();
    const int index = page && document() ? document()->indexForPage(page) : -1;
    // A null page, a view without a document or an index below 0 drops the rectangle as well as
    // the page.
    if (index < 0) {
        clearAreaSelection();
        return;
    }
    m_selectionPageIndex = index;
    if (m_selectionRect.isEmpty())
        m_selectionRect = page->boundsForBox(kPDFDisplayBoxCropBox);
}

void YPDFView::clearAreaSelection()
{
    m_selectionRect = QRectF();
    m_selectionPageIndex = -1;
}

// Offers the area in up to two forms, a one-page PDF and a picture, and answers null when neither
// could be made. The caller owns the result.
std::unique_ptr<QMimeData> YPDFView::areaSelectionMimeData() const
{
    const auto page = currentSelectionPage();
    if (toolMode() != PDFToolModeSelectArea || m_selectionRect.isEmpty() || !page)
        return nullptr;
    // Grown outwards to whole units, so nothing selected is cut off: a span from 10.4 to 20.2
    // becomes 10 to 21. Both forms use this same area.
    const QRectF area = QRectF(m_selectionRect.toAlignedRect());
    auto data = std::make_unique<QMimeData>();
    bool any = false;

    // Without printing permission only the picture can be offered.
    if (document()->allowsPrinting()) {
        // A one-page copy of the page cut down to the area: vector content stays vector.
        if (auto copy = PDFDocument::documentWithData(page->dataRepresentation())) {
            if (auto cut = copy->pageAtIndex(0)) {
                const QRectF clipped = area.intersected(cut->boundsForBox(kPDFDisplayBoxMediaBox));
                if (!clipped.isEmpty()) {
                    cut->setBoundsForBox(clipped, kPDFDisplayBoxCropBox);
                    const QByteArray pdf = copy->dataRepresentation();
                    if (!pdf.isEmpty()) {
                        data->setData(QStringLiteral("application/pdf"), pdf);
                        any = true;
                    }
                }
            }
        }
    }

    // The picture is the area alone, at twice its size in points, or less where that would pass
    // the pixel cap: a large page at 2x is never drawn whole.
    if (const auto list = page->displayList(true)) {
        const QRectF inBox = list->transformForBox(kPDFDisplayBoxMediaBox).mapRect(area);
        const qreal points = inBox.width() * inBox.height();
        // The scale is the smaller of 2 and the one that just reaches the cap. An area of 5000 by
        // 5000 points has 25 million square points, and the root of 16/25 gives 0.8, so 4000 by
        // 4000 pixels. Up to 4 million square points the full 2 applies. An empty area gets 0,
        // which also avoids dividing by zero and leads to an empty tile.
        const qreal scale = points > 0 ? std::min(2.0, std::sqrt(kAreaImageMaxPixels / points)) : 0.0;
        PDFRenderRequest request;
        request.box = kPDFDisplayBoxMediaBox;
        request.scale = scale;
        // The tile is counted in pixels of the whole page's image at this scale. Rounding outwards
        // can pass the edge of that image, so the tile is cut back to it.
        request.tile = QRectF(inBox.topLeft() * scale, inBox.size() * scale)
                           .toAlignedRect()
                           .intersected(QRect(QPoint(0, 0), list->imageSize(kPDFDisplayBoxMediaBox, scale)));
        const QImage picture = request.tile.isEmpty() ? QImage() : list->render(request);
        if (!picture.isNull()) {
            data->setImageData(picture);
            any = true;
        }
    }
    // Data without any format is not handed out, so copyAreaSelection leaves the clipboard as it
    // was.
    if (!any)
        return nullptr;
    return data;
}

bool YPDFView::copyAreaSelection() const
{
    auto data = areaSelectionMimeData();
    if (!data)
        return false;
    // The clipboard takes ownership of the data, hence the release.
    QApplication::clipboard()->setMimeData(data.release());
    return true;
}

// ---- Pending ink ------------------------------------------------------------------------------

void YPDFView::setPendingInk(const QPainterPath& path, const std::shared_ptr<PDFPage>& page, qreal lineWidth)
{
    // Path and width are in page units, since drawPendingInkPath strokes them in page space.
    // Unlike clearPendingInk, this requests no repaint.
    m_pendingInkPath = path;
    m_pendingInkPage = page;
    m_pendingInkLineWidth = lineWidth;
}

void YPDFView::clearPendingInk()
{
    m_pendingInkPath = QPainterPath();
    m_pendingInkPage.reset();
    viewport()->update();
}

// ---- Coordinates ------------------------------------------------------------------------------

QPointF YPDFView::offsetBasedOnMediaBoxInPage(const PDFPage* page, PDFDisplayBox box)
{
    if (!page)
        return {};
    // How far the box's origin lies from the media box's. With a media box at (0, 0) and a crop
    // box at (20, 30) it is (20, 30): repairPoint turns (120, 130) into (100, 100), and
    // repairRect, which adds the offset, takes a rectangle at (100, 100) back to (120, 130). For
    // the media box itself it is zero.
    return page->boundsForBox(box).topLeft() - page->boundsForBox(kPDFDisplayBoxMediaBox).topLeft();
}

QPointF YPDFView::repairPoint(QPointF point, const PDFPage* page, PDFDisplayBox box)
{
    return point - offsetBasedOnMediaBoxInPage(page, box);
}

QRectF YPDFView::repairRect(const QRectF& rect, const PDFPage* page, PDFDisplayBox box)
{
    return rect.translated(offsetBasedOnMediaBoxInPage(page, box));
}

QPointF YPDFView::convertPointToPage(QPointF viewPoint, const PDFPage* page, PDFDisplayBox box) const
{
    return repairPoint(PDFView::convertPointToPage(viewPoint, page), page, box);
}

QRectF YPDFView::convertRectToDocumentViewFromPage(const QRectF& pageRect, const PDFPage* page) const
{
    // Document view coordinates are viewport coordinates plus the scroll offset: scrolled down by
    // 500, a rectangle at 40 in the viewport lies at 540. The reverse conversion must take the
    // offset off first, before going to page space.
    return convertRectFromPage(pageRect, page).translated(scrollOffset());
}

QRectF YPDFView::convertRectFromDocumentViewToPage(const QRectF& documentRect, const PDFPage* page) const
{
    return convertRectToPage(documentRect.translated(-scrollOffset()), page);
}

QPointF YPDFView::mouseLocation() const
{
    if (!window())
        return {};
    return viewport()->mapFromGlobal(QCursor::pos());
}

// ---- Redraw -----------------------------------------------------------------------------------

QRect YPDFView::needsDisplayRectForPageRect(const QRectF& pageRect, const PDFPage* page) const
{
    // A page that has no rectangle in the view needs no repaint, and the empty result tells the
    // caller so.
    if (!page || pageRectInView(page).isNull())
        return {};
    // The margin is 50 view pixels at any zoom, then one page unit more, rounded outwards. At
    // scale 2 a left edge of 100.3 becomes 50.3, then 48.3, then 48. The result is finally limited
    // to the viewport.
    const QRectF v = convertRectFromPage(pageRect, page).adjusted(-50, -50, 50, 50);
    const qreal s = scaleFactor();
    const QRectF rounded(QPointF(std::floor(v.left() - s), std::floor(v.top() - s)),
                         QPointF(std::ceil(v.right() + s), std::ceil(v.bottom() + s)));
    return PDFAlignedRectWithin(rounded, viewport()->rect());
}

void YPDFView::setNeedsDisplayInRectOfPage(const QRectF& pageRect, const PDFPage* page)
{
    const QRect rect = needsDisplayRectForPageRect(pageRect, page);
    if (!rect.isEmpty())
        viewport()->update(rect);
}

void YPDFView::setNeedsDisplayForAnnotation(const std::shared_ptr<PDFAnnotation>& annotation)
{
    // An annotation that is on no page requests nothing this way. The overload that takes the page
    // can still repaint the place it was taken from.
    if (annotation)
        setNeedsDisplayForAnnotation(annotation, annotation->page().get());
}

void YPDFView::setNeedsDisplayForAnnotation(const std::shared_ptr<PDFAnnotation>& annotation, const PDFPage* page)
{
    if (!annotation)
        return;
    QRectF rect = YExtensions::displayRect(*annotation);
    if (annotation == selectedAnn() && YExtensions::isResizable(*annotation)) {
        // Dividing by the scale gives page units that come to 4 pixels at any zoom, here and
        // wherever the handles are drawn.
        const qreal grow = 4.0 / scaleFactor();
        rect.adjust(-grow, -grow, grow, grow);
    }
    setNeedsDisplayInRectOfPage(rect, page);
}

// ---- Drawing ----------------------------------------------------------------------------------

void YPDFView::drawPagePost(const std::shared_ptr<PDFPage>& page, QPainter* painter)
{
    // The page's own drawing comes first, so the selection and then the ink lie on top of it.
    PDFView::drawPagePost(page, painter);
    drawSelectedAnnotation(page, painter);
    drawPendingInkPath(page, painter);
}

void YPDFView::drawSelectedAnnotation(const std::shared_ptr<PDFPage>& page, QPainter* painter)
{
    if (!page || !painter)
        return;
    painter->save();
    const auto selected = selectedAnn();
    if (selected && selected->page() == page)
        drawFocusRingForSelectedAnn(page, painter);
    // Not limited to the selected page: an area selection dims each page drawn, and
    // drawSelectionForPage tells the pages apart.
    if (hasAreaSelection())
        drawSelectionForPage(page, painter);
    painter->restore();
}

void YPDFView::drawSelectionForPage(const std::shared_ptr<PDFPage>& page, QPainter* painter)
{
    if (!page || !painter || m_selectionRect.isEmpty())
        return;
    painter->save();
    QPainterPath dimmed;
    // With the odd-even rule the selection, which lies inside the page rectangle, is covered twice
    // and stays a clear hole in the dimming.
    dimmed.setFillRule(Qt::OddEvenFill);
    dimmed.addRect(page->boundsForBox(displayBox()));
    dimmed.addRect(m_selectionRect);
    painter->fillPath(dimmed, QColor::fromRgbF(0, 0, 0, 0.6));
    // Other pages show the same rectangle with a lighter shade, 0.3 against 0.6 around it, so only
    // the selected page has it fully clear.
    if (!document() || document()->indexForPage(page) != m_selectionPageIndex)
        painter->fillRect(m_selectionRect, QColor::fromRgbF(0, 0, 0, 0.3));
    ZVDrawSelectionHandlesForRect(*painter, m_selectionRect, 4.0 / scaleFactor());
    painter->restore();
}

void YPDFView::drawPendingInkPath(const std::shared_ptr<PDFPage>& page, QPainter* painter)
{
    if (!painter || m_pendingInkPath.isEmpty() || page != m_pendingInkPage.lock())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, shouldAntiAlias());
    // The colour is read from the defaults at each painting, so a changed setting shows with the
    // next repaint; the width stays as setPendingInk got it.
    QPen pen(YExtensions::colorForKey(UserDefaults::standard(), ZVAnnInkColorKey), m_pendingInkLineWidth, Qt::SolidLine,
             Qt::RoundCap, Qt::RoundJoin);
    painter->strokePath(m_pendingInkPath, pen);
    painter->restore();
}

// ---- Focus and window -------------------------------------------------------------------------

void YPDFView::handleKeyStateChanged()
{
    if (hasAreaSelection()) {
        const qreal grow = 4.0 / scaleFactor();
        const QRectF rect = m_selectionRect.adjusted(-grow, -grow, grow, grow);
        // The rectangle is drawn on each page, not only on the selected one, so all visible pages
        // need the repaint.
        for (const auto& page : visiblePages())
            setNeedsDisplayInRectOfPage(rect, page.get());
    }
    if (const auto selected = selectedAnn())
        setNeedsDisplayForAnnotation(selected);
}

void YPDFView::becomeFirstResponder()
{
    handleKeyStateChanged();
}

void YPDFView::resignFirstResponder()
{
    handleKeyStateChanged();
}

void YPDFView::focusInEvent(QFocusEvent* event)
{
    PDFView::focusInEvent(event);
    becomeFirstResponder();
}

void YPDFView::focusOutEvent(QFocusEvent* event)
{
    PDFView::focusOutEvent(event);
    // A window or pop-up that takes the focus mid-gesture also takes the release with it: the
    // gesture ends here rather than going on (and autoscrolling) until the next press.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        cancelGesture();
    resignFirstResponder();
}

void YPDFView::changeEvent(QEvent* event)
{
    PDFView::changeEvent(event);
    // The window can become active or inactive as a whole, so the selection is repainted for that
    // too, not just for focus events.
    if (event->type() == QEvent::ActivationChange)
        handleKeyStateChanged();
}

// ---- Drops ------------------------------------------------------------------------------------

void YPDFView::dragEnterEvent(QDragEnterEvent* event)
{
    if (isDragFromThisProgram(event)) {
        event->ignore();
        return;
    }
    // Copying is set whatever the source proposes, so a source that offered to move its files is
    // not told to remove them. The content is not examined yet; dropEvent turns down what does not
    // fit.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void YPDFView::dragMoveEvent(QDragMoveEvent* event)
{
    if (isDragFromThisProgram(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void YPDFView::dropEvent(QDropEvent* event)
{
    if (!isDragFromThisProgram(event) && performDragOperation(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool YPDFView::performDragOperation(const QMimeData* data)
{
    const QList<QUrl> files = droppedFileURLs(data);
    // Exactly one file is taken; none or several make dropEvent ignore the drop.
    if (files.size() != 1)
        return false;
    // The view opens nothing itself. It names its window as the sender and reports success whether
    // or not a watcher acts on it.
    VQNotificationCenter::post(Global_UserDidDropFile, window(), UserDidDropFileInfo{files.first()}.toUserInfo());
    return true;
}

// ---- Commands ---------------------------------------------------------------------------------

bool YPDFView::validateMenuAction(const QString& action) const
{
    const auto selected = selectedAnn();
    const auto text = currentSelection();
    const bool hasText = text && text->hasCharacters();
    if (action == "copy:")
        return hasText || selected
               || (toolMode() == PDFToolModeSelectArea && hasAreaSelection() && !m_selectionRect.isEmpty());
    // Cutting needs a movable annotation, while deleting below accepts any selected one.
    if (action == "cut:")
        return selected && YExtensions::isMovable(*selected);
    if (action == "paste:") {
        // Pasting is possible when the clipboard offers at least one of the annotation types, or
        // else plain text.
        const QStringList types = pasteboardAnnTypes();
        return std::any_of(types.begin(), types.end(), &ClipboardFormats::offers) || ClipboardFormats::offersText();
    }
    if (action == "delete:")
        return bool(selected);
    if (action == "selectAll:")
        return toolMode() == PDFToolModeSelect;
    if (action == "deselectAll:")
        return hasText;
    // Actions without a rule above are enabled, so a new command that depends on the selection
    // needs its own case.
    return true;
}

QCursor YPDFView::cursorForToolMode(PDFToolMode) const
{
    return QCursor(Qt::ArrowCursor);
}

// ---- Observation ------------------------------------------------------------------------------

void YPDFView::startObservingAnnotations(const std::vector<std::shared_ptr<PDFAnnotation>>& annotations)
{
    for (const auto& annotation : annotations) {
        // Skipping those already observed gives each annotation one set of observers, so a single
        // change is reported once and a single stop is enough.
        if (!annotation || std::find(m_observedAnns.begin(), m_observedAnns.end(), annotation) != m_observedAnns.end())
            continue;
        m_observedAnns.push_back(annotation);
        // The annotation keeps this callback, so capturing it strongly would make it hold itself
        // alive. m_observedAnns has the strong reference for as long as it is observed.
        const std::weak_ptr<PDFAnnotation> weak = annotation;
        for (const QString& keyPath : YExtensions::keysForValuesToObserveForUndo(*annotation)) {
            annotation->addObserver(this, keyPath, [this, weak](const KeyValueChange& change) {
                if (const auto observed = weak.lock())
                    annotationDidChange(observed, change.keyPath, change.oldValue, change.newValue);
            });
        }
    }
}

void YPDFView::stopObservingAnnotations(const std::vector<std::shared_ptr<PDFAnnotation>>& annotations)
{
    // Goes backwards, undoing the registrations in reverse order. Annotations not being observed
    // are skipped, so stopping twice does no harm.
    for (auto it = annotations.rbegin(); it != annotations.rend(); ++it) {
        const auto found = std::find(m_observedAnns.begin(), m_observedAnns.end(), *it);
        if (found == m_observedAnns.end())
            continue;
        (*found)->removeObserver(this);
        // Erased only after the observer is removed, because this may drop the last reference to
        // the annotation.
        m_observedAnns.erase(found);
    }
}
