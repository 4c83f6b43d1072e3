#include "shell/PrefWindowController.h"

#include "VQNotificationCenter.h"
#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QPixmap tabImage(const char* themeName, QStyle::StandardPixmap fallback)
{
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(themeName), QApplication::style()->standardIcon(fallback));
    return icon.pixmap(QSize(32, 32));
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace

PrefWindowController& PrefWindowController::shared()
{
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
    makeTab(tr("General"), tabImage("preferences-system", QStyle::SP_ComputerIcon), &m_generalButton, &m_generalLabel);
    tabRow->addSpacing(24);
    makeTab(tr("Advanced"), tabImage("preferences-other", QStyle::SP_FileDialogDetailedView), &m_advancedButton,
            &m_advancedLabel);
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

    switchToTabButton(m_generalButton);
    VQNotificationCenter::addObserver(this, &PrefWindowController::onThemeChanged,
                                      QString::fromLatin1(Global_ThemeDidChange), nullptr);
    window->resize(window->sizeHint().expandedTo(QSize(520, 0)));
}

void PrefWindowController::onTabButtonClicked(ZVButton* button) { switchToTabButton(button); }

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
            tab.button->setChecked(true);
            setTextColor(tab.label, theme->secondaryLabelColor());
            if (tab.view->parentWidget() != m_tabContentsContainer)
                tab.view->setParent(m_tabContentsContainer);
            if (m_tabContentsContainer->layout()->indexOf(tab.view) < 0)
                m_tabContentsContainer->layout()->addWidget(tab.view);
            tab.view->show();
            // Read-only texts take the theme's colour; edit fields keep their own.
            for (QLabel* text : tab.view->findChildren<QLabel*>())
                setTextColor(text, theme->secondaryLabelColor());
        } else {
            tab.button->setChecked(false);
            setTextColor(tab.label, theme->tertiaryLabelColor());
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
    QWidget* shown = window();
    shown->show();
    shown->raise();
    shown->activateWindow();
}

void PrefWindowController::performCloseTabAction()
{
    if (m_window)
        m_window->hide();
}

void PrefWindowController::close() { performCloseTabAction(); }
