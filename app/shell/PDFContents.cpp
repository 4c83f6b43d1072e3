// The document tab's view: the two PDF views with their searchers, the split views and panes
// that hold them, the bars, the sidebar and the search results.

#include "shell/PDFContents.h"

#include "VQNotificationCenter.h"
#include "VQViewHelpers.h"
#include "pdfview/PDFPageIndicator.h"
#include "pdfview/PageNavigatorController.h"
#include "pdfview/PDFViewSearcher.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContentsSplitViews.h"
#include "sidebar/PDFSearchSidebarContainer.h"
#include "sidebar/PDFSidebarContainer.h"
#include "shell/bars/PDFContentsConainer.h"
#include "shell/bars/PDFMainToolbar.h"
#include "shell/bars/PDFSecondaryToolbar.h"
#include "shell/bars/PDFViewContainer.h"
#include "shell/bars/PDFViewInfoBar.h"

#include <QVBoxLayout>

PDFContents::PDFContents(const QUrl& url, QObject* parent)
    : ZVContents(parent)
{
    loadViewIfNeeded();
    observeViews();
    // The tab's look follows its own state, however that was changed.
    for (const QString& name :
         {PDFContents_SplitModeDidChange, PDFContents_SidebarVisibilityDidChange, PDFContents_QueryStringDidChange,
          PDFContents_PagesEditingModeDidChange, PDFContents_PDFViewsDidSwap, PDFContents_SidebarModeDidChange})
        VQNotificationCenter::addObserver(this, &PDFContents::updateLayout, name, this);
    setUrl(url.isEmpty() ? QString() : url.toString(QUrl::FullyEncoded));
    updateTitle();
    m_primaryPDFView->loadDocument(url);
}

PDFContents::~PDFContents()
{
    VQNotificationCenter::removeObserver(this);
    // The base class deletes the view, and the PDF views in it, after this object is gone.
    for (ZVPDFView* view : {m_primaryPDFView.data(), m_secondaryPDFView.data()}) {
        if (view) {
            view->setToolModeDelegate(nullptr);
            view->setDelegate(nullptr);
        }
    }
    // The bars and panes ask the tab about its state until they go: they go while it is whole.
    delete m_contentsContainer.data();
}

QString PDFContents::nibName() const
{
    return QStringLiteral("PDFContents");
}

QWidget* PDFContents::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("PDFContents"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);

    // The container shows the main view under the main toolbar, or the pages editor.
    m_contentsContainer = new PDFContentsConainer(view);
    column->addWidget(m_contentsContainer);
    auto* mainView = new QWidget;
    mainView->setObjectName(QStringLiteral("mainView"));
    auto* mainColumn = new QVBoxLayout(mainView);
    mainColumn->setContentsMargins(0, 0, 0, 0);

    m_searchSplitView = new ZVSearchSplitView(Qt::Horizontal, mainView);
    mainColumn->addWidget(m_searchSplitView);
    m_sidebarSplitView = new ZVSidebarSplitView(Qt::Horizontal);
    m_searchSplitView->addWidget(m_sidebarSplitView);
    m_searchResultsView = new PDFSearchSidebarContainer(this);
    m_searchSplitView->addWidget(m_searchResultsView);
    m_searchSplitView->setStretchFactor(0, 1);
    // The sidebar and the search results sit beside the pages behind a hairline; the splits
    // between the two views switch between that and a pane splitter with the split mode.
    for (ZVSplitView* splitView : {m_searchSplitView.data(), m_sidebarSplitView.data()})
        splitView->setDividerStyle(ZVDividerStyle::Thin);

    m_sidebarView = new PDFSidebarContainer(this);
    m_sidebarSplitView->addWidget(m_sidebarView);
    // The annotation bar's strip over the PDF area.
    auto* pdfColumnView = new QWidget;
    auto* pdfColumn = new QVBoxLayout(pdfColumnView);
    pdfColumn->setContentsMargins(0, 0, 0, 0);
    pdfColumn->setSpacing(0);
    m_sidebarSplitView->addWidget(pdfColumnView);
    m_sidebarSplitView->setStretchFactor(1, 1);
    m_sidebarSplitView->setSizes({200, 800});
    m_secondaryToolbar = new PDFSecondaryToolbar;
    m_secondaryToolbar->setContents(this);
    pdfColumn->addWidget(m_secondaryToolbar);

    m_pdfAreaView = new QWidget;
    m_pdfAreaView->setObjectName(QStringLiteral("pdfAreaView"));
    pdfColumn->addWidget(m_pdfAreaView, 1);

    m_vertPDFSplitView = new ZVVertPDFSplitView(Qt::Vertical);
    vq_addSubview(m_pdfAreaView, m_vertPDFSplitView);
    m_horiPDFSplitView = new ZVHorizPDFSplitView(Qt::Horizontal);
    m_vertPDFSplitView->addWidget(m_horiPDFSplitView);
    // Each view sits in a pane; the secondary pane moves between the right and the bottom
    // container as the split direction changes.
    m_primaryPane = new QWidget;
    m_primaryPane->setObjectName(QStringLiteral("primaryPane"));
    m_secondaryPane = new QWidget;
    m_secondaryPane->setObjectName(QStringLiteral("secondaryPane"));
    auto* topLeft = new PDFViewTopLeftContainer(this, m_primaryPane);
    vq_addSubview(topLeft->innerContainer(), m_primaryPane);
    m_horiPDFSplitView->addWidget(topLeft);
    auto* right = new PDFViewRightContainer(this, m_secondaryPane);
    m_horiPDFSplitView->addWidget(right);
    vq_addSubview(right->innerContainer(), m_secondaryPane);
    auto* bottom = new PDFViewBottomContainer(this, m_secondaryPane);
    m_vertPDFSplitView->addWidget(bottom);
    right->hide();
    bottom->hide();

    m_primaryPDFView = new ZVPDFView;
    vq_addSubview(m_primaryPane, m_primaryPDFView);
    m_secondaryPDFView = new ZVPDFView;
    vq_addSubview(m_secondaryPane, m_secondaryPDFView);
    // Each view shows its page number in a badge and opens its page navigator over its pane.
    for (auto [pdfView, pane] : {std::pair{m_primaryPDFView.data(), m_primaryPane.data()},
                                 std::pair{m_secondaryPDFView.data(), m_secondaryPane.data()}}) {
        PDFPageIndicator::attachTo(pdfView);
        new PageNavigatorHost(pdfView, pane);
    }
    for (PDFViewContainer* container : std::initializer_list<PDFViewContainer*>{topLeft, right, bottom})
        container->infoBarContainer()->setPdfView(container->pdfView());

    m_primarySearcher = new PDFViewSearcher(this);
    m_secondarySearcher = new PDFViewSearcher(this);
    for (auto [pdfView, searcher] : {std::pair{m_primaryPDFView.data(), m_primarySearcher},
                                     std::pair{m_secondaryPDFView.data(), m_secondarySearcher}}) {
        pdfView->setToolModeDelegate(this);
        pdfView->setDelegate(this);
        searcher->setContents(this);
        searcher->setPdfView(pdfView);
        searcher->awakeFromNib();
    }

    m_contentsContainer->setUp(this, mainView, std::make_unique<PDFMainToolbar>());
    setToolbar(m_contentsContainer->toolbarContainer());

    setSelectedPDFView(m_primaryPDFView);
    m_viewBuilt = true;
    updateLayout();
    return view;
}

namespace {

// Shows or hides the split view's widget at `index`. A widget that comes back gets `share` of
// the split view's length (the rest stays with the others), so it never reappears squeezed to
// nothing; while it stays shown, the user's sizes are kept.
void showInSplit(QSplitter* splitView, int index, bool shown, double share)
{
    QWidget* widget = splitView->widget(index);
    const bool wasShown = !widget->isHidden();
    widget->setVisible(shown);
    if (!shown || wasShown)
        return;
    const int length = splitView->orientation() == Qt::Horizontal ? splitView->width() : splitView->height();
    const int own = qMax(1, int(length * share));
    QList<int> sizes = splitView->sizes();
    const int othersCount = int(sizes.size()) - 1;
    for (int i = 0; i < sizes.size(); ++i)
        sizes[i] = i == index ? own : qMax(1, (length - own) / qMax(1, othersCount));
    splitView->setSizes(sizes);
}

} // namespace

void PDFContents::updateLayout()
{
    if (!m_viewBuilt || !m_searchSplitView)
        return;
    showInSplit(m_sidebarSplitView, m_sidebarSplitView->indexOf(m_sidebarView), !m_isSidebarHidden, 0.2);
    showInSplit(m_searchSplitView, m_searchSplitView->indexOf(m_searchResultsView), !m_queryString.isNull(), 0.25);
    applyDividerRules();
}
