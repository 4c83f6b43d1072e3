#include "shell/bars/PDFViewContainer.h"

#include "VQNotificationCenter.h"
#include "VQViewHelpers.h"
#include "controls/ZVSplitView.h"
#include "controls/ZVWindowTracker.h"
#include "shell/PDFContents.h"
#include "shell/bars/PDFViewInfoBar.h"

#include <QVBoxLayout>

PDFViewContainer::PDFViewContainer(PDFContents* contents, QWidget* innerContentView, QWidget* parent)
    : QWidget(parent)
    , m_contents(contents)
    , m_innerContentView(innerContentView)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_infoBarContainer = new PDFViewInfoBarContainer(this);
    m_infoBarContainer->setContents(contents);
    m_infoBarContainer->setFixedHeight(kInfoBarHeight);
    column->addWidget(m_infoBarContainer);
    m_innerContainer = new QWidget(this);
    m_innerContainer->setObjectName(QStringLiteral("innerContainer"));
    column->addWidget(m_innerContainer, 1);

    // Registered at once, so the panes are laid out before anything else that follows the split
    // mode looks at them; laid out again when first in a window, where their sizes are real.
    VQNotificationCenter::addObserver(this, &PDFViewContainer::onSplitModeChanged, PDFContents_SplitModeDidChange,
                                      contents);
    m_tracker = std::make_unique<ZVWindowTracker>(this, [this](QWidget* window) {
        if (!window || m_hasInited)
            return;
        m_hasInited = true;
        onSplitModeChanged();
    });
}

PDFViewContainer::~PDFViewContainer()
{
    m_tracker.reset();
    VQNotificationCenter::removeObserver(this);
}

void PDFViewContainer::onSplitModeChanged()
{
    if (!m_contents)
        return;
    if (!m_infoBarContainer->pdfView())
        m_infoBarContainer->setPdfView(pdfView());
    if (isPrimary()) {
        m_infoBarContainer->setFixedHeight(isCollapsed() ? 0 : kInfoBarHeight);
        // Hidden as well as flat: Tab must not stop on the button of a bar nobody sees.
        m_infoBarContainer->setVisible(!isCollapsed());
        return;
    }
    m_infoBarContainer->setFixedHeight(kInfoBarHeight);
    auto* splitView = qobject_cast<ZVSplitView*>(parentWidget());
    if (!splitView)
        return;
    // The split in force shows a divider to grab; the other one no more than a hairline.
    splitView->setDividerStyle(isCollapsed() ? ZVDividerStyle::Thin : ZVDividerStyle::PaneSplitter);
    setVisible(!isCollapsed());
    if (isCollapsed())
        return;
    if (QWidget* tabView = m_contents->view(); tabView && tabView->layout())
        tabView->layout()->activate();
    // The pane takes half the PDF area in its direction.
    if (QWidget* area = m_contents->pdfAreaView()) {
        const int length = isVertical() ? area->height() : area->width();
        const int half = qMax(1, length / 2);
        QList<int> sizes = splitView->sizes();
        const int index = splitView->indexOf(this);
        for (int i = 0; i < sizes.size(); ++i)
            sizes[i] = i == index ? qMax(1, length - half) : half;
        splitView->setSizes(sizes);
    }
    if (m_innerContentView && m_innerContentView->parentWidget() != m_innerContainer) {
        vq_addSubview(m_innerContainer, m_innerContentView);
        m_innerContentView->show();
    }
}

bool PDFViewTopLeftContainer::isCollapsed() const
{
    return !contents() || contents()->splitMode() == PDFSplitViewMode::none;
}

ZVPDFView* PDFViewTopLeftContainer::pdfView() const
{
    return contents() ? contents()->primaryPDFView() : nullptr;
}

bool PDFViewRightContainer::isCollapsed() const
{
    return !contents() || contents()->splitMode() != PDFSplitViewMode::horizontal;
}

ZVPDFView* PDFViewRightContainer::pdfView() const
{
    return contents() ? contents()->secondaryPDFView() : nullptr;
}

bool PDFViewBottomContainer::isCollapsed() const
{
    return !contents() || contents()->splitMode() != PDFSplitViewMode::vertical;
}

ZVPDFView* PDFViewBottomContainer::pdfView() const
{
    return contents() ? contents()->secondaryPDFView() : nullptr;
}
