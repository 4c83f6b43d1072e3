#pragma once

#include "controls/ZVSplitView.h"

// The themed split view that frames the pages editor's two grids side by side.
class ZVPagesEditorHorizSplitView : public ZVSplitView {
    Q_OBJECT
public:
    explicit ZVPagesEditorHorizSplitView(QWidget* parent = nullptr)
        : ZVSplitView(Qt::Horizontal, parent)
    {
    }
};
