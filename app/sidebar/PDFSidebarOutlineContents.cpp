#include "sidebar/PDFSidebarOutlineContents.h"

#include "controls/ZVOutlineView.h"

QWidget* PDFSidebarOutlineContents::loadView()
{
    m_outlineView = new ZVOutlineView;
    m_outlineView->setObjectName(QStringLiteral("PDFSidebar_Toc"));
    m_outlineView->setAccessibleName(tr("Table of contents"));
    m_outlineView->setRowViewProvider([](const QModelIndex&) { return outlineRowView(); });
    return m_outlineView;
}

void PDFSidebarOutlineContents::viewDidLoad()
{
    PDFSidebarTabContents::viewDidLoad();
    setTitle(tr("Outline"));
}
