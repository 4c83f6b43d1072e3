#include "shell/AboutWindowController.h"

#include "shell/ZVBuildInfo.h"
#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

AboutWindowController::AboutWindowController(QObject* parent)
    : QObject(parent)
{
}

AboutWindowController::~AboutWindowController()
{
    delete m_window;
}

QString AboutWindowController::versionLine(const QString& shortVersion, const QString& build)
{
    return QStringLiteral("Version: ") + shortVersion + QStringLiteral("A (") + build + QStringLiteral(")");
}

void AboutWindowController::setAppName(const QString& name)
{
    m_appName = name;
    if (m_nameLabel)
        m_nameLabel->setText(name);
}

void AboutWindowController::setVersion(const QString& version)
{
    m_version = version;
    if (m_versionLabel)
        m_versionLabel->setText(version);
}

void AboutWindowController::loadWindow()
{
    if (m_window)
        return;
    auto* window = new QWidget(nullptr, Qt::Dialog | Qt::WindowCloseButtonHint);
    window->setObjectName(windowNibName());
    window->setWindowTitle(tr("About Zelvado"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(40, 30, 40, 30);
    column->setSpacing(10);

    auto* icon = new QLabel(window);
    icon->setAlignment(Qt::AlignCenter);
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull())
        icon->setPixmap(appIcon.pixmap(96, 96));
    icon->setAccessibleName(tr("Zelvado icon"));
    column->addWidget(icon);

    m_nameLabel = new QLabel(window);
    m_nameLabel->setObjectName(QStringLiteral("appName"));
    QFont nameFont = m_nameLabel->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.6);
    nameFont.setBold(true);
    m_nameLabel->setFont(nameFont);
    m_nameLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(m_nameLabel);

    m_versionLabel = new QLabel(window);
    m_versionLabel->setObjectName(QStringLiteral("version"));
    m_versionLabel->setAlignment(Qt::AlignCenter);
    m_versionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_versionLabel);
    window->setFixedSize(window->sizeHint().expandedTo(QSize(320, 0)));
    // A window with nothing to answer closes with Escape, as a dialog does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    connect(escape, &QShortcut::activated, window, &QWidget::close);
    m_window = window;
}

void AboutWindowController::show()
{
    loadWindow();
    setAppName(QStringLiteral("Zelvado"));
    setVersion(versionLine(QString::fromLatin1(ZVShortVersionString), QString::fromLatin1(ZVBuildVersionString)));

    const ZVTheme* theme = ZVThemeProvider::current();
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, theme->contentViewBackgroundColor());
    palette.setColor(QPalette::WindowText, theme->labelColor());
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);

    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void AboutWindowController::close()
{
    if (m_window)
        m_window->close();
}
