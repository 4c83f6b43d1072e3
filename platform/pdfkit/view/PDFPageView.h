#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class PDFPage;
class PDFView;

// The widget that shows one page inside a PDFView, made while the page is on or near the
// screen. Its rectangle is the page's; children put on it (overlays, in-place editors) move
// with the page as the view scrolls and zooms. It lets the pointer through to the view.
class PDFPageView : public QWidget {
    Q_OBJECT
public:
    PDFPageView(PDFView* view, std::shared_ptr<PDFPage> page, QWidget* parent);

    std::shared_ptr<PDFPage> page() const { return m_page.lock(); }
    PDFView* pdfView() const { return m_view; }

    // Page space to this widget's coordinates.
    QTransform pageTransform() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<PDFView> m_view;
    std::weak_ptr<PDFPage> m_page;
};
