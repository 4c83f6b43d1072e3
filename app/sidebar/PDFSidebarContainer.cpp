#include "sidebar/PDFSidebarContainer.h"

#include "sidebar/PDFSidebarController.h"

#include "VQViewHelpers.h"

PDFSidebarContainer::PDFSidebarContainer(ZVDocumentTab* contents, QWidget* parent)
    : ZVView(parent)
    , m_contents(contents)
    , m_controller(std::make_unique<PDFSidebarController>())
{
    setObjectName(QStringLiteral("sidebar"));
    // The tab bar and a list wide enough for a thumbnail and a bookmark title.
    setMinimumWidth(200);
}

PDFSidebarContainer::~PDFSidebarContainer()
{
    // The controller's view is a child of this one; the controller (and its tabs) go first, while
    // the views they point at still exist.
    m_controller.reset();
}

void PDFSidebarContainer::onViewInit()
{
    ZVView::onViewInit();
    // Built when first shown: a tab opens with its sidebar hidden more often than not, and
    // building it was a good part of the step that shows a newly opened tab.
    if (isHidden())
        m_buildWhenShown = true;
    else
        build();
}

void PDFSidebarContainer::showEvent(QShowEvent* event)
{
    ZVView::showEvent(event);
    if (m_buildWhenShown) {
        m_buildWhenShown = false;
        build();
    }
}

void PDFSidebarContainer::build()
{
    m_controller->setContents(m_contents);
    vq_addSubview(this, m_controller->view());
}
