#pragma once

#include "controls/ZVButton.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

struct Notification;

// The preferences window: two tabs, General and Advanced, each a themed tab button with a label
// under it and a page of controls bound to the settings (PreferenceControls). One per run
// (`shared`); the window is made on first use and kept, hidden rather than closed, so it comes
// back on the tab last chosen. It follows theme switches.
class PrefWindowController : public QObject {
    Q_OBJECT
public:
    static PrefWindowController& shared();
    // Tests make their own.
    explicit PrefWindowController(QObject* parent = nullptr);
    ~PrefWindowController() override;

    QString windowNibName() const { return QStringLiteral("PrefWindow"); }
    // The window, made (with its controls reading the settings) on first use.
    QWidget* window();

    void showWindow();
    void show() { showWindow(); }
    // Hides the window; it keeps its state for the next showing.
    void performCloseTabAction();
    void close();

    // Action of both tab buttons.
    void onTabButtonClicked(ZVButton* button);

    ZVButton* generalButton() const { return m_generalButton; }
    ZVButton* advancedButton() const { return m_advancedButton; }
    QLabel* generalLabel() const { return m_generalLabel; }
    QLabel* advancedLabel() const { return m_advancedLabel; }
    QWidget* generalContentsView() const { return m_generalContentsView; }
    QWidget* advancedContentsView() const { return m_advancedContentsView; }
    QWidget* tabContentsContainer() const { return m_tabContentsContainer; }
    ZVButton* selectedTabButton() const { return m_selectedTabButton; }

private:
    struct Tab {
        QPointer<ZVButton> button;
        QPointer<QLabel> label;
        QPointer<QWidget> view;
    };

    void windowDidLoad();
    void switchToTabButton(ZVButton* button);
    void onThemeChanged(const Notification& notification);

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_tabContentsContainer;
    QPointer<ZVButton> m_selectedTabButton;
    QPointer<ZVButton> m_generalButton;
    QPointer<QLabel> m_generalLabel;
    QPointer<QWidget> m_generalContentsView;
    QPointer<ZVButton> m_advancedButton;
    QPointer<QLabel> m_advancedLabel;
    QPointer<QWidget> m_advancedContentsView;
    QList<Tab> m_tabs;
};

// The pages of the preferences window, their controls bound to the settings.
QWidget* makeGeneralPreferences();
QWidget* makeAdvancedPreferences();
