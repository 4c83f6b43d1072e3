#pragma once

#include "document/ZVAlertPresenter.h"
#include "engine/YPDFView.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

#include "VQNotificationCenter.h"

#include "TestSupport.h"
#include "app/NotificationLog.h"
#include "app/ScriptedAlerts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTest>

#include <vector>

namespace zvpdfviewtest {

using zvtest::drainEvents;
using zvtest::NotificationLog;
using zvtest::ScriptedAlerts;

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
