#pragma once

#include "engine/YPDFViewNotifications.h"
#include "pdfview/VQOverlayView.h"
#include "pdfview/ZVPDFView.h"

#include "ZVPDFViewTestSupport.h"

#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFPageView.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace overlaytest {

// A copy of a fixture shown by the application's view at a fixed scale, with its first page on
// screen. The view may change the copy; the fixture stays as it is.
struct ShownCopy {
    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + QStringLiteral("/overlayXXXXXX")};
    QString path;
    std::unique_ptr<ZVPDFView> view;

    // `fixture` names a fixture, or is the absolute path of another file (a corpus file).
    explicit ShownCopy(const QString& fixture, qreal scale = 1.5, QSize size = QSize(1000, 1300))
    {
        path = dir.filePath(QStringLiteral("shown.pdf"));
        zvtest::copyFixture(fixture, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        view.reset(ZVPDFView::createStandalone(QUrl::fromLocalFile(path)));
        view->resize(size);
        view->show();
        if (view->document()) {
            view->setScaleFactor(scale);
            view->goToPage(view->document()->pageAtIndex(0));
        }
        settle();
    }

    ~ShownCopy()
    {
        // Nothing here is meant to reach the file through the saving service.
        if (const auto document = view ? view->zvDocument() : nullptr)
            document->setNumberOfChanges(0);
    }

    std::shared_ptr<PDFPage> page(int index = 0) const { return view->document()->pageAtIndex(index); }
    VQOverlayView* overlay(int index = 0) const { return view->overlayForPage(page(index).get()); }
    PDFPageView* pageView(int index = 0) const { return view->pageViewForPage(page(index).get()); }

    // Sharp tiles everywhere and every queued paint done.
    void settle() const
    {
        for (int i = 0; i < 3; ++i) {
            view->waitForRendering();
            zvtest::drainEvents();
        }
    }

    // Puts an annotation on a page as the engine's edits do: added, then announced.
    void add(const std::shared_ptr<PDFAnnotation>& annotation, int pageIndex = 0) const
    {
        const auto p = page(pageIndex);
        p->addAnnotation(annotation);
        VQNotificationCenter::post(QString::fromLatin1(kPDFViewAnnotationDidAddNotification), view.get(),
                                   {{QStringLiteral("Annotation"), QVariant::fromValue(annotation)},
                                    {QStringLiteral("Page"), QVariant::fromValue(p)}});
    }

    // The page as the screen shows it: the page view with its overlay, in device pixels.
    QImage shownPage(int index = 0) const
    {
        settle();
        PDFPageView* shown = pageView(index);
        if (!shown)
            return {};
        return shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// A double click on the annotation as the platform delivers it: a click, then a double-click
// press and its release.
inline void doubleClick(ShownCopy& shown, const std::shared_ptr<PDFAnnotation>& annotation)
{
    const QPoint p = shown.view->convertPointFromPage(annotation->bounds().center(), shown.page().get()).toPoint();
    QWidget* target = shown.view->viewport();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, p);
    zvtest::drainEvents();
}

inline int colourDistance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

inline bool near(QRgb a, QRgb b, int tolerance = 60)
{
    return colourDistance(a, b) <= tolerance;
}

// Pixels of `a` that have no pixel of nearly the same colour within one pixel in `b`: what one
// picture shows that the other does not, allowing for half-pixel placement and antialiasing.
inline int unmatchedPixels(const QImage& a, const QImage& b, QRect* where = nullptr, int tolerance = 60)
{
    int count = 0;
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pixel = a.pixel(x, y);
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy) {
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const QPoint q(x + dx, y + dy);
                    matched = b.valid(q) && near(pixel, b.pixel(q), tolerance);
                }
            }
            if (!matched) {
                ++count;
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    if (where)
        *where = box;
    return count;
}

// The box of the pixels where two pictures of the same size differ clearly.
inline QRect differingPixels(const QImage& a, const QImage& b, int tolerance = 60)
{
    QRect box;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            if (!near(a.pixel(x, y), b.pixel(x, y), tolerance))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace overlaytest
