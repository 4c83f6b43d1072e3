#include "document/ZVDocumentReader.h"

#include "document/ZVDocument.h"

#include "foundation/MainQueue.h"
#include "foundation/WorkerPool.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

std::atomic<int> runningReads{0};

} // namespace

ZVDocumentReader::ZVDocumentReader(const QUrl& url, Done done)
    : m_url(url)
    , m_state(std::make_shared<State>())
{
    ++runningReads;
    // Two at a time: files dropped or handed over together are read side by side, and more
    // would only share the same disk.
    WorkerPool::named(QStringLiteral("ZV.DocumentReader"), 2)->start([url, state = m_state, done = std::move(done)] {
        WorkerPool::runAsBatchWork();
        auto document = std::make_shared<ZVDocument>();
        const bool read = document->readFile(url, state->stopReading);
        // The first pages a view lays out (and a screenful more) are parsed here rather than in
        // the step that shows the document.
        constexpr int kPagesShownFirst = 32;
        if (read)
            document->parseFirstPages(kPagesShownFirst);
        state->read = true;
        const QString error = read ? QString() : document->lastError();
        // A document nobody waits for any more goes here, off the main thread, where it was made.
        if (!read || state->unwanted)
            document.reset();
        else
            document->moveToThread(QCoreApplication::instance()->thread());
        --runningReads;
        // Whoever waits says it no longer does on the main thread, before it goes: asked there,
        // the state says for sure whether `done` still has someone to answer.
        MainQueue::async([document = std::move(document), error, state, done]() mutable {
            if (!state->unwanted)
                done(std::move(document), error);
        });
    });
}

ZVDocumentReader::~ZVDocumentReader()
{
    m_state->unwanted = true;
    // A document already read keeps reading its objects from the file for as long as it lives.
    if (!m_state->read)
        m_state->stopReading->store(true);
}

int ZVDocumentReader::running()
{
    return runningReads.load();
}
