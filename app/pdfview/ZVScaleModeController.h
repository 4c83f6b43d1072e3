#pragma once

#include "document/PDFViewScaleMode.h"
#include "pdfkit/view/PDFView.h"

#include <QObject>
#include <QPointer>

#include <optional>

struct Notification;

// Keeps a PDF view's pages fitted to its width or to its height while the view is resized, and
// drops back to a plain scale factor as soon as the scale changes for any other reason (a zoom
// step, a factor chosen or typed by the user).
//
// Attached to one view (a child of it); the application view owns one and forwards its zoom
// commands here. Main thread only.
class ZVScaleModeController : public QObject {
    Q_OBJECT
public:
    // Two-page modes leave this much room between pages that show breaks.
    static constexpr double pageBreakGap = 8.0;
    // A scale change closer than this to the last fitted factor keeps the mode.
    static constexpr double fitTolerance = 0.001;

    explicit ZVScaleModeController(PDFView* view);
    ~ZVScaleModeController() override;

    PDFView* view() const { return m_view.data(); }

    // Setting the mode does not fit; callers run the matching zoomToFit... themselves.
    PDFViewScaleMode scaleMode() const { return m_scaleMode; }
    void setScaleMode(PDFViewScaleMode mode) { m_scaleMode = mode; }
    // The factor the last fit computed and asked for.
    double scaleFactorByMode() const { return m_scaleFactorByMode; }

    // The mode of a stored raw value; none for values other than 0, 1 and 2.
    static std::optional<PDFViewScaleMode> scaleModeFromRaw(qint64 raw);

    // Fits the current page's width (both pages' in the two-page modes). Without a current page
    // (an empty document) the scale stays as it is.
    void zoomToFitWidth();
    // Fits the whole current page when it is taller than the row is wide; else fits the width.
    void zoomToFitPage();
    // Re-applies the fit of the current mode; runs after every resize of the view (a view
    // subclass that handles resizes itself may call it from its resizeEvent instead).
    void refit();

    void zoomActualSize();
    void zoomIn();
    void zoomOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onScaleChanged(const Notification& notification);
    void applyFittedFactor(double factor);

    QPointer<PDFView> m_view;
    // The same object, for telling its events apart without a downcast: the view's base classes
    // still send events while they are torn down, when it is no PDFView any more.
    const QObject* m_watched = nullptr;
    PDFViewScaleMode m_scaleMode = PDFViewScaleMode::none;
    double m_scaleFactorByMode = 1.0;
    bool m_forwardingResize = false;
};
