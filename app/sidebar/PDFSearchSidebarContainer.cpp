#include "sidebar/PDFSearchSidebarContainer.h"

#include "sidebar/PDFSearchSidebarController.h"

#include "VQViewHelpers.h"

PDFSearchSidebarContainer::PDFSearchSidebarContainer(ZVDocumentTab* contents, QWidget* parent)
    : ZVView(parent)
    , m_contents(contents)
    , m_controller(std::make_unique<PDFSearchSidebarController>())
{
    setObjectName(QStringLiteral("searchResults"));
    setMinimumWidth(200);
}

PDFSearchSidebarContainer::~PDFSearchSidebarContainer()
{
    // The controller's view is a child of this one; the controller goes first, while the views
    // it points at still exist.
    m_controller.reset();
}

void PDFSearchSidebarContainer::onViewInit()
{
    ZVView::onViewInit();
    // Built when first shown: a tab opens with its search results hidden more often than not, and
    // building it was a good part of the step that shows a newly opened tab.
    if (isHidden())
        m_buildWhenShown = true;
    else
        build();
}

void PDFSearchSidebarContainer::showEvent(QShowEvent* event)
{
    ZVView::showEvent(event);
    if (m_buildWhenShown) {
        m_buildWhenShown = false;
        build();
    }
}

void PDFSearchSidebarContainer::build()
{
    m_controller->setContents(m_contents);
    vq_addSubview(this, m_controller->view());
}
