#pragma once

#include "controls/ZVButton.h"
#include "pdfview/PDFSplitViewMode.h"
#include "pickers/ZVLayoutPreviewImageView.h"
#include "popover/ZVPopoverController.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

class ZVPDFView;

// The page layout of both views of a tab: one page, or two side by side.
enum class PDFPageLayoutMode : int {
    single = 0,  // single page continuous
    double_ = 1, // two-up continuous
};

// The popover of the layout buttons: for the selected document tab it chooses the page layout
// of both views, the split (none, side by side, one above the other), swaps the two views and
// opens another PDF file in either of them; it shows the first page of each view's document.
// The document part (previews, swap and open buttons) shows only while the tab is split. Used
// through its one shared instance, `ZVPopoverController::shared<PDFLayoutPicker>()`.
class PDFLayoutPicker : public ZVPopoverController {
    Q_OBJECT
public:
    // The height of the document part, which the popover leaves out while the tab is not split.
    static constexpr int kDocumentPartHeight = 165;

    PDFLayoutPicker();

    // The layout a display mode counts as, and the display mode of a layout.
    static PDFPageLayoutMode layoutForDisplayMode(int displayMode);
    static int displayModeForLayout(PDFPageLayoutMode layout);

    // Controls, built with the view; layout buttons carry the PDFPageLayoutMode tags, split
    // buttons the PDFSplitViewMode tags, the open buttons 0 (left view) and 1 (right view).
    ZVButton* singlePageButton() const { return m_singlePageButton; }
    ZVButton* twoPagesButton() const { return m_twoPagesButton; }
    ZVButton* splitButton(PDFSplitViewMode mode) const;
    QLabel* splitMark(PDFSplitViewMode mode) const;
    QToolButton* swapButton() const { return m_swapButton; }
    QToolButton* docChangeButton(int tag) const { return tag == 0 ? m_leftChangeButton : m_rightChangeButton; }
    ZVLayoutPreviewImageView* leftThumbImageView() const { return m_leftThumb; }
    ZVLayoutPreviewImageView* rightThumbImageView() const { return m_rightThumb; }
    QWidget* dashedLineSeparator() const { return m_separator; }
    // The previews and the swap and open buttons; hidden while the tab is not split.
    QWidget* documentPart() const { return m_documentPart; }
    int totalHeight() const { return m_totalHeight; }

    void onPageLayoutButtonClicked(int tag);
    void onSplitLayoutButtonClicked(int tag);
    void onSplitSwapButtonClicked();
    void onDocChangeButtonClicked(int tag);

    // The first page of the primary (left) or, while split, secondary (right) view's document.
    QImage imageForLeft() const;
    QImage imageForRight() const;

protected:
    QWidget* loadView() override;
    void onWillShow() override;

private:
    void markPageLayout(PDFPageLayoutMode layout);
    void markSplitMode(PDFSplitViewMode mode);
    void refreshThumbnails();
    void loadDocument(ZVPDFView* view, const QUrl& url);
    static QImage thumbnailOf(const ZVPDFView* view);

    QPointer<ZVButton> m_singlePageButton;
    QPointer<ZVButton> m_twoPagesButton;
    QPointer<ZVButton> m_splitNoneButton;
    QPointer<ZVButton> m_splitHoriButton;
    QPointer<ZVButton> m_splitVertButton;
    QPointer<QLabel> m_singlePageMark;
    QPointer<QLabel> m_twoPagesMark;
    QPointer<QLabel> m_splitNoneMark;
    QPointer<QLabel> m_splitHoriMark;
    QPointer<QLabel> m_splitVertMark;
    QPointer<QWidget> m_separator;
    QPointer<QWidget> m_documentPart;
    QPointer<ZVLayoutPreviewImageView> m_leftThumb;
    QPointer<ZVLayoutPreviewImageView> m_rightThumb;
    QPointer<QToolButton> m_swapButton;
    QPointer<QToolButton> m_leftChangeButton;
    QPointer<QToolButton> m_rightChangeButton;
    int m_totalHeight = 0;
};
