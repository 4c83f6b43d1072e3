/*
 * Builds the popover that sets a tab's page layout, its split and, while it is split, the document
 * in each pane. On showing, the controls are set from the tab; a click on a layout or split button
 * updates the marks first and then the tab. The split mode also decides the popover's height and
 * whether the document part is visible. The previews come from the first page of each pane's
 * document and are fetched again after a swap or a new document. The marking methods need the
 * controls that loadView creates.
 */
#include "pickers/PDFLayoutPicker.h"

#include "controls/ZVButton.h"
#include "document/ZVPage.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfview/ZVDocumentTab.h"
#include "pdfview/ZVPDFView.h"
#include "pickers/PDFLayoutImages.h"
#include "pickers/PickerControls.h"
#include "pickers/ZVLayoutPreviewImageView.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>

using namespace ZVPickerControls;

namespace {

constexpr int kWidth = 240;
constexpr int kTotalHeight = 315;
constexpr int kThumbSize = 92;
// Previews are rendered for double-density screens and shown at their point size.
constexpr qreal kThumbScale = 2.0;

} // namespace

PDFLayoutPicker::PDFLayoutPicker()
{
    setTitle(tr("Layout"));
}

PDFPageLayoutMode PDFLayoutPicker::layoutForDisplayMode(int displayMode)
{
    return displayMode == kPDFDisplaySinglePageContinuous ? PDFPageLayoutMode::single : PDFPageLayoutMode::double_;
}

// Gives 1 for single and 3 for double, PDFKit's continuous one-page and two-page modes; the layout
// values must stay 0 and 1 for this to hold.
int PDFLayoutPicker::displayModeForLayout(PDFPageLayoutMode layout)
{
    return 2 * int(layout) + 1;
}

ZVButton* PDFLayoutPicker::splitButton(PDFSplitViewMode mode) const
{
    switch (mode) {
    case PDFSplitViewMode::none:
        return m_splitNoneButton;
    case PDFSplitViewMode::horizontal:
        return m_splitHoriButton;
    case PDFSplitViewMode::vertical:
        return m_splitVertButton;
    }
    return nullptr;
}

QLabel* PDFLayoutPicker::splitMark(PDFSplitViewMode mode) const
{
    switch (mode) {
    case PDFSplitViewMode::none:
        return m_splitNoneMark;
    case PDFSplitViewMode::horizontal:
        return m_splitHoriMark;
    case PDFSplitViewMode::vertical:
        return m_splitVertMark;
    }
    return nullptr;
}

QWidget* PDFLayoutPicker::loadView()
{
    auto* view = new QWidget();
    view->setAccessibleName(tr("Layout"));
    view->setFixedSize(kWidth, kTotalHeight);
    m_totalHeight = kTotalHeight;

    auto mark = [view](const QString& name, const QRect& frame, bool marked) {
        auto* label = new QLabel(view);
        label->setAccessibleName(name);
        label->setGeometry(frame);
        label->setPixmap(markPixmap(marked));
        return label;
    };

    caption(view, tr("PAGES"), QRect(12, 6, 200, 16));
    m_singlePageButton =
        imageButton(view, pixmap(PDFLayoutImages::pageLayoutSingleImage()), tr("Single Page"), QRect(40, 28, 28, 32));
    m_singlePageMark = mark(tr("Single Page Mark"), QRect(74, 37, 14, 14), true);
    m_twoPagesButton =
        imageButton(view, pixmap(PDFLayoutImages::pageLayoutDoubleImage()), tr("Two Pages"), QRect(130, 28, 48, 32));
    m_twoPagesMark = mark(tr("Two Pages Mark"), QRect(184, 37, 14, 14), false);
    // Matches the marks created above. Together with the unsplit state set below, this is what
    // shows until onWillShow finds a tab with a view.
    m_singlePageButton->setChecked(true);
    connect(m_singlePageButton, &ZVButton::clicked, this, [this] { onPageLayoutButtonClicked(0); });
    connect(m_twoPagesButton, &ZVButton::clicked, this, [this] { onPageLayoutButtonClicked(1); });

    caption(view, tr("SPLIT"), QRect(12, 68, 200, 16));
    // Each row points at the members themselves, so the loop below can fill them in. A row's
    // position becomes the tag that onSplitLayoutButtonClicked casts to PDFSplitViewMode, so the
    // rows must keep the order of that enum: none, side by side, one above the other.
    const struct {
        QPointer<ZVButton>* button;
        QPointer<QLabel>* mark;
        ZVDrawnImage image;
        QString title;
        int x;
    } splits[] = {
        {&m_splitNoneButton, &m_splitNoneMark, PDFLayoutImages::splitNoneImage(), tr("No Split"), 8},
        {&m_splitHoriButton, &m_splitHoriMark, PDFLayoutImages::splitHoriImage(), tr("Split Side by Side"), 84},
        {&m_splitVertButton, &m_splitVertMark, PDFLayoutImages::splitVertImage(), tr("Split One Above the Other"), 160},
    };
    for (int tag = 0; tag < 3; ++tag) {
        const auto& split = splits[tag];
        *split.button = imageButton(view, pixmap(split.image), split.title, QRect(split.x, 88, 48, 48));
        *split.mark = mark(split.title + tr(" Mark"), QRect(split.x + 54, 105, 14, 14), tag == 0);
        connect(split.button->data(), &ZVButton::clicked, this, [this, tag] { onSplitLayoutButtonClicked(tag); });
    }
    m_splitNoneButton->setChecked(true);

    // The document part, left out of the popover while the tab is not split.
    const int top = kTotalHeight - kDocumentPartHeight;
    // A child of the view and not of the document part, so markSplitMode has to show and hide it
    // separately.
    auto* separator = new QFrame(view);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setStyleSheet(QStringLiteral("color: gray;"));
    separator->setGeometry(10, top + 2, kWidth - 20, 1);
    separator->setAccessibleName(tr("Separator"));
    m_separator = separator;

    // The document part's controls live in one widget that is hidden with the part: cutting the
    // popover's height alone would leave them under its edge, unseen but reached by Tab.
    auto* documentPart = new QWidget(view);
    // Children are placed relative to this widget, so the y values below count from the top of the
    // part, not of the popover.
    documentPart->setGeometry(0, top, kWidth, kDocumentPartHeight);
    m_documentPart = documentPart;
    caption(documentPart, tr("DOCUMENTS"), QRect(12, 8, 200, 16));
    m_leftThumb = new ZVLayoutPreviewImageView(documentPart);
    m_leftThumb->setGeometry(16, 28, kThumbSize, kThumbSize);
    m_leftThumb->setAccessibleName(tr("Left Document Preview"));
    m_rightThumb = new ZVLayoutPreviewImageView(documentPart);
    m_rightThumb->setGeometry(kWidth - 16 - kThumbSize, 28, kThumbSize, kThumbSize);
    m_rightThumb->setAccessibleName(tr("Right Document Preview"));

    auto textButton = [documentPart](const QString& text, const QString& name, const QRect& frame) {
        auto* button = new QToolButton(documentPart);
        button->setText(text);
        button->setAccessibleName(name);
        button->setToolTip(name);
        button->setGeometry(frame);
        return button;
    };
    // The left preview ends at 16 + 92 = 108 and the right one starts at 240 - 16 - 92 = 132, so
    // the 24 wide button at 108 fills the gap exactly. Its y of 62 centres it on previews that run
    // from 28 to 120.
    m_swapButton = textButton(QStringLiteral("\u21c4"), tr("Swap Views"), QRect(kWidth / 2 - 12, 62, 24, 24));
    connect(m_swapButton, &QToolButton::clicked, this, &PDFLayoutPicker::onSplitSwapButtonClicked);
    m_leftChangeButton =
        textButton(tr("Open\u2026"), tr("Open a Document in the Left View"), QRect(16, 128, kThumbSize, 24));
    m_rightChangeButton = textButton(tr("Open\u2026"), tr("Open a Document in the Right View"),
                                     QRect(kWidth - 16 - kThumbSize, 128, kThumbSize, 24));
    connect(m_leftChangeButton, &QToolButton::clicked, this, [this] { onDocChangeButtonClicked(0); });
    connect(m_rightChangeButton, &QToolButton::clicked, this, [this] { onDocChangeButtonClicked(1); });
    documentPart->hide();
    return view;
}

// Without a selected view the controls keep their last state. In a split tab the page layout mark
// follows the selected pane alone, though a click sets both panes.
void PDFLayoutPicker::onWillShow()
{
    ZVDocumentTab* contents = selectedContents();
    ZVPDFView* selected = contents ? contents->selectedPDFView() : nullptr;
    if (!selected)
        return;
    refreshThumbnails();
    markPageLayout(layoutForDisplayMode(selected->displayMode()));
    markSplitMode(contents->splitMode());
}

void PDFLayoutPicker::markPageLayout(PDFPageLayoutMode layout)
{
    const bool single = layout == PDFPageLayoutMode::single;
    m_singlePageButton->setChecked(single);
    m_singlePageMark->setPixmap(markPixmap(single));
    m_twoPagesButton->setChecked(!single);
    m_twoPagesMark->setPixmap(markPixmap(!single));
}

void PDFLayoutPicker::markSplitMode(PDFSplitViewMode mode)
{
    for (PDFSplitViewMode each : {PDFSplitViewMode::none, PDFSplitViewMode::horizontal, PDFSplitViewMode::vertical}) {
        splitButton(each)->setChecked(each == mode);
        splitMark(each)->setPixmap(markPixmap(each == mode));
    }
    const bool split = mode != PDFSplitViewMode::none;
    m_separator->setVisible(split);
    m_documentPart->setVisible(split);
    // Worked out from the stored full height, not the current one, so repeated calls do not shrink
    // the view further: it is 315 when split and 315 less the document part when not.
    view()->setFixedSize(kWidth, split ? m_totalHeight : m_totalHeight - kDocumentPartHeight);
}

void PDFLayoutPicker::onPageLayoutButtonClicked(int tag)
{
    if (tag != 0 && tag != 1)
        return;
    const auto layout = PDFPageLayoutMode(tag);
    // Marked even if the layout is already current, because a click on a checked button toggles it
    // off.
    markPageLayout(layout);
    ZVDocumentTab* contents = selectedContents();
    if (!contents)
        return;
    const auto mode = PDFDisplayMode(displayModeForLayout(layout));
    for (ZVPDFView* view : {contents->primaryPDFView(), contents->secondaryPDFView()})
        if (view)
            view->setDisplayMode(mode);
}

void PDFLayoutPicker::onSplitLayoutButtonClicked(int tag)
{
    if (tag < 0 || tag > 2)
        return;
    const auto mode = PDFSplitViewMode(tag);
    markSplitMode(mode);
    if (ZVDocumentTab* contents = selectedContents())
        contents->setSplitMode(mode);
}

void PDFLayoutPicker::onSplitSwapButtonClicked()
{
    ZVDocumentTab* contents = selectedContents();
    if (!contents)
        return;
    contents->swapPDFViews();
    refreshThumbnails();
}

void PDFLayoutPicker::onDocChangeButtonClicked(int tag)
{
    ZVDocumentTab* contents = selectedContents();
    if (!contents)
        return;
    const QUrl url = contents->chooseDocumentFile();
    // An empty URL means no file was chosen, and the popover stays open. Otherwise loadDocument
    // closes it once it has a view to load into.
    if (url.isEmpty()) {
        refreshThumbnails();
        return;
    }
    ZVPDFView* target = tag != 0 ? contents->secondaryPDFView() : contents->primaryPDFView();
    loadDocument(target, url);
    refreshThumbnails();
}

void PDFLayoutPicker::loadDocument(ZVPDFView* view, const QUrl& url)
{
    if (!view || !selectedContents())
        return;
    // Loading posts PDFView_URLDidChange, so the tab follows with its title and state; a file
    // that cannot be read is reported by the view.
    view->loadDocument(url);
    // Reached whatever came of the load, since its outcome is not tested here.
    close();
}

void PDFLayoutPicker::refreshThumbnails()
{
    if (!isViewLoaded())
        return;
    auto show = [](QLabel* label, QImage image) {
        // A null image clears the label, so a closed split or an empty pane does not keep an
        // earlier document's preview.
        if (image.isNull()) {
            label->clear();
            return;
        }
        // Marks the 184 pixel image as double density, so it is laid out at 92 points. The ratio
        // has to be set before the conversion, which carries it over to the pixmap.
        image.setDevicePixelRatio(kThumbScale);
        label->setPixmap(QPixmap::fromImage(image));
    };
    show(m_leftThumb, imageForLeft());
    show(m_rightThumb, imageForRight());
}

// Asks the first page for an image of 92 x 2 = 184 pixels a side, using the view's own display
// box. A missing view or document, a document without pages or a page that is not a ZVPage gives a
// null image, which refreshThumbnails shows as an empty label.
QImage PDFLayoutPicker::thumbnailOf(const ZVPDFView* view)
{
    const auto document = view ? view->document() : nullptr;
    if (!document || document->pageCount() < 1)
        return {};
    const auto page = std::dynamic_pointer_cast<ZVPage>(document->pageAtIndex(0));
    if (!page)
        return {};
    return page->thumbnail(QSize(kThumbSize, kThumbSize) * kThumbScale, view->displayBox());
}

QImage PDFLayoutPicker::imageForLeft() const
{
    ZVDocumentTab* contents = selectedContents();
    return contents ? thumbnailOf(contents->primaryPDFView()) : QImage();
}

QImage PDFLayoutPicker::imageForRight() const
{
    ZVDocumentTab* contents = selectedContents();
    // The split mode is tested as well as the tab, so an unsplit tab has no right preview even if
    // a secondary view exists.
    if (!contents || contents->splitMode() == PDFSplitViewMode::none)
        return {};
    return thumbnailOf(contents->secondaryPDFView());
}
