#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

// The About window: the program's name and its version line. Made on the first About command
// and kept for the run; each later one shows the same window again, with its texts refilled.
class AboutWindowController : public QObject {
    Q_OBJECT
public:
    explicit AboutWindowController(QObject* parent = nullptr);
    ~AboutWindowController() override;

    QString windowNibName() const { return QStringLiteral("AboutWindow"); }
    QString appName() const { return m_appName; }
    void setAppName(const QString& name);
    QString version() const { return m_version; }
    void setVersion(const QString& version);

    // "Version: " + the short version + "A (" + the build + ")", e.g. "Version: 2.1A (210)".
    static QString versionLine(const QString& shortVersion, const QString& build);

    // Fills the texts from this build's version and shows the window in front.
    void show();
    void close();
    // The window, once shown.
    QWidget* window() const { return m_window; }
    // Builds the window, not yet shown, the first time.
    void loadWindow();

private:
    QString m_appName;
    QString m_version;
    QPointer<QWidget> m_window;
    QPointer<QLabel> m_nameLabel;
    QPointer<QLabel> m_versionLabel;
};
