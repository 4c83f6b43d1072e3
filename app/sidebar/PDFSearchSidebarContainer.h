#pragma once

#include "controls/ZVView.h"

#include <memory>

class PDFSearchSidebarController;
class ZVDocumentTab;

// Where a document tab puts its search results: it owns the results' controller and fills
// itself with the controller's view the first time it shows in a window. The document tab shows
// it exactly while it has a query.
class PDFSearchSidebarContainer : public ZVView {
    Q_OBJECT
public:
    explicit PDFSearchSidebarContainer(ZVDocumentTab* contents, QWidget* parent = nullptr);
    ~PDFSearchSidebarContainer() override;

    PDFSearchSidebarController* controller() const { return m_controller.get(); }

protected:
    void onViewInit() override;
    void showEvent(QShowEvent* event) override;

private:
    void build();

    ZVDocumentTab* m_contents;
    bool m_buildWhenShown = false;
    std::unique_ptr<PDFSearchSidebarController> m_controller;
};
