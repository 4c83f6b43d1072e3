#pragma once

#include "controls/ZVSplitView.h"

// The four split views of a document tab: themed split views that add nothing to it; their
// classes tell them apart (the tab decides per split view whether its divider shows).

// The PDF area and the search results.
class ZVSearchSplitView : public ZVSplitView {
    Q_OBJECT
public:
    using ZVSplitView::ZVSplitView;
};

// The sidebar and the PDF area.
class ZVSidebarSplitView : public ZVSplitView {
    Q_OBJECT
public:
    using ZVSplitView::ZVSplitView;
};

// The two PDF views side by side.
class ZVHorizPDFSplitView : public ZVSplitView {
    Q_OBJECT
public:
    using ZVSplitView::ZVSplitView;
};

// The two PDF views one above the other.
class ZVVertPDFSplitView : public ZVSplitView {
    Q_OBJECT
public:
    using ZVSplitView::ZVSplitView;
};
