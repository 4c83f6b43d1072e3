// Search. The worker thread reads page text by page index straight from the document core
// (no page objects are made for pages without matches, so starting a search costs nothing on
// the main thread) and keeps each page's search text, so a repeated search skips extraction.
// Results go to the main thread in batches; selections and notifications are made there.
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/Private.h"

#include "foundation/NotificationCenter.h"

#include <QElapsedTimer>
#include <QVariant>

#include <thread>

using namespace zvmu;

struct FindState {
    std::atomic<bool> cancelled{false};
    std::thread worker;
};

namespace {

struct PageHits {
    int objectNumber;
    std::vector<std::pair<int, int>> ranges;
};

void stopWorker(const std::shared_ptr<FindState>& state)
{
    if (!state)
        return;
    state->cancelled = true;
    if (state->worker.joinable())
        state->worker.join();
}

} // namespace

std::vector<PDFSelection> PDFDocument::findString(const QString& string, int options)
{
    Q_UNUSED(options);
    std::vector<PDFSelection> out;
    if (string.isEmpty())
        return out;
    for (int i = 0; i < pageCount(); ++i) {
        auto page = pageAtIndex(i);
        if (!page)
            continue;
        for (auto [first, end] : zvpage::searchText(page.get())->find(string))
            out.emplace_back(page, first, end - first);
    }
    return out;
}

void PDFDocument::beginFindString(const QString& string, int options)
{
    Q_UNUSED(options);
    cancelFindString();
    auto state = std::make_shared<FindState>();
    d->find = state;
    NotificationCenter::defaultCenter().post(PDFDocumentDidBeginFindNotification, this);

    auto deliver = [this, state](std::vector<PageHits> hits, bool last) {
        if (d->find != state || state->cancelled)
            return;
        auto& center = NotificationCenter::defaultCenter();
        for (const auto& h : hits) {
            // Pages may have moved since the worker read them; find each by its object.
            int index;
            {
                std::lock_guard lock(d->core->mutex);
                ensurePageMaps(ctx(), d->core.get());
                index = pageNumberOfObject(ctx(), d->core->doc, h.objectNumber);
            }
            auto page = pageAtIndex(index);
            if (!page)
                continue;
            const QVariantMap pageInfo{{PDFDocumentPageIndexKey, index}};
            center.post(PDFDocumentDidBeginPageFindNotification, this, pageInfo);
            for (auto [first, end] : h.ranges) {
                if (d->find != state || state->cancelled)
                    return; // an observer cancelled the search
                PDFSelection selection(page, first, end - first);
                center.post(PDFDocumentDidFindMatchNotification, this,
                            {{PDFDocumentFoundSelectionKey, QVariant::fromValue(selection)}});
            }
            center.post(PDFDocumentDidEndPageFindNotification, this, pageInfo);
        }
        if (last && d->find == state && !state->cancelled) {
            if (state->worker.joinable())
                state->worker.join();
            d->find.reset();
            center.post(PDFDocumentDidEndFindNotification, this);
        }
    };

    const int pages = pageCount();
    DocCorePtr core = d->core;
    state->worker = std::thread([this, state, deliver, core, pages, needle = string]() {
        std::vector<PageHits> batch;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; core && i < pages && !state->cancelled; ++i) {
            int num = 0;
            auto text = zvpage::searchTextAt(core.get(), i, &num);
            if (!text || needle.isEmpty())
                continue;
            auto ranges = text->find(needle);
            if (!ranges.empty())
                batch.push_back(PageHits{num, std::move(ranges)});
            // Hand over about 30 times a second, so results appear while the search goes on
            // and the main thread never gets one huge batch.
            if (!batch.empty() && clock.elapsed() > 33) {
                QMetaObject::invokeMethod(
                    this, [deliver, b = std::move(batch)]() mutable { deliver(std::move(b), false); },
                    Qt::QueuedConnection);
                batch.clear();
                clock.restart();
            }
        }
        if (!state->cancelled)
            QMetaObject::invokeMethod(
                this, [deliver, b = std::move(batch)]() mutable { deliver(std::move(b), true); }, Qt::QueuedConnection);
    });
}

void PDFDocument::cancelFindString()
{
    auto state = std::move(d->find);
    d->find.reset();
    stopWorker(state);
}

bool PDFDocument::isFinding() const { return d->find != nullptr; }
