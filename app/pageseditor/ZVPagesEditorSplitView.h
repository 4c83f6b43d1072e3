#pragma once

#include "controls/ZVSplitView.h"

// The themed split views that frame the pages editor's two grids: side by side (the one the
// editor uses) or one above the other.
class ZVPagesEditorHorizSplitView : public ZVSplitView {
    Q_OBJECT
public:
    explicit ZVPagesEditorHorizSplitView(QWidget* parent = nullptr)
        : ZVSplitView(Qt::Horizontal, parent)
    {
    }
};

class ZVPagesEditorVertSplitView : public ZVSplitView {
    Q_OBJECT
public:
    explicit ZVPagesEditorVertSplitView(QWidget* parent = nullptr)
        : ZVSplitView(Qt::Vertical, parent)
    {
    }
};
