#include "document/ZVDocumentReader.h"

#include "document/ZVDocument.h"

#include "foundation/MainQueue.h"
#include "foundation/WorkerPool.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

std::atomic<int> runningReads{0};

// On the main thread: the answer goes to whoever waits, unless it was taken already; one that
// nobody waits for yet is kept for whoever takes the reader, and one nobody wants any more is
// dropped here, on the thread its document was moved to.
void handOver(const std::shared_ptr<ZVDocumentReader::State>& state)
{
    if (!state->unwanted && !state->done)
        return;
    std::shared_ptr<ZVDocument> document;
    PDFError error;
    {
        std::lock_guard lock(state->answerMutex);
        if (!state->answered || state->answerTaken)
            return;
        state->answerTaken = true;
        document = std::exchange(state->document, nullptr);
        error = state->error;
    }
    if (state->unwanted)
        return;
    // Copied first: `done` may drop the reader, and with it what it holds.
    const ZVDocumentReader::Done done = state->done;
    done(std::move(document), error);
}

} // namespace

ZVDocumentReader::ZVDocumentReader(const QUrl& url, Done done)
    : ZVDocumentReader(url)
{
    m_state->done = std::move(done);
}

ZVDocumentReader::ZVDocumentReader(const QUrl& url)
    : m_url(url)
    , m_state(std::make_shared<State>())
{
    ++runningReads;
    // Two at a time: files dropped or handed over together are read side by side, and more
    // would only share the same disk.
    WorkerPool::named(QStringLiteral("ZV.DocumentReader"), 2)->start([url, state = m_state] {
        WorkerPool::runAsBatchWork();
        auto document = std::make_shared<ZVDocument>();
        const bool read = document->readFile(url, state->stopReading);
        // The first pages a view lays out (and a screenful more) are parsed here rather than in
        // the step that shows the document.
        constexpr int kPagesShownFirst = 32;
        if (read)
            document->parseFirstPages(kPagesShownFirst);
        state->read = true;
        const PDFError error = read ? PDFError() : document->error();
        // A document nobody waits for any more goes here, off the main thread, where it was made.
        if (!read || state->unwanted)
            document.reset();
        else
            document->moveToThread(QCoreApplication::instance()->thread());
        {
            std::lock_guard lock(state->answerMutex);
            state->answered = true;
            state->document = std::move(document);
            state->error = error;
        }
        state->answeredChanged.notify_all();
        --runningReads;
        // Whoever waits says it no longer does on the main thread, before it goes: asked there,
        // the state says for sure whether the answer still has someone to go to.
        MainQueue::async([state] { handOver(state); });
    });
}

ZVDocumentReader::~ZVDocumentReader()
{
    m_state->unwanted = true;
    m_state->done = nullptr;
    // A document already read keeps reading its objects from the file for as long as it lives.
    if (!m_state->read)
        m_state->stopReading->store(true);
    // A document read and never handed over goes here, on the main thread it was moved to.
    std::shared_ptr<ZVDocument> unwanted;
    std::lock_guard lock(m_state->answerMutex);
    unwanted = std::exchange(m_state->document, nullptr);
}

void ZVDocumentReader::whenRead(Done done)
{
    m_state->done = std::move(done);
    std::lock_guard lock(m_state->answerMutex);
    // An answer left before anybody waited is handed over as a new one would be.
    if (m_state->answered && !m_state->answerTaken)
        MainQueue::async([state = m_state] { handOver(state); });
}

std::shared_ptr<ZVDocument> ZVDocumentReader::takeDocument()
{
    return takeDocument(std::chrono::milliseconds(0));
}

std::shared_ptr<ZVDocument> ZVDocumentReader::takeDocument(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_state->answerMutex);
    if (wait.count() > 0)
        m_state->answeredChanged.wait_for(lock, wait, [this] { return m_state->answered; });
    if (!m_state->answered || m_state->answerTaken || !m_state->document)
        return nullptr;
    m_state->answerTaken = true;
    return std::exchange(m_state->document, nullptr);
}

int ZVDocumentReader::running()
{
    return runningReads.load();
}
