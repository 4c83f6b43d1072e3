/*
 * Draws a splitter's dividers in theme colours and maps holding priorities onto Qt's stretch
 * factors. Each handle passes its painting back to the split view's virtual drawDivider, so a
 * subclass can change the look in one place. The window tracker's callback keeps the theme
 * observer registered only while the view is in a window, and each switch repaints the handles.
 * Priorities are kept by pane index and take effect through updateStretchFactors.
 */
#include "ZVSplitView.h"

#include "ZVWindowTracker.h"

#include "VQNotificationCenter.h"
#include "VQViewHelpers.h"
#include "theme/ZVThemeProvider.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

class ZVSplitViewHandle : public QSplitterHandle {
public:
    ZVSplitViewHandle(Qt::Orientation orientation, ZVSplitView* splitView)
        : QSplitterHandle(orientation, splitView)
        , m_splitView(splitView)
    {
        setAccessibleName(ZVSplitView::tr("Divider"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The splitter widens a handle thinner than a few pixels on both sides, so it is easy to
        // grab, and shows only its contents rectangle: the divider is drawn there.
        QPainter painter(this);
        m_splitView->drawDivider(painter, contentsRect());
    }

private:
    ZVSplitView* m_splitView;
};

} // namespace

ZVSplitView::ZVSplitView(QWidget* parent)
    : ZVSplitView(Qt::Horizontal, parent)
{
}

ZVSplitView::ZVSplitView(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
    , m_tracker(std::make_unique<ZVWindowTracker>(this, [this](QWidget* window) { viewDidMoveToWindow(window); }))
{
    // Goes through the setter so that the handle width fits the style from the start: 6 for Thick.
    setDividerStyle(ZVDividerStyle::Thick);
    setAccessibleName(tr("Split view"));
}

ZVSplitView::~ZVSplitView() = default;

void ZVSplitView::setDividerStyle(ZVDividerStyle style)
{
    m_dividerStyle = style;
    // Qt's handles are whole logical pixels; a thin divider on a double-density screen is one
    // logical pixel with its line drawn in the first device pixel.
    setHandleWidth(std::max(1, int(std::ceil(dividerThickness()))));
    redrawDividers();
}

qreal ZVSplitView::dividerThickness() const
{
    return m_dividerStyle == ZVDividerStyle::Thin ? vq_lineWidth(this) : thickDividerThickness;
}

void ZVSplitView::drawDivider(QPainter& painter, const QRectF& divider) const
{
    ZVTheme* theme = ZVThemeProvider::current();
    if (m_dividerStyle != ZVDividerStyle::PaneSplitter) {
        if (m_dividerStyle == ZVDividerStyle::Thin) {
            const qreal line = vq_lineWidth(painter);
            const QRectF thin = orientation() == Qt::Horizontal
                                    ? QRectF(divider.left(), divider.top(), line, divider.height())
                                    : QRectF(divider.left(), divider.top(), divider.width(), line);
            painter.fillRect(thin, theme->borderColor());
            return;
        }
        painter.fillRect(divider, theme->borderColor());
        return;
    }
    painter.fillRect(divider, theme->paneDividerPrimaryColor());
    const bool sideBySide = orientation() == Qt::Horizontal;
    // The grip is centred along the divider and starts 2 points in across it. In a divider 6 wide
    // and 400 high it lies at x + 2 and y + 175, 2 wide and 50 high, with 2 points free on either
    // side.
    const QRectF grip =
        sideBySide
            ? QRectF(divider.x() + 2.0, divider.y() + (divider.height() - gripLength) * 0.5, gripThickness, gripLength)
            : QRectF(divider.x() + (divider.width() - gripLength) * 0.5, divider.y() + 2.0, gripLength, gripThickness);
    painter.fillRect(grip, theme->paneDividerSecondaryColor());
    // Hairlines along both long edges, inside the divider so that the panes do not cover them.
    const qreal line = vq_lineWidth(painter);
    const QColor border = theme->borderColor();
    if (sideBySide) {
        painter.fillRect(QRectF(divider.left(), divider.top(), line, divider.height()), border);
        // QRectF's right is x plus width, so stepping back by one line keeps this hairline just
        // inside the edge.
        painter.fillRect(QRectF(divider.right() - line, divider.top(), line, divider.height()), border);
    } else {
        painter.fillRect(QRectF(divider.left(), divider.top(), divider.width(), line), border);
        painter.fillRect(QRectF(divider.left(), divider.bottom() - line, divider.width(), line), border);
    }
}

float ZVSplitView::holdingPriority(int index) const
{
    // An index outside the list, even a negative one, gives the default, so the list may be
    // shorter than the number of panes.
    return m_holdingPriorities.value(index, defaultHoldingPriority);
}

void ZVSplitView::setHoldingPriority(float priority, int index)
{
    if (index < 0 || index >= count())
        return;
    // Panes before the index that have no entry get the default: a first call for index 2 leaves
    // 250, 250 and then the new value.
    while (m_holdingPriorities.size() <= index)
        m_holdingPriorities.append(defaultHoldingPriority);
    // Entries belong to positions, not to widgets: inserting or moving a pane does not carry its
    // priority along.
    m_holdingPriorities[index] = priority;
    updateStretchFactors();
}

void ZVSplitView::setHoldingPriorityWithoutAdjusting(float priority, int index)
{
    if (count() == 0)
        return;
    // The sizes are read before the stretch factors change and put back afterwards, which undoes a
    // move of the dividers that the change brings.
    const QList<int> kept = sizes();
    setHoldingPriority(priority, index);
    setSizes(kept);
}

void ZVSplitView::updateStretchFactors()
{
    float lowest = defaultHoldingPriority;
    // Pane 0 replaces the starting value, so priorities that all lie above 250 still have a
    // lowest: 260 and 300 give 260.
    for (int pane = 0; pane < count(); ++pane)
        lowest = pane == 0 ? holdingPriority(0) : std::min(lowest, holdingPriority(pane));
    // Each pane that shares the lowest priority stretches: 250, 251, 250 become the factors 1, 0,
    // 1.
    for (int pane = 0; pane < count(); ++pane)
        setStretchFactor(pane, holdingPriority(pane) <= lowest ? 1 : 0);
}

QSplitterHandle* ZVSplitView::createHandle()
{
    return new ZVSplitViewHandle(orientation(), this);
}

void ZVSplitView::viewDidMoveToWindow(QWidget* window)
{
    const QString name = QString::fromLatin1(Global_ThemeDidChange);
    if (!window) {
        VQNotificationCenter::removeObserver(this, name, nullptr);
        return;
    }
    VQNotificationCenter::addObserver(this, &ZVSplitView::onThemeChanged, name, nullptr);
    // A theme switch may have passed while no observer was registered, so the dividers are painted
    // afresh on entering a window.
    redrawDividers();
}

void ZVSplitView::onThemeChanged(const Notification&)
{
    redrawDividers();
}

void ZVSplitView::redrawDividers()
{
    // The lambda holds only `this` and is copied into the timer below. With the view as its
    // context, the delayed call is dropped if the view is destroyed first.
    auto repaint = [this] {
        for (int index = 0; index < count(); ++index) {
            if (QSplitterHandle* divider = handle(index))
                divider->update();
        }
    };
    repaint();
    // Once more on the next turn, for dividers the switch's own layout changes moved.
    QTimer::singleShot(0, this, repaint);
}
