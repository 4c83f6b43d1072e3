#include "sidebar/PDFSidebarContainer.h"

#include "sidebar/PDFSidebarController.h"

#include "VQViewHelpers.h"

PDFSidebarContainer::PDFSidebarContainer(ZVDocumentTab* contents, QWidget* parent)
    : ZVLazyView(parent)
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

void PDFSidebarContainer::buildContent()
{
    m_controller->setContents(m_contents);
    vq_addSubview(this, m_controller->view());
}
