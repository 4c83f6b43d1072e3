#pragma once

#include "tabwin/ContentsToolbarController.h"

// A document window's toolbar area: it shows the selected tab's toolbar view, and nothing when
// that tab has none.
class ZVToolbarController : public ContentsToolbarController {
    Q_OBJECT
public:
    explicit ZVToolbarController(QObject* parent = nullptr);

    QString nibName() const override;
    void updateToolbarWithContents(TabContents* contents, bool shouldRestoreState) override;
    // Takes the shown toolbar out of the area; it stays with its tab.
    void removeCurrentToolbar();
    // The toolbar view shown now, or null.
    QWidget* currentToolbar() const;
};
