/*
 * Runs the steps around one popover's showing and closing. Showing records the positioning view,
 * installs the content, runs the subclass hook, subscribes to theme changes and only then puts the
 * popover on screen. Closing is driven by the popover's willClose signal, so a click outside,
 * Escape and close() all go through the same cleanup. The positioning view outlasts a close and is
 * also where the lookup of the selected tab starts.
 */
#include "popover/ZVPopoverController.h"

#include "VQNotificationCenter.h"
#include "pdfview/ZVDocumentTab.h"
#include "popover/ZVPopover.h"
#include "tabwin/TabContents.h"
#include "tabwin/TabStripModel.h"
#include "tabwin/TabWindowController.h"
#include "theme/ZVThemeProvider.h"

#include <QAbstractButton>

ZVPopoverController::ZVPopoverController(QObject* parent)
    : QObject(parent)
    , m_popover(std::make_unique<ZVPopover>())
{
    m_popover->setAccessibleName(tr("Popover"));
    connect(m_popover.get(), &ZVPopover::willClose, this, &ZVPopoverController::popoverWillClose);
}

ZVPopoverController::~ZVPopoverController()
{
    VQNotificationCenter::removeObserver(this, true);
    // Members are destroyed after this body, m_popover last, so a signal from it would otherwise
    // reach a slot using members already gone.
    disconnect(m_popover.get(), nullptr, this, nullptr);
}

bool ZVPopoverController::isShown() const
{
    return m_popover->isShown();
}

QWidget* ZVPopoverController::view()
{
    // m_view is a QPointer: if the widget is deleted elsewhere it reads as null, and the next call
    // builds another.
    if (!m_view)
        m_view = loadView();
    return m_view;
}

QWidget* ZVPopoverController::loadView()
{
    return new QWidget();
}

void ZVPopoverController::setTitle(const QString& title)
{
    m_title = title;
    m_popover->setWindowTitle(title);
    // An empty title clears the window title, but the accessible name falls back to the generic
    // one so that a screen reader still has something to say.
    m_popover->setAccessibleName(title.isEmpty() ? tr("Popover") : title);
}

ZVDocumentTab* ZVPopoverController::selectedContents() const
{
    if (!m_positioningView)
        return nullptr;
    const TabWindowController* window = TabWindowController::fromView(m_positioningView);
    if (!window)
        return nullptr;
    const TabStripModel* tabs = window->tabStripModel();
    if (!tabs)
        return nullptr;
    return dynamic_cast<ZVDocumentTab*>(tabs->getSelectedTabContents());
}

ZVPDFView* ZVPopoverController::selectedPDFView() const
{
    const ZVDocumentTab* contents = selectedContents();
    return contents ? contents->selectedPDFView() : nullptr;
}

void ZVPopoverController::showPopoverRelativeToRect(const std::optional<QRect>& rect, QWidget* view,
                                                    PopoverEdge preferredEdge)
{
    if (!view)
        return;
    // This must precede the change of m_positioningView. Closing synchronously runs
    // popoverWillClose(), which unchecks the button stored there: going from button A to button B,
    // A has to be released before B is recorded. It also drops the theme observer that
    // viewWillAppear() is about to add again.
    if (isShown())
        close();
    m_positioningView = view;
    m_popover->setContentView(this->view());
    // By now the view is loaded and selectedContents() answers for the new positioning view, so a
    // hook can fill its controls from that tab. Changes to the content's size belong before the
    // call that shows the popover, which measures it.
    onWillShow();
    viewWillAppear();
    m_popover->showRelativeToRect(rect.value_or(view->rect()), view, preferredEdge);
}

void ZVPopoverController::close()
{
    // When the popover is not shown, no willClose is emitted and the closing hooks do not run.
    m_popover->close();
}

void ZVPopoverController::onThemeChanged(const Notification*)
{
    if (m_view)
        m_view->update();
    // The theme is read from the provider, not from the notification, which is why a null one
    // works.
    m_popover->setAppearance(ZVThemeProvider::current()->isDark() ? ZVPopover::Appearance::vibrantDark
                                                                  : ZVPopover::Appearance::vibrantLight);
}

void ZVPopoverController::viewWillAppear()
{
    VQNotificationCenter::addObserver(
        this, [this](const Notification& notification) { onThemeChanged(&notification); },
        QString::fromLatin1(Global_ThemeDidChange), nullptr);
    // Theme changes made while the popover was closed were not observed, so the current look is
    // applied on each show.
    onThemeChanged(nullptr);
}

void ZVPopoverController::viewDidDisappear()
{
    VQNotificationCenter::removeObserver(this, QString::fromLatin1(Global_ThemeDidChange), nullptr);
}

void ZVPopoverController::popoverWillClose()
{
    // The hook runs while the positioning view is still set and its button still checked, though
    // isShown() is already false.
    onWillClose();
    // The toggle button that opened the popover pops back out.
    if (auto* button = qobject_cast<QAbstractButton*>(m_positioningView.data()); button && button->isCheckable())
        button->setChecked(false);
    // Balances the observer added by viewWillAppear(), so repeated shows do not pile up
    // registrations.
    viewDidDisappear();
}
