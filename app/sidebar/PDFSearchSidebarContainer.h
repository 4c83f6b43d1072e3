#pragma once

#include "controls/ZVLazyView.h"

#include <memory>

class PDFSearchSidebarController;
class ZVDocumentTab;

// Where a document tab puts its search results: it owns the results' controller and fills
// itself with the controller's view the first time it shows in a window. The document tab shows
// it exactly while it has a query.
class PDFSearchSidebarContainer : public ZVLazyView {
    Q_OBJECT
public:
    explicit PDFSearchSidebarContainer(ZVDocumentTab* contents, QWidget* parent = nullptr);
    ~PDFSearchSidebarContainer() override;

    PDFSearchSidebarController* controller() const { return m_controller.get(); }

protected:
    void buildContent() override;

private:
    ZVDocumentTab* m_contents;
    std::unique_ptr<PDFSearchSidebarController> m_controller;
};
