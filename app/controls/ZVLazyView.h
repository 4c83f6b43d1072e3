#pragma once

#include "ZVView.h"

// A themed view whose content is made the first time it shows in a window rather than when it
// first enters one: a view its tab keeps hidden until asked for (a sidebar, the search results)
// costs nothing until then, and opening a tab does not wait for it.
class ZVLazyView : public ZVView {
    Q_OBJECT

public:
    using ZVView::ZVView;

protected:
    // Makes the view's content; called once, as it first shows in a window.
    virtual void buildContent() = 0;

    void onViewInit() override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_buildWhenShown = false;
};
