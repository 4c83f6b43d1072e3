// A page's text: its characters and lines, the selections made on them, and the search text its
// document keeps.
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFPageTextReading.h"
#include "pdfkit/core/PDFSelection.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/PageParts.h"
#include "pdfkit/core/internal/Private.h"
#include "pdfkit/core/internal/RecentPageParts.h"

#include "foundation/MainQueue.h"
#include "foundation/WorkerPool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

using namespace zvmu;
using zvpage::mutableSelf;

namespace zvpage {

namespace {

// The text geometry of the most recently used pages, with the document core each came from, so
// a document that closes takes its pages' text with it. Searching a long document touches every
// page; keeping all their geometry would cost hundreds of megabytes.
constexpr size_t kTextPagesKept = 64;

RecentPageParts<TextPage>& remembered()
{
    static RecentPageParts<TextPage> kept(kTextPagesKept);
    return kept;
}

// The page's text geometry where its document read it lately (a search leaves there the pages it
// found matches on), looked up without the document's lock.
std::shared_ptr<const TextPage> knownText(const PDFPage* page, DocCorePtr* coreOut)
{
    PDFPagePrivate* d = page->privateData();
    DocCorePtr core;
    int num = 0;
    {
        std::lock_guard lock(d->mutex);
        if (!d->core || !d->obj)
            return nullptr;
        core = d->core;
        num = pdf_to_num(ctx(), d->obj);
    }
    auto found = core->texts.find(num);
    *coreOut = std::move(core);
    return found;
}

std::atomic<quint64> mainThreadReads{0};

// The page's text where it was read already; kept among the pages read last, so what is done
// with it next on the main thread (a selection made and drawn) finds it still there.
std::shared_ptr<const TextPage> textAtHand(const PDFPage* page)
{
    PDFPagePrivate* d = page->privateData();
    {
        std::lock_guard lock(d->mutex);
        if (d->caches)
            if (auto cached = d->caches->text.lock())
                return cached;
    }
    const quint64 generation = d->generation;
    DocCorePtr core;
    auto known = knownText(page, &core);
    if (!known)
        return nullptr;
    remembered().keep(core.get(), known);
    std::lock_guard lock(d->mutex);
    if (generation == d->generation)
        d->cachesMade().text = known;
    return known;
}

} // namespace

std::shared_ptr<const SearchText> searchText(const PDFPage* page)
{
    PageSnapshot s;
    if (!snapshot(page, &s))
        return std::make_shared<const SearchText>();
    if (auto kept = s.core->searchTexts.find(pdf_to_num(ctx(), s.obj)))
        return kept;
    return text(page)->searchText();
}

std::shared_ptr<const SearchText> searchTextAt(DocCore* core, int index, int* objectNumber, pdf_obj** pageObj,
                                               PageTextRead* read)
{
    fz_context* c = ctx();
    MuError e;
    std::lock_guard lock(core->mutex);
    pdf_obj* obj = pageObject(c, core, index, &e);
    if (!obj)
        return nullptr;
    const int num = pdf_to_num(c, obj);
    *objectNumber = num;
    // The caller takes over the reference, or it is dropped here.
    auto release = [&] {
        if (pageObj)
            *pageObj = obj;
        else
            pdf_drop_obj(c, obj);
    };
    if (auto kept = core->searchTexts.find(num)) {
        release();
        return kept;
    }
    const PageGeometry g = readPageGeometry(c, obj);
    fz_cookie* cookie = read && read->yielding ? core->mutex.beginYieldingWork() : nullptr;
    fz_stext_page* stext = extractPageText(c, core->doc, index, &e, cookie);
    if (cookie && core->mutex.endYieldingWork()) {
        fz_drop_stext_page(c, stext);
        pdf_drop_obj(c, obj);
        read->calledOff = true;
        return nullptr;
    }
    release();
    if (read) {
        // Turned into text outside the lock (completeSearchText).
        read->readNow = true;
        read->stext = stext;
        read->muToPage = g.muToPage;
        return nullptr;
    }
    const TextPage page = TextPage::fromStext(stext, g.muToPage);
    fz_drop_stext_page(c, stext);
    auto search = page.searchText();
    core->searchTexts.insert(num, *search);
    if (!core->textsFirstRead.contains(num))
        core->textsFirstRead.insert(num, TextDigest::of(page.text()));
    return search;
}

std::shared_ptr<const SearchText> completeSearchText(DocCore* core, int objectNumber, PageTextRead* read)
{
    if (!read->readNow)
        return nullptr;
    read->readNow = false;
    auto geometry = std::make_shared<const TextPage>(TextPage::fromStext(read->stext, read->muToPage));
    fz_drop_stext_page(ctx(), read->stext);
    read->stext = nullptr;
    auto search = geometry->searchText();
    const TextDigest digest = TextDigest::of(geometry->text());
    read->geometry = std::move(geometry);
    core->searchTexts.insert(objectNumber, *search);
    std::lock_guard lock(core->mutex);
    if (!core->textsFirstRead.contains(objectNumber))
        core->textsFirstRead.insert(objectNumber, digest);
    return search;
}

std::shared_ptr<const TextPage> text(const PDFPage* page)
{
    if (auto known = textAtHand(page))
        return known;
    PDFPagePrivate* d = page->privateData();
    const quint64 generation = d->generation;
    if (MainQueue::isMainThread())
        ++mainThreadReads;
    // Straight from the contents: recording a display list first would double the work for
    // pages that are searched but never shown.
    fz_stext_page* stext = nullptr;
    PageGeometry g;
    DocCorePtr core;
    int num = 0;
    withLoadedPage(page, [&](int number, const PageSnapshot& s) {
        MuError e;
        g = readPageGeometry(ctx(), s.obj);
        stext = extractPageText(ctx(), s.core->doc, number, &e);
        core = s.core;
        num = pdf_to_num(ctx(), s.obj);
    });
    auto result = std::make_shared<const TextPage>(TextPage::fromStext(stext, g.muToPage));
    fz_drop_stext_page(ctx(), stext);
    remembered().keep(core.get(), result);
    if (core) {
        core->texts.insert(num, result);
        core->searchTexts.insert(num, *result->searchText());
        const TextDigest digest = TextDigest::of(result->text());
        std::lock_guard lock(core->mutex);
        if (!core->textsFirstRead.contains(num))
            core->textsFirstRead.insert(num, digest);
    }
    std::lock_guard lock(d->mutex);
    if (generation == d->generation)
        d->cachesMade().text = result;
    return result;
}

void forgetRecentTextOf(const DocCore* core)
{
    remembered().forget(core);
}

} // namespace zvpage

bool PDFPageTextReading::isAtHand(const PDFPage& page)
{
    return zvpage::textAtHand(&page) != nullptr;
}

void PDFPageTextReading::readInBackground(const PDFPage& page, QObject* receiver, std::function<void()> done)
{
    const QPointer<QObject> target(receiver);
    // Answered on the main thread, where the receiver is checked. The text read is held until
    // then, so the answer finds it.
    auto answer = [target, done = std::move(done)](std::shared_ptr<const TextPage> text) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, done, text = std::move(text)] {
                if (target && done)
                    done();
            },
            Qt::QueuedConnection);
    };
    const auto self = zvpage::mutableSelf(&page);
    if (!self) {
        answer(nullptr);
        return;
    }
    WorkerPool::named(QStringLiteral("PDFPageTextReaders"), 1)->start([self, answer = std::move(answer)] {
        WorkerPool::runAsBatchWork();
        const DocMutex::ForMainThread urgent;
        answer(zvpage::text(self.get()));
    });
}

quint64 PDFPageTextReading::readsOnMainThread()
{
    return zvpage::mainThreadReads.load();
}

QString PDFPage::string() const
{
    auto t = zvpage::text(this);
    if (!t->isValid())
        return QString();
    return t->count() ? t->text() : QStringLiteral("");
}

int PDFPage::numberOfCharacters() const
{
    return zvpage::text(this)->count();
}

QRectF PDFPage::characterBoundsAtIndex(int index) const
{
    auto t = zvpage::text(this);
    if (index < 0 || index >= t->count() || t->at(index).synthetic)
        return QRectF();
    return t->at(index).bounds();
}

int PDFPage::characterIndexAtPoint(QPointF point) const
{
    return zvpage::text(this)->indexAt(point);
}

PDFSelection PDFPage::selectionForRange(int location, int length) const
{
    const int count = numberOfCharacters();
    const int first = std::clamp(location, 0, count);
    const int end = std::clamp(location + std::max(length, 0), first, count);
    auto self = mutableSelf(this);
    if (first == end || !self)
        return PDFSelection(document());
    return PDFSelection(self, first, end - first);
}

PDFSelection PDFPage::selectionForRect(const QRectF& rect) const
{
    auto t = zvpage::text(this);
    PDFSelection selection(document());
    const QRectF r = rect.normalized();
    int runStart = -1;
    for (int i = 0; i <= t->count(); ++i) {
        const bool inside = i < t->count() && !t->at(i).synthetic && r.contains(t->at(i).bounds().center());
        // A line break between two selected lines stays part of the run.
        const bool bridge = i < t->count() && t->at(i).synthetic && runStart >= 0 && i + 1 < t->count()
                            && r.contains(t->at(i + 1).bounds().center());
        if ((inside || bridge) && runStart < 0)
            runStart = i;
        if (!(inside || bridge) && runStart >= 0) {
            selection.addSelection(PDFSelection(mutableSelf(this), runStart, i - runStart));
            runStart = -1;
        }
    }
    return selection;
}

PDFSelection PDFPage::selectionFromPointToPoint(QPointF start, QPointF end) const
{
    auto t = zvpage::text(this);
    if (!t->count())
        return PDFSelection(document());
    int a = t->caretAt(start);
    int b = t->caretAt(end);
    if (a > b)
        std::swap(a, b);
    return selectionForRange(a, b - a);
}

PDFSelection PDFPage::selectionForWordAtPoint(QPointF point) const
{
    auto t = zvpage::text(this);
    const int i = t->indexAt(point);
    if (i < 0)
        return PDFSelection(document());
    auto [first, end] = t->wordAt(i);
    return selectionForRange(first, end - first);
}

PDFSelection PDFPage::selectionForLineAtPoint(QPointF point) const
{
    auto t = zvpage::text(this);
    int i = t->indexAt(point);
    if (i < 0) {
        // A point beside a line (in its margin) still picks that line.
        for (const TextLine& line : t->lines()) {
            const QRectF b = line.bounds;
            if (point.y() >= b.y() && point.y() <= b.y() + b.height()) {
                i = line.first;
                break;
            }
        }
    }
    const int line = t->lineOf(i);
    if (line < 0)
        return PDFSelection(document());
    const TextLine& l = t->lines()[size_t(line)];
    return selectionForRange(l.first, l.end - l.first);
}
