#pragma once

#include "sidebar/PDFSidebarTabContents.h"

#include <QPointer>

#include "controls/ZVTableView.h"

// The annotation list tab. For now it shows only its title and an empty list; the list of the
// document's annotations comes later.
class PDFSidebarAnnContents : public PDFSidebarTabContents {
    Q_OBJECT
public:
    using PDFSidebarTabContents::PDFSidebarTabContents;

    ZVTableView* tableView() const { return m_tableView; }

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;

private:
    QPointer<ZVTableView> m_tableView;
};
