#include "pageseditor/ZVPagesEditorSplitView.h"

#include <QLabel>

#include <gtest/gtest.h>

// Both split views of the pages editor are the themed split view, each in its direction, holding
// the two grids' places as any split view does.
TEST(PagesEditorSplitViews, ThemedSplitViewsSideBySideAndOneAboveTheOther)
{
    ZVPagesEditorHorizSplitView horizontal;
    ZVPagesEditorVertSplitView vertical;
    EXPECT_EQ(horizontal.orientation(), Qt::Horizontal);
    EXPECT_EQ(vertical.orientation(), Qt::Vertical);
    for (ZVSplitView* split : {static_cast<ZVSplitView*>(&horizontal), static_cast<ZVSplitView*>(&vertical)}) {
        split->addWidget(new QLabel(QStringLiteral("first")));
        split->addWidget(new QLabel(QStringLiteral("second")));
        EXPECT_EQ(split->count(), 2);
    }
}
