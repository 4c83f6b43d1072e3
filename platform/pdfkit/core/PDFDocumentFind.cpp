// Search. The worker thread reads page text (cached per page, so a repeated search skips the
// extraction) and hands results to the main thread in batches; selections and notifications
// are made there.
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"
#include "pdfkit/core/internal/Private.h"

#include "foundation/NotificationCenter.h"

#include <QElapsedTimer>
#include <QVariant>

#include <thread>

struct FindState {
    std::atomic<bool> cancelled{false};
    std::thread worker;
    QString needle;
    std::vector<std::shared_ptr<PDFPage>> pages;
    bool ended = false; // main thread only
};

namespace {

struct PageHits {
    int page; // index into FindState::pages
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
        for (auto [first, end] : zvpage::text(page.get())->find(string))
            out.emplace_back(page, first, end - first);
    }
    return out;
}

void PDFDocument::beginFindString(const QString& string, int options)
{
    Q_UNUSED(options);
    cancelFindString();
    auto state = std::make_shared<FindState>();
    state->needle = string;
    // Page objects are made here, on the main thread, so the delegate chooses their class.
    for (int i = 0; i < pageCount(); ++i)
        if (auto page = pageAtIndex(i))
            state->pages.push_back(page);
    d->find = state;
    NotificationCenter::defaultCenter().post(PDFDocumentDidBeginFindNotification, this);

    auto deliver = [this, state](std::vector<PageHits> hits, bool last) {
        if (d->find != state || state->cancelled)
            return;
        auto& center = NotificationCenter::defaultCenter();
        for (const auto& h : hits) {
            const auto& page = state->pages[size_t(h.page)];
            const QVariantMap pageInfo{{PDFDocumentPageIndexKey, indexForPage(page.get())}};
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
            state->ended = true;
            if (state->worker.joinable())
                state->worker.join();
            d->find.reset();
            center.post(PDFDocumentDidEndFindNotification, this);
        }
    };

    state->worker = std::thread([this, state, deliver]() {
        std::vector<PageHits> batch;
        QElapsedTimer clock;
        clock.start();
        const QString needle = state->needle;
        for (size_t i = 0; i < state->pages.size() && !state->cancelled; ++i) {
            auto text = zvpage::text(state->pages[i].get());
            auto ranges = needle.isEmpty() ? std::vector<std::pair<int, int>>() : text->find(needle);
            if (!ranges.empty())
                batch.push_back(PageHits{int(i), std::move(ranges)});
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
