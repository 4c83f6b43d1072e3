#include "popover/ZVPopover.h"

#include "popover/PopoverArrowKeys.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Screen readers should meet a popover as a small dialog, not as an anonymous pane.
QAccessibleInterface* popoverAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String("ZVPopover") || !object || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
}

void installAccessibleFactoryOnce()
{
    static const bool installed = [] {
        QAccessible::installFactory(popoverAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

bool takesKeyboard(const QWidget* widget)
{
    return widget->isVisibleTo(widget->window()) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

QPalette paletteFor(ZVPopover::Appearance appearance)
{
    QPalette palette = QApplication::palette();
    const bool dark = appearance == ZVPopover::Appearance::vibrantDark;
    const QColor background = dark ? QColor(43, 43, 45) : QColor(246, 246, 246);
    const QColor text = dark ? QColor(235, 235, 235) : QColor(28, 28, 30);
    for (const auto role : {QPalette::Window, QPalette::Button})
        palette.setColor(role, background);
    palette.setColor(QPalette::Base, dark ? QColor(30, 30, 32) : QColor(255, 255, 255));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    return palette;
}

} // namespace

ZVPopover::ZVPopover()
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint)
{
    installAccessibleFactoryOnce();
    setObjectName(QStringLiteral("ZVPopover"));
    setAutoFillBackground(true);
    setPalette(paletteFor(m_appearance));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (m_shown && state != Qt::ApplicationActive)
            close();
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &ZVPopover::closeUnlessFocusStaysWith);
}

ZVPopover::~ZVPopover() = default;

void ZVPopover::setContentView(QWidget* view)
{
    if (view == m_contentView)
        return;
    if (m_contentView) {
        layout()->removeWidget(m_contentView);
        m_contentView->hide();
        m_contentView->setParent(nullptr);
    }
    m_contentView = view;
    if (view) {
        layout()->addWidget(view);
        view->show();
    }
}

void ZVPopover::setAppearance(Appearance appearance)
{
    m_appearance = appearance;
    setPalette(paletteFor(appearance));
    update();
}

void ZVPopover::showRelativeToRect(const QRect& rect, QWidget* view, PopoverEdge preferredEdge)
{
    if (!view)
        return;
    if (m_anchorView != view) {
        disconnect(m_anchorGone);
        m_anchorView = view;
        m_anchorGone = connect(view, &QObject::destroyed, this, [this] {
            if (m_shown)
                close();
        });
    }

    layout()->activate();
    adjustSize();
    const QRect anchor(view->mapToGlobal(rect.topLeft()), rect.size());
    QScreen* screen = view->screen() ? view->screen() : QGuiApplication::primaryScreen();
    const QWidget* window = view->window();
    const QRect windowFrame = window && window != this ? window->geometry() : QRect();
    const PopoverPlacement placement =
        placePopover(size(), anchor, windowFrame, screen ? screen->availableGeometry() : QRect(), kGap, preferredEdge);
    m_shownEdge = placement.edge;
    m_outsidePress.reset();
    move(placement.frame.topLeft());
    m_shown = true;
    show();
    raise();
    focusFirstControl();
}

void ZVPopover::focusFirstControl()
{
    if (!m_contentView)
        return;
    QWidget* first = nullptr;
    const auto children = m_contentView->findChildren<QWidget*>();
    for (QAbstractButton* button : m_contentView->findChildren<QAbstractButton*>())
        button->installEventFilter(this);
    for (QWidget* child : children) {
        if (!takesKeyboard(child))
            continue;
        // The entry in force is where a keyboard user starts, as in a menu.
        if (auto* button = qobject_cast<QAbstractButton*>(child); button && button->isChecked()) {
            first = child;
            break;
        }
        if (!first)
            first = child;
    }
    if (first)
        first->setFocus(Qt::PopupFocusReason);
    else
        setFocus(Qt::PopupFocusReason);
}

bool ZVPopover::handleKey(QKeyEvent* event)
{
    // As in a menu: the arrows walk between the controls, Return presses the focused button as
    // Space does. (Qt's own buttons take Up for the next control.)
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (event->modifiers() & ~Qt::KeypadModifier)
            return false;
        moveFocusWithArrow(event->key());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && button->isEnabled()) {
            button->click();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void ZVPopover::moveFocusWithArrow(int key)
{
    const PopoverArrow arrow = key == Qt::Key_Left    ? PopoverArrow::left
                               : key == Qt::Key_Up    ? PopoverArrow::up
                               : key == Qt::Key_Right ? PopoverArrow::right
                                                      : PopoverArrow::down;
    QList<QWidget*> controls;
    QList<QRect> frames;
    if (m_contentView)
        for (QWidget* child : m_contentView->findChildren<QWidget*>())
            if (takesKeyboard(child)) {
                controls << child;
                frames << QRect(child->mapTo(this, QPoint(0, 0)), child->size());
            }
    const PopoverArrowMove move = popoverArrowMove(frames, int(controls.indexOf(focusWidget())), arrow);
    switch (move.kind) {
    case PopoverArrowMove::Kind::control:
        controls[move.index]->setFocus(Qt::OtherFocusReason);
        break;
    case PopoverArrowMove::Kind::stay:
        break;
    case PopoverArrowMove::Kind::inOrder:
        focusNextPrevChild(arrow == PopoverArrow::right || arrow == PopoverArrow::down);
        break;
    }
}

void ZVPopover::keyPressEvent(QKeyEvent* event)
{
    if (handleKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ZVPopover::eventFilter(QObject* watched, QEvent* event)
{
    // The buttons' own handling of the arrows comes after ours; lists and boxes keep theirs.
    if (event->type() == QEvent::KeyPress && qobject_cast<QAbstractButton*>(watched)
        && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void ZVPopover::mousePressEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Qt sends a popup the presses outside it too. The popover closes once the button is let go,
    // while its grab still brings it the release: closed at the press, the release could reach
    // the windowing system (X11) before the grab ended and be lost.
    event->accept();
    m_outsidePress.reset(event->clone());
}

void ZVPopover::mouseReleaseEvent(QMouseEvent* event)
{
    const std::unique_ptr<QMouseEvent> press(m_outsidePress.release());
    if (!press) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    close();
    if (isVisible())
        return;
    // Semitransient, the click goes on to what lies under it: a click on another picker's button
    // opens that picker. One on the view it was shown from only closes it, so its button toggles.
    const QPointF global = press->globalPosition();
    QWidget* target = QApplication::widgetAt(global.toPoint());
    if (!target || target->window() == this
        || (m_anchorView && (target == m_anchorView || m_anchorView->isAncestorOf(target))))
        return;
    handClickOn(target, *press, *event);
}

void ZVPopover::handClickOn(QWidget* target, const QMouseEvent& press, const QMouseEvent& release)
{
    QWidget* window = target->window();
    QWindow* handle = window->windowHandle();
    const QWidget* modal = QApplication::activeModalWidget();
    if (!handle || (modal && modal != window))
        return;
    if (!window->isActiveWindow())
        window->activateWindow();
    // Through the window, as the windowing system's own events come: Qt picks the widget and
    // gives it the focus its policy asks for. Posted, as Qt posts the presses it hands on: a
    // press that opens a menu runs the menu's loop, which must not run inside this handler.
    for (const QMouseEvent* original : {&press, &release}) {
        const QPointF local = handle->mapFromGlobal(original->globalPosition());
        auto* copy = new QMouseEvent(original->type(), local, local, original->globalPosition(), original->button(),
                                     original->buttons(), original->modifiers(), original->pointingDevice());
        copy->setTimestamp(original->timestamp());
        QCoreApplication::postEvent(handle, copy);
    }
}

void ZVPopover::closeEvent(QCloseEvent* event)
{
    announceClose();
    QWidget::closeEvent(event);
}

void ZVPopover::hideEvent(QHideEvent* event)
{
    announceClose();
    QWidget::hideEvent(event);
}

void ZVPopover::announceClose()
{
    if (!m_shown)
        return;
    m_shown = false;
    emit willClose();
}

void ZVPopover::closeUnlessFocusStaysWith(QWindow* focusWindow)
{
    // A window already gone (a menu whose command opened this popover) takes nothing from it.
    if (!m_shown || !focusWindow || focusWindow == windowHandle() || !focusWindow->isVisible())
        return;
    const QWidget* anchorWindow = m_anchorView ? m_anchorView->window() : nullptr;
    if (anchorWindow && anchorWindow->windowHandle() == focusWindow)
        return;
    close();
}
