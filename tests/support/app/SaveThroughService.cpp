#include "SaveThroughService.h"

#include "TestSupport.h"

#include "document/PDFSavingService.h"

#include <QSemaphore>
#include <QTest>

namespace zvtest {

bool saveThroughService(const std::shared_ptr<ZVDocument>& document, bool workerStartsLate)
{
    PDFSavingService service;
    // A save the service gave up on (a write that failed, a written file the check refused) is
    // no save: a test that took it for one would read the old file as the edit's result.
    bool lastAttemptFailed = false;
    QObject::connect(&service, &PDFSavingService::taskDidFinish, [&](const QUrl&, const ZVSaveFailure& failure) {
        lastAttemptFailed = failure.isFailure();
    });
    QSemaphore arrived, release;
    if (workerStartsLate) {
        service.setWriteHookForTesting([&](const QString&) {
            arrived.release();
            release.acquire();
        });
    }
    if (!service.addTask(document))
        return false;
    if (workerStartsLate) {
        if (!QTest::qWaitFor([&] { return arrived.tryAcquire(); }, 10000)) {
            release.release();
            return false;
        }
        drainEvents();
        release.release();
    }
    return QTest::qWaitFor([&] { return service.numberOfTasks() == 0; }, 30000) && !lastAttemptFailed;
}

} // namespace zvtest
