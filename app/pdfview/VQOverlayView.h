#pragma once

#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFKitTypes.h"
#include "pdfview/VQAnnotationIndex.h"
#include "pdfview/ZVPageTint.h"

#include <QCborMap>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTransform>
#include <QRectF>
#include <QWidget>

#include <memory>

class PDFAnnotation;
class PDFPage;
class QPainter;
class ZVPDFView;

// The layer over one page of a ZVPDFView. It draws what the program paints on a page itself: the
// annotations of the kinds it edits (taken away from the page render, so they are drawn once and
// always from their current properties), note icons, the selected annotation's frame or handles,
// the freehand stroke being drawn, the area selection and the page's bookmark ribbon, which shows
// a dashed outline while the pointer is near it.
//
// It fills its page view and lets the pointer through to the PDF view; it watches the view's
// pointer moves only to know when the ribbon's hover area is entered and left. Each overlay
// redraws for changes on its own page (annotations, selection, pending stroke, bookmark) and for
// theme changes, and nothing else. Main thread only.
class VQOverlayView : public QWidget {
    Q_OBJECT
public:
    // Hands the page's annotations over (the kinds drawn here leave the page render, pop-ups are
    // closed and hidden, free text is shown without its border), watches the notifications and
    // the pointer. An annotation that still shows its file's own appearance stays in the page
    // render until it is edited.
    VQOverlayView(const std::shared_ptr<PDFPage>& page, ZVPDFView* pdfView);
    ~VQOverlayView() override;

    std::shared_ptr<PDFPage> page() const { return m_page.lock(); }
    ZVPDFView* pdfView() const { return m_pdfView; }

    // The area near the ribbon that shows its hover outline, in this widget's coordinates; empty
    // when the page is gone or is not one of the program's pages.
    QRectF trackingArea() const;
    bool isMouseInBookmarkIndicatorHotArea() const { return m_isMouseInBookmarkIndicatorHotArea; }

    // The page-space to widget transform this overlay draws with.
    QTransform pageTransform() const;

    // How often the overlay has painted itself (diagnostics: what redraws after a change).
    int paintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handOverAnnotations();
    void setMouseInHotArea(bool inside);
    void updateHover(QPointF viewportPoint);
    bool isItsPage(const std::shared_ptr<PDFPage>& page) const;
    void drawFromAppearance(QPainter& painter, const std::shared_ptr<PDFAnnotation>& annotation, PDFDisplayBox box,
                            const QTransform& pageToWidget);

    void onAnnotationCUD(const Notification& notification);
    void onSelectedAnnotationChanged(const Notification& notification);
    void onPendingAnnInkChanged(const Notification& notification);
    void onBookmarkChanged(const Notification& notification);
    void onThemeChanged();

    std::weak_ptr<PDFPage> m_page;
    QPointer<ZVPDFView> m_pdfView;
    bool m_isMouseInBookmarkIndicatorHotArea = false;

    // Annotations shown from their appearance, rendered once per look: the PDF layer renders an
    // appearance afresh on every request, and overlays repaint on every scroll step and edit.
    struct AppearanceImage {
        std::weak_ptr<PDFAnnotation> annotation; // tells a new annotation at an old address apart
        QCborMap look;                           // what the appearance was made from
        QTransform transform;                    // page space to this widget
        qreal devicePixelRatio = 0;
        QPoint origin;
        QImage image;
        ZVLookOnPaper onPaper; // for the theme's tint
        // Whether `look` is known to be the annotation's still: it is not made again (a map of
        // all its properties) until the annotation changes.
        bool lookCurrent = false;
    };
    QHash<const PDFAnnotation*, AppearanceImage> m_appearanceImages;
    // The part of this widget a change of the annotation repaints: where it is now, frame and
    // handles included, and where it was drawn last.
    QRect areaOf(const PDFAnnotation& annotation) const;
    // The same where the page-to-widget transform is known (finding it costs a walk up the
    // widgets and through the view's layout).
    QRect areaOf(const PDFAnnotation& annotation, const QTransform& pageToWidget) const;
    // The same in page space.
    static QRectF pageAreaOf(const PDFAnnotation& annotation);
    // Brings the index up to the page's annotations: those the page tells changed since it was
    // last brought up (or all, when the page cannot tell) are placed again.
    void refreshIndex(const PDFPage& page);
    // The annotation changed: where it reaches and how it looks are found again.
    void annotationChanged(const PDFAnnotation* annotation);
    VQAnnotationIndex m_index;
    quint64 m_indexGeneration = 0; // the page's display generation the index was brought up to
    QHash<const PDFAnnotation*, QRect> m_drawnAreas;
    std::weak_ptr<PDFAnnotation> m_selectedDrawn;
    int m_paintCount = 0;
};
