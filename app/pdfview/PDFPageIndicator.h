#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class QPropertyAnimation;
class ZVPDFView;
class ZVWindowTracker;

// The translucent badge over a PDF view that shows the current page and the number of pages
// ("3 / 12"). It shows at every page change and when the pointer enters it, faded or not, stays
// while the pointer rests on it (page changes meanwhile too), fades out over a second, three
// seconds after the last page change (at once when the pointer leaves it), and a click on it
// opens the view's page navigator. Assistive technology meets it as a button named by its page text (from the
// moment the view has a page, and following pages added or taken away), whose press opens the
// navigator; what a click does ("Go to Page…") is its description and tool tip.
class PDFPageIndicator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal alpha READ alpha WRITE setAlpha)

public:
    explicit PDFPageIndicator(QWidget* parent = nullptr);
    ~PDFPageIndicator() override;

    // A badge over the view, at the bottom middle of its visible area, following its size.
    static PDFPageIndicator* attachTo(ZVPDFView* view);

    ZVPDFView* pdfView() const;
    void setPdfView(ZVPDFView* view);

    // The pending fade-out; restarted at every page change.
    QTimer* timer() { return &m_timer; }
    bool isMouseInside() const { return m_isMouseInside; }
    // 1 shown, 0 hidden; animated in between.
    qreal alpha() const { return m_alpha; }
    void setAlpha(qreal alpha);
    // The fade running now, if any.
    QPropertyAnimation* fadeAnimation() const { return m_fade; }

    // "3 / 12"; empty without a view, a document or a current page in it.
    QString text() const;

    void onPageChanged();
    void onTimeOut();
    // Opens the view's page navigator, as a click does.
    void openPageNavigator();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void viewWillMoveToWindow(QWidget* window);
    // The view's document, or its pages, changed: the text follows at once.
    void onPagesChanged();
    void updateAccessibleName();
    void showBadge();
    void fadeOut();
    void place();

    QPointer<ZVPDFView> m_pdfView;
    QPointer<QWidget> m_viewport; // the view's visible area, whose moves the badge follows
    QTimer m_timer;
    bool m_isMouseInside = false;
    qreal m_alpha = 0.0;
    QPropertyAnimation* m_fade = nullptr;
    std::unique_ptr<ZVWindowTracker> m_tracker;
};
