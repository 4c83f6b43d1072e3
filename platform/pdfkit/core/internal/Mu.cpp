#include "pdfkit/core/internal/Mu.h"
#include "foundation/MainQueue.h"
#include "pdfkit/core/internal/KnownGeometries.h"
#include "pdfkit/core/internal/MuAllocator.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/ReferenceCeiling.h"

#include <QLoggingCategory>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

Q_LOGGING_CATEGORY(lcMuPDF, "zelvado.mupdf")

namespace zvmu {

namespace {

thread_local int forMainThread = 0;

} // namespace

DocMutex::ForMainThread::ForMainThread()
{
    ++forMainThread;
}

DocMutex::ForMainThread::~ForMainThread()
{
    --forMainThread;
}

void DocMutex::lock()
{
    if (m_mutex.try_lock())
        return;
    if (!MainQueue::isMainThread() && forMainThread == 0) {
        m_mutex.lock();
        return;
    }
    m_mainThreadWaiting.fetch_add(1);
    if (m_yielding.load())
        m_cookie.abort = 1;
    m_mutex.lock();
    m_mainThreadWaiting.fetch_sub(1);
}

fz_cookie* DocMutex::beginYieldingWork()
{
    m_cookie = fz_cookie{};
    m_yielding.store(true);
    // The main thread may have started waiting just before.
    if (m_mainThreadWaiting.load() > 0)
        m_cookie.abort = 1;
    return &m_cookie;
}

bool DocMutex::endYieldingWork()
{
    m_yielding.store(false);
    return m_cookie.abort != 0;
}

namespace {

// MuPDF takes these around every reference count change and store lookup: held for a few
// instructions, taken millions of times a second by each thread drawing. A sleeping mutex made two
// threads drawing slower than one (each hand-over a futex call); these spin briefly first and
// yield the CPU only when the holder does not let go at once.
inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

class SpinLock {
public:
    void lock()
    {
        for (int spins = 0; m_held.exchange(true, std::memory_order_acquire); ++spins) {
            while (m_held.load(std::memory_order_relaxed)) {
                if (++spins < 64)
                    cpuRelax();
                else
                    std::this_thread::yield();
            }
        }
    }
    void unlock() { m_held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_held{false};
};

SpinLock g_locks[FZ_LOCK_MAX];

void lockFn(void*, int lock)
{
    g_locks[lock].lock();
}
void unlockFn(void*, int lock)
{
    g_locks[lock].unlock();
}

// Damaged files can make MuPDF print thousands of lines per page. Let through a burst, then
// one line per window saying how many were dropped.
struct RateLimiter {
    std::mutex mutex;
    std::chrono::steady_clock::time_point windowStart{};
    int inWindow = 0;
    long dropped = 0;
};
RateLimiter g_limiter;
constexpr int kMessagesPerWindow = 20;
constexpr auto kWindow = std::chrono::seconds(5);

void report(const char* kind, const char* message)
{
    long droppedBefore = 0;
    {
        std::lock_guard lock(g_limiter.mutex);
        auto now = std::chrono::steady_clock::now();
        if (now - g_limiter.windowStart > kWindow) {
            g_limiter.windowStart = now;
            g_limiter.inWindow = 0;
            droppedBefore = g_limiter.dropped;
            g_limiter.dropped = 0;
        }
        if (++g_limiter.inWindow > kMessagesPerWindow) {
            ++g_limiter.dropped;
            return;
        }
    }
    if (droppedBefore > 0)
        qCWarning(lcMuPDF, "(%ld MuPDF messages not shown)", droppedBefore);
    qCWarning(lcMuPDF, "%s: %s", kind, message);
}

void errorCallback(void*, const char* message)
{
    report("error", message);
}
void warningCallback(void*, const char* message)
{
    report("warning", message);
}

void installCallbacks(fz_context* c)
{
    fz_set_error_callback(c, errorCallback, nullptr);
    fz_set_warning_callback(c, warningCallback, nullptr);
}

fz_context* makeBase()
{
    static fz_locks_context locks{nullptr, lockFn, unlockFn};
    fz_context* base = fz_new_context(allocator(), &locks, FZ_STORE_DEFAULT);
    if (!base)
        qFatal("MuPDF: cannot create a context");
    installCallbacks(base);
    fz_try(base) fz_register_document_handlers(base);
    fz_catch(base) report("error", fz_caught_message(base));
    return base;
}

// Never dropped: thread contexts cloned from it may outlive any static destructor order.
fz_context* base()
{
    static fz_context* b = makeBase();
    return b;
}

struct ThreadContext {
    fz_context* ctx = nullptr;
    ~ThreadContext()
    {
        if (ctx)
            fz_drop_context(ctx);
    }
};

} // namespace

fz_context* ctx()
{
    thread_local ThreadContext tc;
    if (!tc.ctx) {
        tc.ctx = fz_clone_context(base());
        if (!tc.ctx)
            qFatal("MuPDF: cannot clone the context");
        installCallbacks(tc.ctx);
    }
    return tc.ctx;
}

DocCore::DocCore(pdf_document* document)
    : doc(document)
{
}

DocCore::~DocCore()
{
    std::lock_guard lock(mutex);
    // A long document's objects, parsed on the workers that read it, lie in those threads' heaps,
    // which the C library keeps whole for later use: what this one leaves free there goes back to
    // the system a moment later, once what its document held besides (its pages, their images)
    // has gone too, and off the thread that closes it (giving back holds the heaps for a while).
    constexpr int kObjectsWorthGivingBack = 8192;
    const bool large = doc && pdf_xref_len(ctx(), doc) >= kObjectsWorthGivingBack;
    // The maps ensurePageMaps built are MuPDF's to free only when their load is matched.
    dropPageMaps(ctx(), doc);
    pdf_drop_document(ctx(), doc);
    if (large)
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            returnFreedMemory();
        }).detach();
}

ObjHandle::ObjHandle(DocCorePtr c, pdf_obj* o)
    : core(std::move(c))
    , obj(pdf_keep_obj(ctx(), o))
{
}

ObjHandle::~ObjHandle()
{
    std::lock_guard lock(core->mutex);
    pdf_drop_obj(ctx(), obj);
}

DocCorePtr createEmptyDocument(MuError* error)
{
    fz_context* c = ctx();
    pdf_document* doc = nullptr;
    fz_var(doc);
    fz_try(c) doc = pdf_create_document(c);
    fz_catch(c)
    {
        error->set(c);
        return nullptr;
    }
    return std::make_shared<DocCore>(doc);
}

} // namespace zvmu
