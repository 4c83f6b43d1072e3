// The document tab's view state: its setters, the rules that tie the bars, the sidebar and the
// split together, swapping the views, and what the views report to the tab as their delegate.

#include "shell/PDFContents.h"

#include "VQNotificationCenter.h"
#include "VQViewHelpers.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfview/PDFViewSearcher.h"
#include "pdfview/ZVPDFView.h"

#include <QSplitter>

#include <utility>

std::optional<PDFSplitViewMode> PDFSplitViewModeFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return PDFSplitViewMode(raw);
}

std::optional<PDFSidebarMode> PDFSidebarModeFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return PDFSidebarMode(raw);
}

void PDFContents::setSelectedPDFView(ZVPDFView* view)
{
    if (m_selectedPDFView)
        m_selectedPDFView->setSelectedAnn(nullptr);
    m_selectedPDFView = view;
    VQNotificationCenter::post(PDFContents_SelectedPDFViewDidChange, this);
}

void PDFContents::setToolMode(PDFToolMode mode)
{
    if (ZVPDFView* view = m_selectedPDFView) {
        const auto selection = view->currentSelection();
        if (selection && selection->hasCharacters()) {
            const bool marked = PDFToolModeIsMarkupTool(mode) && addMarkupOverSelection(mode);
            view->clearSelection();
            // The tool was used on the selection; the current tool stays.
            if (marked)
                return;
        }
    }
    m_toolMode = mode;
    if (YPDFView::isAnnToolMode(mode))
        setIsAnnBarPinned(true);
    VQNotificationCenter::post(PDFContents_ToolModeDidChange, this);
}

bool PDFContents::addMarkupOverSelection(PDFToolMode mode)
{
    ZVPDFView* view = m_selectedPDFView;
    // The view's own undoable edit, as its Highlight, Underline and Strikeout commands use it.
    return view && view->addAnnotationWithType(ZVPDFView::typeForToolMode(mode), nullptr, QRectF());
}

void PDFContents::setIsAnnBarPinned(bool pinned)
{
    m_isAnnBarPinned = pinned;
    if (pinned) {
        m_isEditBarHidden = true;
        m_isAnnBarHidden = false;
    } else {
        m_isAnnBarHidden = true;
        setToolMode(PDFToolModeSelect);
    }
    VQNotificationCenter::post(PDFContents_SecondaryTBVisibilityDidChange, this);
}

void PDFContents::setIsAnnBarHidden(bool hidden)
{
    m_isAnnBarHidden = hidden;
    if (!hidden)
        m_isEditBarHidden = true;
    VQNotificationCenter::post(PDFContents_SecondaryTBVisibilityDidChange, this);
}

void PDFContents::setIsEditBarHidden(bool hidden)
{
    m_isEditBarHidden = hidden;
    if (!hidden) {
        m_isAnnBarPinned = false;
        m_isAnnBarHidden = true;
    }
    VQNotificationCenter::post(PDFContents_SecondaryTBVisibilityDidChange, this);
}

void PDFContents::setIsSidebarHidden(bool hidden)
{
    m_isSidebarHidden = hidden;
    VQNotificationCenter::post(PDFContents_SidebarVisibilityDidChange, this);
}

void PDFContents::setSidebarMode(PDFSidebarMode mode)
{
    m_sidebarMode = mode;
    setIsSidebarHidden(false);
    VQNotificationCenter::post(PDFContents_SidebarModeDidChange, this);
}

void PDFContents::chooseSidebarTab(int tab)
{
    if (const auto mode = PDFSidebarModeFromRaw(tab))
        setSidebarMode(*mode);
}

void PDFContents::setSplitMode(PDFSplitViewMode mode)
{
    m_splitMode = mode;
    if (mode != PDFSplitViewMode::none)
        setIsSidebarHidden(true);
    VQNotificationCenter::post(PDFContents_SplitModeDidChange, this);
}

void PDFContents::setIsPagesEditingMode(bool editing)
{
    m_isPagesEditingMode = editing;
    VQNotificationCenter::post(PDFContents_PagesEditingModeDidChange, this);
}

void PDFContents::leavePagesEditingMode()
{
    storeIsPagesEditingMode(false);
    VQNotificationCenter::post(PDFContents_PagesEditingModeDidChange, this);
}

void PDFContents::setQueryString(const QString& query)
{
    const QString trimmed = query.trimmed();
    m_queryString = trimmed.isEmpty() ? QString() : trimmed;
    VQNotificationCenter::post(PDFContents_QueryStringDidChange, this);
}

void PDFContents::swapPDFViews()
{
    QPointer<QWidget> primaryPane = m_primaryPDFView ? m_primaryPDFView->parentWidget() : nullptr;
    QPointer<QWidget> secondaryPane = m_secondaryPDFView ? m_secondaryPDFView->parentWidget() : nullptr;
    if (m_primaryPDFView)
        m_primaryPDFView->setParent(nullptr);
    if (m_secondaryPDFView)
        m_secondaryPDFView->setParent(nullptr);

    std::swap(m_primaryPDFView, m_secondaryPDFView);
    // Each searcher stays bound to its own view, so exchanging them keeps the primary searcher
    // searching the primary view.
    std::swap(m_primarySearcher, m_secondarySearcher);

    if (primaryPane && m_primaryPDFView) {
        vq_addSubview(primaryPane, m_primaryPDFView);
        m_primaryPDFView->show();
    }
    if (secondaryPane && m_secondaryPDFView) {
        vq_addSubview(secondaryPane, m_secondaryPDFView);
        m_secondaryPDFView->show();
    }
    // The tab's URL follows the document of the view that is now the primary one.
    updateURL();
    updateTitle();
    VQNotificationCenter::post(PDFContents_PDFViewsDidSwap, this);
}

bool PDFContents::shouldHideDivider(const QSplitter* splitView) const
{
    if (!splitView)
        return false;
    if (splitView == m_horiPDFSplitView.data())
        return m_splitMode != PDFSplitViewMode::horizontal;
    if (splitView == m_vertPDFSplitView.data())
        return m_splitMode != PDFSplitViewMode::vertical;
    if (splitView == m_searchSplitView.data())
        return m_queryString.isNull();
    return false;
}

void PDFContents::applyDividerRules()
{
    for (QSplitter* splitView :
         {m_searchSplitView.data(), m_sidebarSplitView.data(), m_horiPDFSplitView.data(), m_vertPDFSplitView.data()}) {
        if (!splitView)
            continue;
        const bool hidden = shouldHideDivider(splitView);
        // A hidden divider cannot be dragged either.
        for (int i = 1; i < splitView->count(); ++i) {
            splitView->handle(i)->setEnabled(!hidden);
            splitView->handle(i)->setVisible(!hidden && splitView->widget(i)->isVisibleTo(splitView)
                                             && splitView->widget(i - 1)->isVisibleTo(splitView));
        }
    }
}

// ---- Delegate of the two views ------------------------------------------------------------

void PDFContents::PDFViewDidBecomeFirstResponder(YPDFView* view)
{
    auto* pdfView = qobject_cast<ZVPDFView*>(view);
    if (!pdfView || pdfView == m_selectedPDFView)
        return;
    setSelectedPDFView(pdfView);
}

void PDFContents::PDFViewESCKeyDown(YPDFView* view)
{
    setIsAnnBarPinned(false);
    if (auto* pdfView = qobject_cast<ZVPDFView*>(view))
        pdfView->setSelectedAnn(nullptr);
}

void PDFContents::PDFViewPerformAddOutline(YPDFView*)
{
    setSidebarMode(PDFSidebarMode::toc);
    VQNotificationCenter::post(PDFContents_AddOutline, this);
}

void PDFContents::pdfViewDidAddView(PDFView*, PDFPageView*, const std::shared_ptr<PDFPage>&, int)
{
    // Overlays on page views are the view's own business; the tab adds nothing.
}

bool PDFContents::PDFViewWillClickOnLink(PDFView*, const QUrl&)
{
    // The view opens web and mail links and refuses other schemes; a document's link must not
    // start arbitrary programs.
    return false;
}
