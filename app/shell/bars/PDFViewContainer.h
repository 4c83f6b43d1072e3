#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class PDFContents;
class PDFViewInfoBarContainer;
class ZVPDFView;
class ZVWindowTracker;

// The pane around one PDF view of a document tab: the pane's info bar over an inner area that
// holds the view. A tab has three: the top-left one for the primary view, and a right one (in
// the side-by-side split view) and a bottom one (in the one-above-the-other split view) that
// take turns holding the secondary view. On every change of the tab's split mode each lays
// itself out: the primary pane shows its info bar only while the tab is split; the pane of the
// split direction in force is shown at half the PDF area with the secondary view moved into it,
// the other one is hidden.
class PDFViewContainer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInfoBarHeight = 24;

    // Builds the info bar and the inner area; `innerContentView` is the view that holds the PDF
    // view (shared by the right and the bottom pane).
    PDFViewContainer(PDFContents* contents, QWidget* innerContentView, QWidget* parent = nullptr);
    ~PDFViewContainer() override;

    PDFContents* contents() const { return m_contents; }
    QWidget* innerContainer() const { return m_innerContainer; }
    QWidget* innerContentView() const { return m_innerContentView; }
    PDFViewInfoBarContainer* infoBarContainer() const { return m_infoBarContainer; }

    virtual bool isCollapsed() const { return false; }
    virtual bool isVertical() const { return false; }
    virtual bool isPrimary() const { return false; }
    virtual ZVPDFView* pdfView() const { return nullptr; }

    // Lays the pane out for the tab's split mode.
    void onSplitModeChanged();

private:
    QPointer<PDFContents> m_contents;
    QPointer<QWidget> m_innerContainer;
    QPointer<QWidget> m_innerContentView;
    QPointer<PDFViewInfoBarContainer> m_infoBarContainer;
    std::unique_ptr<ZVWindowTracker> m_tracker;
    bool m_hasInited = false;
};

class PDFViewTopLeftContainer : public PDFViewContainer {
    Q_OBJECT
public:
    using PDFViewContainer::PDFViewContainer;
    bool isCollapsed() const override;
    bool isPrimary() const override { return true; }
    ZVPDFView* pdfView() const override;
};

class PDFViewRightContainer : public PDFViewContainer {
    Q_OBJECT
public:
    using PDFViewContainer::PDFViewContainer;
    bool isCollapsed() const override;
    ZVPDFView* pdfView() const override;
};

class PDFViewBottomContainer : public PDFViewContainer {
    Q_OBJECT
public:
    using PDFViewContainer::PDFViewContainer;
    bool isCollapsed() const override;
    bool isVertical() const override { return true; }
    ZVPDFView* pdfView() const override;
};
