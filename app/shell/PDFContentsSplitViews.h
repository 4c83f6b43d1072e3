#pragma once

#include <QSplitter>

// The four split views of a document tab. They add nothing to a split view; their classes tell
// them apart (the tab decides per split view whether its divider shows).

// The PDF area and the search results.
class ZVSearchSplitView : public QSplitter {
    Q_OBJECT
public:
    using QSplitter::QSplitter;
};

// The sidebar and the PDF area.
class ZVSidebarSplitView : public QSplitter {
    Q_OBJECT
public:
    using QSplitter::QSplitter;
};

// The two PDF views side by side.
class ZVHorizPDFSplitView : public QSplitter {
    Q_OBJECT
public:
    using QSplitter::QSplitter;
};

// The two PDF views one above the other.
class ZVVertPDFSplitView : public QSplitter {
    Q_OBJECT
public:
    using QSplitter::QSplitter;
};
