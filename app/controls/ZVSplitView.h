#pragma once

#include "foundation/NotificationCenter.h"

#include <QSplitter>

#include <memory>

class ZVWindowTracker;

// How a split view draws its dividers: a 6-point band (Thick), a one-device-pixel line (Thin),
// or a 6-point pane splitter with a grip in the middle and hairlines along both sides.
enum class ZVDividerStyle { Thick = 1, Thin = 2, PaneSplitter = 3 };

// The themed split view of a document tab's divided areas and of the pages editor: a QSplitter
// whose dividers are drawn in the theme's colours and repainted on every theme switch while it
// is in a window. Orientation, panes and sizes are the splitter's own (Qt::Horizontal puts the
// panes side by side, with vertical dividers).
//
// Holding priorities (250 for every pane until set, as in other toolkits) decide which panes
// take up a change of the split view's size: the panes with the lowest priority grow and shrink,
// the others keep their size. Priorities are given to the panes there are; set them after adding
// the panes. Until one is set, the splitter's own stretch factors apply.
class ZVSplitView : public QSplitter {
    Q_OBJECT

public:
    explicit ZVSplitView(QWidget* parent = nullptr);
    explicit ZVSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~ZVSplitView() override;

    ZVDividerStyle dividerStyle() const { return m_dividerStyle; }
    // Also makes the dividers as thick as dividerThickness.
    void setDividerStyle(ZVDividerStyle style);

    // One device pixel for the thin style, 6 points for the others.
    qreal dividerThickness() const;

    // Paints one divider filling `divider` (in the painter's coordinates).
    virtual void drawDivider(QPainter& painter, const QRectF& divider) const;

    float holdingPriority(int index) const;
    void setHoldingPriority(float priority, int index);
    // Sets the pane's holding priority without letting a divider move now: the new priority
    // only decides what happens at the next resize. Does nothing without panes.
    void setHoldingPriorityWithoutAdjusting(float priority, int index);

    static constexpr float defaultHoldingPriority = 250.0f;
    static constexpr qreal thickDividerThickness = 6.0;
    static constexpr qreal gripLength = 50.0;
    static constexpr qreal gripThickness = 2.0;

protected:
    QSplitterHandle* createHandle() override;
    virtual void onThemeChanged(const Notification& notification);

private:
    void viewDidMoveToWindow(QWidget* window);
    void redrawDividers();
    void updateStretchFactors();

    ZVDividerStyle m_dividerStyle = ZVDividerStyle::Thick;
    QList<float> m_holdingPriorities;
    std::unique_ptr<ZVWindowTracker> m_tracker;
};
