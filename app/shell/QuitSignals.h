#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns the signals by which the system asks a program to end (SIGTERM at log-out or shut-down,
// SIGHUP when its terminal goes, SIGINT from Ctrl+C) into a call on the main thread, so that the
// program can quit the way its Quit command does: windows asked to close, documents still being
// written waited for. One instance at a time; the default handling comes back when it goes.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(std::function<void()> onQuitRequest, QObject* parent = nullptr);
    ~QuitSignals() override;

    bool isInstalled() const { return m_installed; }

private:
    void readSignal();

    std::function<void()> m_onQuitRequest;
    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};
