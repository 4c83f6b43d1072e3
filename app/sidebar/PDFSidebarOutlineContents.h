#pragma once

#include "sidebar/PDFSidebarTabContents.h"

#include <QPointer>

#include "controls/ZVOutlineView.h"

// The table-of-contents tab. For now it shows only its title and an empty tree; the outline,
// its page following and its editing come later.
class PDFSidebarOutlineContents : public PDFSidebarTabContents {
    Q_OBJECT
public:
    using PDFSidebarTabContents::PDFSidebarTabContents;

    ZVOutlineView* outlineView() const { return m_outlineView; }

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;

private:
    QPointer<ZVOutlineView> m_outlineView;
};
