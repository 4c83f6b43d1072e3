/*
 * Gives the document tests counted fake pages, a scratch folder deleted along with its owning
 * pointer, and a polling wait.
 */
#include "DocumentTestSupport.h"

#include "TestSupport.h"

#include "document/ZVDocumentNotifications.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace documenttest {

std::shared_ptr<PDFPage> FakeView::makePage()
{
    ++pagesMade;
    return std::make_shared<TestPage>();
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
    // The condition is tested before the deadline, so it runs once even with a timeout of 0, and
    // success during the last wait still counts.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Processes events while waiting; a plain sleep would hold back queued signals the
        // condition may depend on.
        QTest::qWait(5);
    }
    return true;
}

} // namespace documenttest
