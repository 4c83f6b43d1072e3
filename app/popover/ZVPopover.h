#pragma once

#include "popover/PopoverPlacement.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <memory>

// A frameless popup shown beside a rectangle of a view (a button, or a note on a page), on the
// side its caller prefers where there is room (`placePopover`): the toolbar's pickers below
// their buttons, the annotation bar's pickers and a note's editor on their left. It is always
// wholly on the view's screen and, where it fits, within the view's window. It takes the
// keyboard when it opens: the chosen entry (a checked button) or else its first control gets
// the focus, the arrow keys move between its controls as they are laid out (up and down a
// column, across to the next one; see PopoverArrowKeys.h), Return and Space press the focused
// button. It is semitransient: it closes on a click outside it, which goes on to what lies under
// it (a click on another picker's button opens that picker; one on the view it was shown from
// only closes it, so a toggle button toggles), on Escape, on close(), when the application loses
// focus or another window takes it, and when the view it was shown from goes away. Whatever
// closes it, `willClose` is emitted once, before it hides.
//
// It holds one content view, which it sizes itself to. Accessibility tools see it as a dialog
// named by its accessible name.
class ZVPopover : public QWidget {
    Q_OBJECT
public:
    // The two looks it takes, following the colour theme.
    enum class Appearance { vibrantLight, vibrantDark };

    // Between the anchor and the popover.
    static constexpr int kGap = 4;

    ZVPopover();
    ~ZVPopover() override;

    QWidget* contentView() const { return m_contentView; }
    // The popover takes `view` as its child (null: none).
    void setContentView(QWidget* view);

    Appearance appearance() const { return m_appearance; }
    void setAppearance(Appearance appearance);

    // Shows the popover beside `rect` (in `view`'s coordinates), on its `preferredEdge` side
    // where it fits. A shown popover is moved there.
    void showRelativeToRect(const QRect& rect, QWidget* view, PopoverEdge preferredEdge);
    bool isShown() const { return m_shown; }
    // The side of its anchor the popover opened on last.
    PopoverEdge shownEdge() const { return m_shownEdge; }

signals:
    void willClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void announceClose();
    void closeUnlessFocusStaysWith(QWindow* focusWindow);
    void focusFirstControl();
    // Hands the click that closed the popover on to the window of the widget under it.
    void handClickOn(QWidget* target, const QMouseEvent& press, const QMouseEvent& release);
    bool handleKey(QKeyEvent* event);
    void moveFocusWithArrow(int key);

    QPointer<QWidget> m_contentView;
    QPointer<QWidget> m_anchorView;
    // A press outside the popover, which closes it once the button is let go.
    std::unique_ptr<QMouseEvent> m_outsidePress;
    QMetaObject::Connection m_anchorGone;
    Appearance m_appearance = Appearance::vibrantLight;
    PopoverEdge m_shownEdge = PopoverEdge::bottom;
    bool m_shown = false;
};
