#include "DocumentTestSupport.h"

#include "TestSupport.h"

#include "document/ZVDocumentNotifications.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace doctest {

std::shared_ptr<PDFPage> FakeView::makePage()
{
    ++pagesMade;
    return std::make_shared<TestPage>();
}

NotificationLog::NotificationLog()
{
    for (const QString& name : {PDFView_DocumentAnnDidChange, PDFView_DocumentPageDidChange, PDFView_URLDidChange})
        NotificationCenter::defaultCenter().addObserver(
            this,
            [this](const Notification& n) {
                entries.push_back({n.name, n.object, n.userInfo});
            },
            name, nullptr);
}

NotificationLog::~NotificationLog()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

QStringList NotificationLog::names() const
{
    QStringList result;
    for (const Entry& entry : entries)
        result << entry.name;
    return result;
}

RecordingAlerts::RecordingAlerts()
    : m_previous(ZVAlertPresenter::setCurrent(this))
{
}

RecordingAlerts::~RecordingAlerts()
{
    ZVAlertPresenter::setCurrent(m_previous);
}

int RecordingAlerts::runModal(const ZVAlert& alert)
{
    shown.push_back(alert);
    return 0;
}

std::unique_ptr<QTemporaryDir> makeTempDir()
{
    auto dir = std::make_unique<QTemporaryDir>(zvtest::xattrCapableTempRoot() + "/zvdocument-XXXXXX");
    // Open to everyone, so that checks made as an ordinary user (AsOrdinaryUser) can reach inside.
    QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return dir;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

} // namespace doctest
