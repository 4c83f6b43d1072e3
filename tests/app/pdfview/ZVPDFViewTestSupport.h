#pragma once

#include "document/ZVAlertPresenter.h"
#include "engine/YPDFView.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

#include "VQNotificationCenter.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTest>

#include <vector>

namespace zvpdfviewtest {

using zvtest::drainEvents;

// The tab's side of the view: the tool mode, and what the view told it.
class TestDelegate : public QObject, public PDFViewToolModeDelegate {
public:
    PDFToolMode mode = PDFToolModeSelect;
    int becameFirstResponder = 0;
    int escapes = 0;
    PDFToolMode toolMode() const override { return mode; }
    void PDFViewDidBecomeFirstResponder(YPDFView*) override { ++becameFirstResponder; }
    void PDFViewESCKeyDown(YPDFView*) override
    {
        ++escapes;
        mode = PDFToolModeSelect;
    }
};

// Records alerts instead of showing them.
class RecordingPresenter : public ZVAlertPresenter {
public:
    RecordingPresenter() { m_previous = ZVAlertPresenter::setCurrent(this); }
    ~RecordingPresenter() override { ZVAlertPresenter::setCurrent(m_previous); }
    int runModal(const ZVAlert& alert) override
    {
        alerts.push_back(alert);
        return 0;
    }
    std::vector<ZVAlert> alerts;

private:
    ZVAlertPresenter* m_previous = nullptr;
};

// Everything posted through VQNotificationCenter under one name.
class VQRecorder : public QObject {
public:
    explicit VQRecorder(const QString& name)
    {
        VQNotificationCenter::addObserver(
            this, [this](const Notification& n) { posts.push_back(n); }, name, nullptr);
    }
    ~VQRecorder() override { VQNotificationCenter::removeObserver(this, false); }
    std::vector<Notification> posts;
};

// Sets a user default for the life of the object.
class ScopedDefault {
public:
    ScopedDefault(const QString& key, const QVariant& value)
        : m_key(key)
    {
        UserDefaults::standard().setValue(key, value);
    }
    ~ScopedDefault() { UserDefaults::standard().removeValue(m_key); }

private:
    QString m_key;
};

} // namespace zvpdfviewtest
