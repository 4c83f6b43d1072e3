#include "sidebar/PDFSearchSidebarContainer.h"

#include "sidebar/PDFSearchSidebarController.h"

#include "VQViewHelpers.h"

PDFSearchSidebarContainer::PDFSearchSidebarContainer(ZVDocumentTab* contents, QWidget* parent)
    : ZVLazyView(parent)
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

void PDFSearchSidebarContainer::buildContent()
{
    m_controller->setContents(m_contents);
    vq_addSubview(this, m_controller->view());
}
