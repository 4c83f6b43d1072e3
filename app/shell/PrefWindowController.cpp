/*
 * Builds the preferences window the first time it is asked for and afterwards only shows and hides
 * it. Loading makes the buttons, labels and pages, records them as rows of one table, and then
 * selects the first tab. Tab clicks and theme changes both end in the same switching routine,
 * which recolours the window and puts the chosen page into the container's layout. The widgets are
 * held by QPointer, so a pointer reads null once its widget is gone.
 */
#include "shell/PrefWindowController.h"

#include "VQNotificationCenter.h"
#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The tab buttons' pictures are shapes drawn here, in one colour on a clear ground, as the
// themed buttons expect: they show them in the theme's text colour, and in its accent colour when
// selected. A full-colour icon from the desktop's theme, often on an opaque ground, would turn
// into a solid block of colour.
enum class TabPicture { general, advanced };

QPixmap tabImage(TabPicture picture)
{
    constexpr int kSize = 32;
    const qreal ratio = qApp->devicePixelRatio();
    // The pixmap is sized in device pixels but drawn in 32 by 32 logical units: at a ratio of 2 it
    // holds 64 by 64 pixels. The ratio is set before the painter opens, so the coordinates below
    // need no scaling.
    QPixmap image(QSize(kSize, kSize) * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    if (picture == TabPicture::general) {
        // A gear: eight teeth around a ring.
        const QPointF centre(kSize / 2.0, kSize / 2.0);
        QPainterPath gear;
        gear.addEllipse(centre, 10.5, 10.5);
        // Each tooth is drawn pointing up from the origin, from 15 to 8 units out, then turned by
        // a multiple of 45 degrees and moved to the centre. Its inner end lies within the 10.5
        // radius of the disc, so the union leaves no gap, and its tip stays inside the half width
        // of 16.
        for (int tooth = 0; tooth < 8; ++tooth) {
            QTransform turn;
            turn.translate(centre.x(), centre.y());
            turn.rotate(tooth * 45.0);
            QPainterPath rect;
            rect.addRoundedRect(QRectF(-2.8, -15, 5.6, 7), 1.2, 1.2);
            gear = gear.united(turn.map(rect));
        }
        QPainterPath hole;
        hole.addEllipse(centre, 4.5, 4.5);
        // The hole is cut after the teeth are joined, so the middle stays transparent.
        painter.drawPath(gear.subtracted(hole));
    } else {
        // Three sliders, each with its knob somewhere else.
        const qreal knobs[] = {10, 21, 14};
        for (int i = 0; i < 3; ++i) {
            // The tracks lie at y = 7, 16 and 25; the last knob reaches down to 28.6, still inside
            // the 32 units.
            const qreal y = 7 + i * 9;
            painter.drawRoundedRect(QRectF(3, y - 1.2, kSize - 6, 2.4), 1.2, 1.2);
            painter.drawEllipse(QPointF(knobs[i], y), 3.6, 3.6);
        }
    }
    return image;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    // Starting from the widget's own palette leaves its other colour roles as they were.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace

PrefWindowController& PrefWindowController::shared()
{
    // Made on the first call, which must come after the application object exists, since that
    // object becomes its parent and deletes it. The window goes earlier, at aboutToQuit; the
    // destructor then finds a null pointer.
    static PrefWindowController* instance = [] {
        auto* controller = new PrefWindowController(QCoreApplication::instance());
        // Widgets must go before the application object does.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, controller,
                         [controller] { delete controller->m_window; });
        return controller;
    }();
    return *instance;
}

PrefWindowController::PrefWindowController(QObject* parent)
    : QObject(parent)
{
}

PrefWindowController::~PrefWindowController()
{
    VQNotificationCenter::removeObserver(this);
    // The window has no parent widget, so it is deleted here, and its child widgets go with it.
    delete m_window;
}

QWidget* PrefWindowController::window()
{
    if (!m_window)
        windowDidLoad();
    return m_window;
}

void PrefWindowController::windowDidLoad()
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(windowNibName());
    window->setWindowTitle(tr("Preferences"));
    window->setAutoFillBackground(true);
    m_window = window;
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);

    auto* tabRow = new QHBoxLayout;
    tabRow->addStretch(1);
    // The window owns each button and label as their parent; the QPointer members passed in by
    // address only track them.
    const auto makeTab = [window, tabRow](const QString& title, const QPixmap& image, QPointer<ZVButton>* button,
                                          QPointer<QLabel>* label) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        *button = new ZVButton(window);
        (*button)->setText(title);
        (*button)->setAccessibleName(title);
        (*button)->setCanToggle(true);
        (*button)->setImage(image);
        (*button)->setFixedSize(40, 40);
        *label = new QLabel(title, window);
        (*label)->setAlignment(Qt::AlignCenter);
        cell->addWidget(*button, 0, Qt::AlignHCenter);
        cell->addWidget(*label, 0, Qt::AlignHCenter);
        tabRow->addLayout(cell);
    };
    makeTab(tr("General"), tabImage(TabPicture::general), &m_generalButton, &m_generalLabel);
    tabRow->addSpacing(24);
    makeTab(tr("Advanced"), tabImage(TabPicture::advanced), &m_advancedButton, &m_advancedLabel);
    m_generalButton->setObjectName(QStringLiteral("generalButton"));
    m_advancedButton->setObjectName(QStringLiteral("advancedButton"));
    tabRow->addStretch(1);
    column->addLayout(tabRow);

    auto* container = new QWidget(window);
    container->setObjectName(QStringLiteral("tabContentsContainer"));
    auto* containerLayout = new QVBoxLayout(container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    m_tabContentsContainer = container;
    column->addWidget(container, 1);

    // Both pages are children of the container from the start, so it owns the one that is out of
    // the layout too. They begin hidden, and the switch below shows one.
    m_generalContentsView = makeGeneralPreferences();
    m_generalContentsView->setParent(container);
    m_advancedContentsView = makeAdvancedPreferences();
    m_advancedContentsView->setParent(container);
    m_generalContentsView->hide();
    m_advancedContentsView->hide();

    m_tabs = {{m_generalButton, m_generalLabel, m_generalContentsView},
              {m_advancedButton, m_advancedLabel, m_advancedContentsView}};
    for (const Tab& tab : std::as_const(m_tabs)) {
        ZVButton* button = tab.button;
        connect(button, &QAbstractButton::clicked, this, [this, button] { onTabButtonClicked(button); });
    }

    // The window's close command hides it, so it keeps its tab and contents.
    auto* hide = new QShortcut(QKeySequence::Close, window);
    connect(hide, &QShortcut::activated, this, &PrefWindowController::performCloseTabAction);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    connect(escape, &QShortcut::activated, this, &PrefWindowController::performCloseTabAction);

    // This needs the table filled and the container made: with an empty table no page would be
    // shown.
    switchToTabButton(m_generalButton);
    VQNotificationCenter::addObserver(this, &PrefWindowController::onThemeChanged,
                                      QString::fromLatin1(Global_ThemeDidChange), nullptr);
    // Sized after the first page has joined the layout, so the hint counts it. The width is at
    // least 520: a hint of 430 by 300 gives 520 by 300, while 610 by 300 stays as it is.
    window->resize(window->sizeHint().expandedTo(QSize(520, 0)));
}

void PrefWindowController::onTabButtonClicked(ZVButton* button)
{
    switchToTabButton(button);
}

// Safe to repeat for the tab already selected, which is how a theme change recolours the window
// without changing the page.
void PrefWindowController::switchToTabButton(ZVButton* button)
{
    const ZVTheme* theme = ZVThemeProvider::current();
    if (m_window) {
        QPalette palette = m_window->palette();
        palette.setColor(QPalette::Window, theme->contentViewBackgroundColor());
        palette.setColor(QPalette::WindowText, theme->labelColor());
        m_window->setPalette(palette);
    }
    m_selectedTabButton = button;
    for (const Tab& tab : std::as_const(m_tabs)) {
        if (!tab.button || !tab.label || !tab.view)
            continue;
        if (tab.button == button) {
            // Set outright, not left to the click: a checkable button flips each time, so clicking
            // the selected tab again would otherwise leave it unchecked.
            tab.button->setChecked(true);
            setTextColor(tab.label, theme->secondaryLabelColor());
            if (tab.view->parentWidget() != m_tabContentsContainer)
                tab.view->setParent(m_tabContentsContainer);
            // On a repeated call the page is already in the layout, and this check keeps it from
            // being added twice.
            if (m_tabContentsContainer->layout()->indexOf(tab.view) < 0)
                m_tabContentsContainer->layout()->addWidget(tab.view);
            tab.view->show();
            // Read-only texts take the theme's colour; edit fields keep their own.
            for (QLabel* text : tab.view->findChildren<QLabel*>())
                setTextColor(text, theme->secondaryLabelColor());
        } else {
            tab.button->setChecked(false);
            setTextColor(tab.label, theme->tertiaryLabelColor());
            // Taking the page out of the layout neither deletes it nor changes its parent, so its
            // controls keep their state until it is shown again.
            m_tabContentsContainer->layout()->removeWidget(tab.view);
            tab.view->hide();
        }
        tab.button->update();
    }
}

void PrefWindowController::onThemeChanged(const Notification&)
{
    if (m_selectedTabButton)
        switchToTabButton(m_selectedTabButton);
}

void PrefWindowController::showWindow()
{
    // Builds the window if there is none yet. Raising and activating matter when it is already
    // visible behind others, where show alone changes nothing.
    QWidget* shown = window();
    shown->show();
    shown->raise();
    shown->activateWindow();
}

void PrefWindowController::performCloseTabAction()
{
    // Tests the member and does not call window(), so closing never builds a window just to hide
    // it.
    if (m_window)
        m_window->hide();
}

void PrefWindowController::close()
{
    performCloseTabAction();
}
