/*
 * Switches one document tab between its normal views and the pages editor by moving widgets in and
 * out of two holders: this container and the separate toolbar container. layOut() does the whole
 * switch from the tab's mode; setUp(), each coming show and the mode notification lead to it, so
 * it has to stand being repeated. showIn() does the moving and leaves a holder with a single
 * direct child widget, which shownToolbar() relies on. setUp() has to run before the first show,
 * as the mode observer is bound to the tab known then.
 */
#include "shell/bars/PDFContentsConainer.h"

#include "VQNotificationCenter.h"
#include "VQViewHelpers.h"
#include "pageseditor/PDFPagesEditor.h"
#include "pageseditor/PDFPagesEditorToolbar.h"
#include "pickers/PDFLayoutPicker.h"
#include "popover/ZVPopoverController.h"
#include "shell/PDFContents.h"
#include "shell/bars/PDFMainToolbar.h"

PDFContentsConainer::PDFContentsConainer(QWidget* parent)
    : ZVView(parent)
{
    setObjectName(QStringLiteral("contentsContainer"));
    // The tab's toolbar view: the window's toolbar area holds it while the tab is selected.
    auto* toolbarContainer = new QWidget;
    toolbarContainer->setObjectName(QStringLiteral("toolbarContainer"));
    toolbarContainer->setFixedHeight(kToolbarHeight);
    m_toolbarContainer = toolbarContainer;
}

PDFContentsConainer::~PDFContentsConainer()
{
    VQNotificationCenter::removeObserver(this);
    // The editor's views and the main view may be out of this container; they are ours.
    m_pagesEditor.reset();
    m_mainToolbar.reset();
    // Deleting a child takes it off its parent's list, so the QWidget destructor does not delete
    // it again. The pointer is null if the view is already gone, which delete accepts.
    delete m_mainView.data();
}

void PDFContentsConainer::setUp(PDFContents* contents, QWidget* mainView, std::unique_ptr<PDFMainToolbar> mainToolbar)
{
    m_contents = contents;
    m_mainView = mainView;
    m_mainToolbar = std::move(mainToolbar);
    if (m_mainToolbar)
        m_mainToolbar->setContents(contents);
    layOut();
}

QWidget* PDFContentsConainer::shownView() const
{
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child == m_mainView || (m_pagesEditor && m_pagesEditor->isViewLoaded() && child == m_pagesEditor->view()))
            return child;
    return nullptr;
}

QWidget* PDFContentsConainer::shownToolbar() const
{
    if (!m_toolbarContainer)
        return nullptr;
    const auto children = m_toolbarContainer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return children.isEmpty() ? nullptr : children.first();
}

void PDFContentsConainer::showIn(QWidget* container, QWidget* view)
{
    if (!container || !view)
        return;
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == view)
            continue;
        child->hide();
        // A widget without a parent counts as a window in Qt, hence hidden first; it stays alive
        // for its owner and can be shown here again later.
        child->setParent(nullptr);
    }
    if (view->parentWidget() != container)
        vq_addSubview(container, view);
    view->show();
}

void PDFContentsConainer::layOut()
{
    // Also the case before setUp(), or after the tab or the main view has been destroyed, as its
    // pointer then reads null.
    if (!m_contents || !m_mainView || !m_mainToolbar)
        return;
    if (m_contents->isPagesEditingMode()) {
        if (!m_pagesEditor) {
            // The editor's layout button shows the same picker as the main toolbar's.
            PDFPagesEditorToolbar::setLayoutPickerPresenter([](QWidget* button) {
                ZVPopoverController::shared<PDFLayoutPicker>().showPopoverRelativeToRect(std::nullopt, button,
                                                                                         PopoverEdge::bottom);
            });
            m_pagesEditor = std::make_unique<PDFPagesEditor>();
            m_pagesEditor->setContents(m_contents);
        }
        showIn(this, m_pagesEditor->view());
        showIn(m_toolbarContainer, m_pagesEditor->editorToolbar()->view());
    } else {
        showIn(this, m_mainView);
        showIn(m_toolbarContainer, m_mainToolbar->view());
        // Last, once the main view and toolbar have pushed the editor's views out of both holders,
        // so nothing on show is destroyed.
        m_pagesEditor.reset();
    }
}

void PDFContentsConainer::onViewWillShow()
{
    VQNotificationCenter::addObserver(this, &PDFContentsConainer::onPagesEditingModeChanged,
                                      PDFContents_PagesEditingModeDidChange, m_contents.data());
    layOut();
}

void PDFContentsConainer::onViewWillHide()
{
    VQNotificationCenter::removeObserver(this, PDFContents_PagesEditingModeDidChange, m_contents.data());
}

void PDFContentsConainer::onPagesEditingModeChanged()
{
    layOut();
}

void PDFContentsConainer::onThemeChanged(const std::optional<Notification>& notification)
{
    ZVView::onThemeChanged(notification);
    // The toolbar sits outside this container, so it is asked for a repaint by itself.
    if (QWidget* toolbar = shownToolbar())
        toolbar->update();
}
