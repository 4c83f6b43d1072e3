#include "edits/ZVPageEdits.h"

#include "edits/ZVEditCounting.h"
#include "edits/ZVUndoSteps.h"

#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <utility>

namespace ZVPageEdits {

namespace {

using WeakDocument = std::weak_ptr<PDFDocument>;

// Many pages in or out in one go are told as one change of the page list: a view lays the
// document out again from the first page changed on each change it is told, which once a page
// made a paste of thousands of pages cost thousands of layouts.
class HeldPageChanges {
public:
    explicit HeldPageChanges(std::initializer_list<PDFDocument*> documents)
    {
        for (PDFDocument* document : documents)
            if (document && std::find(m_held.begin(), m_held.end(), document) == m_held.end()) {
                document->holdPageChanges();
                m_held.push_back(document);
            }
    }
    ~HeldPageChanges()
    {
        for (PDFDocument* document : m_held)
            document->releasePageChanges();
    }
    HeldPageChanges(const HeldPageChanges&) = delete;
    HeldPageChanges& operator=(const HeldPageChanges&) = delete;

private:
    std::vector<PDFDocument*> m_held;
};

std::vector<int> sortedUnique(std::vector<int> indexes)
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

// Puts the pages back at their indexes (ascending), then registers taking them out again.
void putPages(const std::shared_ptr<PDFDocument>& document, UndoManager* undo, const std::vector<PageAt>& pages,
              const QString& actionName);

// Registers taking the pages at `placed` out again.
void registerTaking(const std::shared_ptr<PDFDocument>& document, UndoManager* undo, const std::vector<int>& placed,
                    const QString& actionName)
{
    if (!undo || placed.empty())
        return;
    undo->registerUndo(document, [weak = WeakDocument(document), undo, placed, actionName] {
        if (const auto document = weak.lock())
            removePages(document, undo, placed, actionName);
    });
    ZVUndoSteps::name(undo, actionName);
}

void putPages(const std::shared_ptr<PDFDocument>& document, UndoManager* undo, const std::vector<PageAt>& pages,
              const QString& actionName)
{
    std::vector<int> placed;
    {
        const HeldPageChanges held{document.get()};
        for (const PageAt& entry : pages)
            if (entry.page && document->insertPage(entry.page, std::clamp(entry.index, 0, document->pageCount())))
                placed.push_back(entry.page->pageIndex());
    }
    registerTaking(document, undo, placed, actionName);
}

// Takes the pages at `from` out of the source and puts them, in ascending order of their old
// indexes, at `to` (ascending, one per page) in the target; registers the way back. Answers the
// indexes the pages got.
std::vector<int> relocate(const std::shared_ptr<PDFDocument>& source, std::vector<int> from,
                          const std::shared_ptr<PDFDocument>& target, std::vector<int> to, UndoManager* undo)
{
    std::vector<int> placed;
    if (!source || !target)
        return placed;
    from = sortedUnique(std::move(from));
    // The pages leave the source by a step of the target's undo.
    if (source != target)
        if (auto* counting = dynamic_cast<ZVEditCounting*>(source.get()))
            counting->noteChangeOutsideUndo();
    const HeldPageChanges held{source.get(), target.get()};
    std::vector<PageAt> moved;
    for (auto it = from.rbegin(); it != from.rend(); ++it) {
        auto page = source->pageAtIndex(*it);
        if (page && source->removePageAtIndex(*it))
            moved.insert(moved.begin(), PageAt{*it, page});
    }
    std::vector<int> origins;
    for (size_t i = 0; i < moved.size(); ++i) {
        // Source and target may be one document, where a drop index can lie past its end once
        // the pages are out: the index is kept inside the document.
        const int wanted = i < to.size() ? to[i] : (placed.empty() ? 0 : placed.back() + 1);
        const int index = std::clamp(wanted, 0, target->pageCount());
        if (target->insertPage(moved[i].page, index)) {
            origins.push_back(moved[i].index);
            placed.push_back(moved[i].page->pageIndex());
        } else {
            // Never lose a page: it goes back where it came from.
            source->insertPage(moved[i].page, std::clamp(moved[i].index, 0, source->pageCount()));
        }
    }
    if (undo && !placed.empty()) {
        undo->registerUndo(
            target, [weakSource = WeakDocument(source), weakTarget = WeakDocument(target), undo, placed, origins] {
                const auto source = weakSource.lock();
                const auto target = weakTarget.lock();
                if (source && target)
                    relocate(target, placed, source, origins, undo);
            });
        ZVUndoSteps::name(undo, QCoreApplication::translate("ZVPageEdits", "Move Pages"));
    }
    return placed;
}

} // namespace

std::vector<int> insertPages(const std::shared_ptr<PDFDocument>& document, UndoManager* undo,
                             const std::vector<std::shared_ptr<PDFPage>>& pages, int index, const QString& actionName)
{
    std::vector<int> placed;
    if (!document || index < 0 || index > document->pageCount())
        return placed;
    std::vector<PageAt> entries;
    for (const auto& page : pages)
        if (page)
            entries.push_back(PageAt{index + int(entries.size()), page});
    putPages(document, undo, entries, actionName);
    for (const PageAt& entry : entries)
        if (entry.page->document() == document)
            placed.push_back(entry.page->pageIndex());
    return placed;
}

PageInsertion::PageInsertion(std::shared_ptr<PDFDocument> document, UndoManager* undo,
                             std::vector<std::shared_ptr<PDFPage>> pages, int index, QString actionName)
    : m_document(std::move(document))
    , m_undo(undo)
    , m_pages(std::move(pages))
    , m_index(index)
    , m_actionName(std::move(actionName))
{
}

PageInsertion::~PageInsertion()
{
    releaseCopies();
}

void PageInsertion::releaseCopies()
{
    if (m_document && std::exchange(m_copiesHeld, false))
        m_document->releasePageCopies();
}

bool PageInsertion::step(int budgetMs)
{
    if (!m_document)
        return false;
    if (!m_copiesHeld && m_next < m_pages.size()) {
        m_document->holdPageCopies();
        m_copiesHeld = true;
    }
    QElapsedTimer clock;
    clock.start();
    // Telling the change (a view lays the document out anew) costs about what it did last
    // time, whatever the pages inserted: the pages get the rest of the budget. Until it has been
    // told once, that cost is not known, and in a long document it can be most of a step: the
    // first step puts in one page and learns it. Timed in nanoseconds: a page takes a tenth of a
    // millisecond or so, and whole milliseconds would let a step run most of one past its budget.
    const qint64 forPagesNs = m_tellingNs < 0 ? 0 : qint64(budgetMs) * 1'000'000 - m_tellingNs;
    {
        const HeldPageChanges held{m_document.get()};
        while (m_next < m_pages.size()) {
            const auto& page = m_pages[m_next++];
            const int at = std::clamp(m_index + int(m_placed.size()), 0, m_document->pageCount());
            if (page && m_document->insertPage(page, at))
                m_placed.push_back(page);
            if (clock.nsecsElapsed() >= forPagesNs)
                break;
        }
        m_tellingNs = clock.nsecsElapsed();
    }
    m_tellingNs = clock.nsecsElapsed() - m_tellingNs;
    return m_next < m_pages.size();
}

std::vector<int> PageInsertion::finish()
{
    releaseCopies();
    std::vector<int> placed;
    for (const auto& page : m_placed)
        if (m_document && page->document() == m_document)
            placed.push_back(page->pageIndex());
    std::sort(placed.begin(), placed.end());
    if (m_document)
        registerTaking(m_document, m_undo, placed, m_actionName);
    return placed;
}

std::vector<PageAt> removePages(const std::shared_ptr<PDFDocument>& document, UndoManager* undo,
                                std::vector<int> indexes, const QString& actionName)
{
    std::vector<PageAt> taken;
    if (!document)
        return taken;
    indexes = sortedUnique(std::move(indexes));
    {
        const HeldPageChanges held{document.get()};
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
            auto page = document->pageAtIndex(*it);
            if (page && document->removePageAtIndex(*it))
                taken.push_back(PageAt{*it, page});
        }
    }
    std::reverse(taken.begin(), taken.end());
    if (undo && !taken.empty()) {
        undo->registerUndo(document, [weak = WeakDocument(document), undo, taken, actionName] {
            if (const auto document = weak.lock())
                putPages(document, undo, taken, actionName);
        });
        ZVUndoSteps::name(undo, actionName);
    }
    return taken;
}

bool rotatePages(const std::shared_ptr<PDFDocument>& document, UndoManager* undo, const std::vector<int>& indexes,
                 int degrees, const QString& actionName)
{
    if (!document || degrees % 90 != 0)
        return false;
    std::vector<int> turned;
    for (int index : sortedUnique(indexes)) {
        const auto page = document->pageAtIndex(index);
        if (!page)
            continue;
        const int rotation = ((page->rotation() + degrees) % 360 + 360) % 360;
        if (rotation == page->rotation())
            continue;
        page->setRotation(rotation);
        turned.push_back(index);
    }
    if (turned.empty())
        return false;
    // A turned page is a change of the document like any other, so it is saved.
    if (auto* counting = dynamic_cast<ZVEditCounting*>(document.get()))
        counting->countEdit(ZVEditKind::pages, undo && undo->isUndoing());
    if (undo) {
        undo->registerUndo(document, [weak = WeakDocument(document), undo, turned, degrees, actionName] {
            if (const auto document = weak.lock())
                rotatePages(document, undo, turned, -degrees, actionName);
        });
        ZVUndoSteps::name(undo, actionName);
    }
    return true;
}

std::vector<int> movePages(const std::shared_ptr<PDFDocument>& source, std::vector<int> indexes,
                           const std::shared_ptr<PDFDocument>& target, int dropIndex, UndoManager* undo)
{
    indexes = sortedUnique(std::move(indexes));
    int insertAt = dropIndex;
    if (source && source == target)
        insertAt -= int(std::count_if(indexes.begin(), indexes.end(), [dropIndex](int i) { return i < dropIndex; }));
    std::vector<int> to;
    for (size_t i = 0; i < indexes.size(); ++i)
        to.push_back(insertAt + int(i));
    return relocate(source, std::move(indexes), target, std::move(to), undo);
}

} // namespace ZVPageEdits
