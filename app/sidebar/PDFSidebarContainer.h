#pragma once

#include "controls/ZVLazyView.h"

#include <QPointer>

#include <memory>

class PDFSidebarController;
class ZVDocumentTab;

// Where a document tab puts its sidebar: it owns the sidebar controller and fills itself with
// the controller's view the first time it shows in a window, so tabs that are never shown, and
// tabs whose sidebar stays hidden, build no sidebar. Showing and hiding it follows the document
// tab's sidebar setting, which the document tab applies to this view in its split view.
class PDFSidebarContainer : public ZVLazyView {
    Q_OBJECT
public:
    explicit PDFSidebarContainer(ZVDocumentTab* contents, QWidget* parent = nullptr);
    ~PDFSidebarContainer() override;

    PDFSidebarController* controller() const { return m_controller.get(); }

protected:
    void buildContent() override;

private:
    ZVDocumentTab* m_contents;
    std::unique_ptr<PDFSidebarController> m_controller;
};
