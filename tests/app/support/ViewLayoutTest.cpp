/*
 * Checks the helpers that size and place widgets, draw a bezel and attach drop shadows. The layout
 * tests set plain geometry on widgets that are never shown, call a helper and read the geometry
 * back. Each call starts from what the previous one left, so the steps inside a test cannot be
 * reordered. The shadow scale lives outside the widgets, and its test leaves it at 1.0 for
 * whatever runs next.
 */
#include "support/ZVShadowHelpers.h"
#include "support/ZVViewLayout.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QGraphicsDropShadowEffect>

#include <limits>

TEST(ViewLayout, WrappingLabel)
{
    // The label has no parent to delete it, so the test takes ownership.
    std::unique_ptr<QLabel> label(ZVCreateWrappingLabel());
    EXPECT_TRUE(label->wordWrap());
    EXPECT_FALSE(label->isEnabled());
    EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_EQ(label->frameShape(), QFrame::NoFrame);
    EXPECT_FALSE(label->autoFillBackground());
    EXPECT_TRUE(label->alignment() & Qt::AlignLeft);
    // Wrapped text grows downwards when the width is fixed.
    label->setText(QString("word ").repeated(40));
    const int oneLine = label->fontMetrics().height();
    EXPECT_GT(label->heightForWidth(100), 3 * oneLine);
}

TEST(ViewLayout, ButtonRows)
{
    QWidget parent;
    QPushButton ok("OK", &parent), cancel("Cancel", &parent), longer("A rather long caption here", &parent);
    for (QPushButton* b : {&ok, &cancel, &longer})
        b->setGeometry(0, 10, 50, 24);

    ZVLayoutButtonRow({&ok, &cancel}, false);
    // Short captions share one width between 82 and 100, placed left to right from x 0.
    EXPECT_EQ(ok.width(), cancel.width());
    EXPECT_GE(ok.width(), 82);
    EXPECT_LE(ok.width(), 100);
    EXPECT_EQ(ok.x(), 0);
    // The buttons touch: the second starts exactly where the first ends, with no gap added.
    EXPECT_EQ(cancel.x(), ok.width());
    EXPECT_EQ(cancel.y(), 10);
    EXPECT_EQ(cancel.height(), 24);

    // Puts ok's right edge at 300 + 50 = 350. The row hangs from that edge, so it must be read
    // before the button gets its new width.
    ok.setGeometry(300, 10, 50, 24);
    ZVLayoutButtonRow({&ok, &cancel, &longer}, true);
    // From the right edge (350) leftwards; the long caption keeps its own larger width.
    EXPECT_EQ(ok.x() + ok.width(), 350);
    EXPECT_EQ(cancel.x() + cancel.width(), ok.x());
    EXPECT_EQ(longer.x() + longer.width(), cancel.x());
    EXPECT_GT(longer.width(), ok.width());

    ZVLayoutButtonRow({}, true); // nothing to do
}

TEST(ViewLayout, AlignColumnsAndOffsets)
{
    QWidget parent;
    QWidget l1(&parent), l2(&parent), f1(&parent), f2(&parent);
    l1.setGeometry(10, 0, 40, 20);
    l2.setGeometry(12, 30, 60, 20);
    f1.setGeometry(80, 0, 100, 20);
    f2.setGeometry(80, 30, 100, 20);

    ZVAlignViewColumns({&l1, &l2}, {&f1, &f2}, true);
    // The edge is the leftmost x (10) plus the widest width (60).
    EXPECT_EQ(l1.geometry(), QRect(30, 0, 40, 20));
    // Both labels keep their widths and end at 70: 30 + 40 and 10 + 60.
    EXPECT_EQ(l2.geometry(), QRect(10, 30, 60, 20));
    // The last label's right edge moved from 72 to 70: fields move by -2 and, resized, keep their
    // right edges.
    EXPECT_EQ(f1.geometry(), QRect(78, 0, 102, 20));
    EXPECT_EQ(f2.geometry(), QRect(78, 30, 102, 20));

    ZVOffsetViewFrames({&f1, nullptr}, 5, -10);
    // The width changes along with x: 78 + 5 = 83 and 102 - 10 = 92. The null entry in the list is
    // skipped.
    EXPECT_EQ(f1.geometry(), QRect(83, 0, 92, 20));
    ZVAlignViewColumns({}, {&f1}, true);
    // With no labels there is no shift to pass on, so the field stays put.
    EXPECT_EQ(f1.geometry(), QRect(83, 0, 92, 20));
}

TEST(ViewLayout, BezelDrawsAFrame)
{
    QWidget view;
    view.resize(100, 40);
    QImage image(100, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        ZVDrawBezelInView(painter, &view, QRect(10, 5, 80, 30));
        ZVDrawBezelInView(painter, nullptr, QRect(0, 0, 5, 5)); // no view, nothing drawn
    }
    EXPECT_GT(image.pixelColor(10, 20).alpha(), 0);
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
    EXPECT_EQ(image.pixelColor(95, 20).alpha(), 0);
}

TEST(ShadowHelpers, ScaledDropShadow)
{
    QWidget widget;
    YExtensions::setCurrentShadowScale(2.0);
    YExtensions::setShadowWithColor(widget, QColor(0, 0, 0, 128), 3, QPointF(1, -2));
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(widget.graphicsEffect());
    ASSERT_TRUE(effect);
    // Scale 2 doubles the blur, 3 to 6, and the offset, (1, -2) to (2, -4); the colour is left
    // alone.
    EXPECT_EQ(effect->blurRadius(), 6);
    EXPECT_EQ(effect->offset(), QPointF(2, -4));
    EXPECT_EQ(effect->color(), QColor(0, 0, 0, 128));

    YExtensions::setCurrentShadowScale(std::numeric_limits<qreal>::quiet_NaN()); // ignored
    EXPECT_EQ(YExtensions::currentShadowScale(), 2.0);
    YExtensions::setCurrentShadowScale(1.0);
    YExtensions::setShadowWithColor(widget, Qt::black, 4, 3.0);
    // Fetched again because QWidget deletes its old effect when a new one is installed, which
    // would leave the earlier pointer dangling.
    effect = qobject_cast<QGraphicsDropShadowEffect*>(widget.graphicsEffect());
    ASSERT_TRUE(effect);
    // A single number in place of the point is a vertical distance, so x stays 0.
    EXPECT_EQ(effect->offset(), QPointF(0, 3));
}
