#include "sidebar/PDFSidebarAnnContents.h"

#include "controls/ZVTableView.h"

QWidget* PDFSidebarAnnContents::loadView()
{
    m_tableView = new ZVTableView;
    m_tableView->setObjectName(QStringLiteral("PDFSidebar_Ann"));
    m_tableView->setAccessibleName(tr("Annotations"));
    return m_tableView;
}

void PDFSidebarAnnContents::viewDidLoad()
{
    PDFSidebarTabContents::viewDidLoad();
    setTitle(tr("Annotations"));
}
