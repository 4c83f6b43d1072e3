// The pages of a document as the bytes it reads hold them, for the check of a written file.
#include "pdfkit/core/internal/OpenedPages.h"

#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"
#include "pdfkit/core/internal/XrefSections.h"

#include <algorithm>
#include <unordered_set>

namespace zvmu {

bool isChangedSinceRead(pdf_document* doc, int num)
{
    if (doc->num_incremental_sections <= 0 || doc->xref_base != 0)
        return false;
    const pdf_xref_entry* entry = sectionEntry(doc, 0, num);
    return entry && entry->type != 0;
}

bool DocumentNow::isChanged(int num) const
{
    return std::binary_search(changed.begin(), changed.end(), num);
}

namespace {

// Page `obj`'s annotations as PageNow holds them for a page changed since the file was read.
std::vector<int> annotationsNow(fz_context* c, pdf_obj* obj, const DocumentNow& now)
{
    std::vector<int> annots;
    pdf_obj* list = pdf_dict_get(c, obj, PDF_NAME(Annots));
    for (int k = 0, n = pdf_array_len(c, list); k < n; ++k) {
        const int num = pdf_to_num(c, pdf_array_get(c, list, k));
        annots.push_back(num > 0 && !now.isChanged(num) ? num : 0);
    }
    return annots;
}

// Under the lock: the nodes and pages of the tree the document changed, as it holds them, and its
// root. Throws: only inside fz_try.
void takeChangedTree(fz_context* c, pdf_document* doc, DocumentNow* now)
{
    now->root = pdf_to_num(c, pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Pages"));
    for (const int num : now->changed) {
        const pdf_xref_entry* entry = sectionEntry(doc, 0, num);
        if (!entry || !isInUse(*entry) || !entry->obj)
            continue;
        ChangedTreeObject object;
        if (isTreeNode(c, entry->obj)) {
            object.kind = ChangedTreeObject::Kind::node;
            TreeNodeFound node = treeNodeFound(c, entry->obj);
            object.count = node.count;
            object.kids = std::move(node.kids);
        } else if (isPageDictionary(c, entry->obj)) {
            object.kind = ChangedTreeObject::Kind::page;
            object.annots = annotationsNow(c, entry->obj, *now);
        } else {
            continue;
        }
        now->changedTree.emplace(num, std::move(object));
    }
}

// The pages of the document found in the bytes it reads, in their order: its tree walked from the
// root it names, each node and page it changed as it holds them, every other object as those
// bytes do (`nodes`, `pages`: what their objects' shares found). Each node must count the pages it
// holds (the document's lookup by index follows the counts), hold no node reached before, and
// each kid be a page or a node.
class PagesApart {
public:
    PagesApart(const DocumentNow& now, const std::unordered_map<int, TreeNodeFound>& nodes,
               const std::unordered_map<int, OpenedTreeFound::Page>& pages)
        : m_now(now)
        , m_nodes(nodes)
        , m_pages(pages)
    {
        enterNode(now.root);
    }

    // The next page, or false at the end or where the tree is not surely the document's.
    bool next(PageNow* page)
    {
        while (!m_failed && !m_path.empty()) {
            Node& node = m_path.back();
            if (node.next == node.kids->size()) {
                m_failed = m_found - node.foundBefore != node.count;
                m_path.pop_back();
                continue;
            }
            const int num = (*node.kids)[node.next++];
            if (num <= 0)
                return fail();
            if (m_now.isChanged(num)) {
                const auto changed = m_now.changedTree.find(num);
                if (changed == m_now.changedTree.end())
                    return fail();
                if (changed->second.kind == ChangedTreeObject::Kind::node) {
                    enterNode(num);
                    continue;
                }
                *page = {num, true, changed->second.annots};
                return found();
            }
            if (m_nodes.count(num)) {
                enterNode(num);
                continue;
            }
            if (!m_pages.count(num))
                return fail();
            *page = {num, false, {}};
            return found();
        }
        return false;
    }

    bool failed() const { return m_failed; }

private:
    struct Node {
        const std::vector<int>* kids = nullptr;
        size_t next = 0;
        int count = 0;
        int foundBefore = 0;
    };

    bool fail()
    {
        m_failed = true;
        return false;
    }

    bool found()
    {
        if (++m_found > m_now.pageCount)
            return fail();
        return true;
    }

    void enterNode(int num)
    {
        constexpr size_t kDeepest = 64;
        if (num <= 0 || m_path.size() >= kDeepest || !m_nodesReached.insert(num).second) {
            fail();
            return;
        }
        Node node;
        node.foundBefore = m_found;
        if (m_now.isChanged(num)) {
            const auto changed = m_now.changedTree.find(num);
            if (changed == m_now.changedTree.end() || changed->second.kind != ChangedTreeObject::Kind::node) {
                fail();
                return;
            }
            node.kids = &changed->second.kids;
            node.count = changed->second.count;
        } else {
            const auto found = m_nodes.find(num);
            if (found == m_nodes.end()) {
                fail();
                return;
            }
            node.kids = &found->second.kids;
            node.count = found->second.count;
        }
        m_path.push_back(node);
    }

    const DocumentNow& m_now;
    const std::unordered_map<int, TreeNodeFound>& m_nodes;
    const std::unordered_map<int, OpenedTreeFound::Page>& m_pages;
    std::vector<Node> m_path;
    std::unordered_set<int> m_nodesReached;
    int m_found = 0;
    bool m_failed = false;
};

// What page `page` of the document was in the bytes it reads (`pages`: what their objects'
// shares found of the pages; `annots`: of the annotations those pages list, what each reaches,
// by its object), `opened` answering for an annotation none lists.
OpenedPage openedPage(fz_context* c, pdf_document* opened, GraphDigests* digests, const DocumentNow& now,
                      const PageNow& page, const std::unordered_map<int, OpenedTreeFound::Page>& pages,
                      const std::unordered_map<int, FoldedDigest>& annots)
{
    OpenedPage out;
    const auto found = page.num > 0 ? pages.find(page.num) : pages.end();
    if (found == pages.end())
        return out;
    out.held = true;
    out.num = page.num;
    out.content = found->second.content;
    if (page.changed) {
        for (size_t place = 0; place < page.annots.size(); ++place) {
            const int num = page.annots[place];
            if (num <= 0)
                continue;
            if (const auto known = annots.find(num); known != annots.end() && known->second.value != 0) {
                out.annots.push_back({int(place), -1, num, known->second});
                continue;
            }
            pdf_obj* ref = nullptr;
            fz_var(ref);
            if (num < pdf_xref_len(c, opened) && tryMu(c, [&] { ref = pdf_new_indirect(c, opened, num, 0); }))
                out.annots.push_back({int(place), -1, num, FoldedDigest::of(digests->ofAnnotation(ref))});
            pdf_drop_obj(c, ref);
        }
    } else {
        const auto& listed = found->second.annots;
        out.annots.reserve(listed.size());
        for (size_t place = 0; place < listed.size(); ++place) {
            const int num = listed[place].first;
            if (num <= 0 || !now.isChanged(num))
                out.annots.push_back({int(place), int(place), num, listed[place].second});
        }
    }
    return out;
}

} // namespace

DocumentNow documentNow(DocCore* core, bool pagesApartAllowed)
{
    fz_context* c = ctx();
    pdf_document* doc = core->doc;
    DocumentNow now;
    const bool sectionKept = doc->num_incremental_sections > 0 && doc->xref_base == 0;
    if (sectionKept) {
        for (const pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next)
            for (int k = 0; k < sub->len; ++k)
                if (sub->table[k].type != 0)
                    now.changed.push_back(sub->start + k);
        std::sort(now.changed.begin(), now.changed.end());
    }
    MuError e;
    const int pages = countPages(c, doc, &e);
    if (pagesApartAllowed && sectionKept && !doc->fwd_page_map && pages > 0 && !pdf_was_repaired(c, doc)) {
        now.pageCount = pages;
        now.pagesApart = tryMu(c, [&] { takeChangedTree(c, doc, &now); }) && now.root > 0;
        if (now.pagesApart)
            return now;
        now.changedTree.clear();
    }
    now.pages.resize(size_t(std::max(pages, 0)));
    for (int i = 0; i < pages; ++i) {
        PageNow& page = now.pages[size_t(i)];
        pdf_obj* obj = pageObject(c, core, i, &e);
        page.num = pdf_to_num(c, obj);
        page.changed = page.num <= 0 || now.isChanged(page.num);
        if (page.changed)
            page.annots = annotationsNow(c, obj, now);
        pdf_drop_obj(c, obj);
    }
    return now;
}

TreeNodeFound treeNodeFound(fz_context* c, pdf_obj* node)
{
    TreeNodeFound found;
    found.count = pdf_dict_get_int(c, node, PDF_NAME(Count));
    pdf_obj* kids = pdf_dict_get(c, node, PDF_NAME(Kids));
    for (int i = 0, n = pdf_array_len(c, kids); i < n; ++i) {
        pdf_obj* kid = pdf_array_get(c, kids, i);
        found.kids.push_back(pdf_is_indirect(c, kid) ? pdf_to_num(c, kid) : 0);
    }
    return found;
}

void OpenedTreeFound::note(fz_context* c, int num, pdf_obj* obj)
{
    if (!pdf_is_dict(c, obj))
        return;
    if (isTreeNode(c, obj)) {
        nodes.emplace(num, treeNodeFound(c, obj));
    } else if (isPageDictionary(c, obj)) {
        Page page;
        page.content = digests->ofPageContent(obj);
        pdf_obj* annots = pdf_dict_get(c, obj, PDF_NAME(Annots));
        const int n = pdf_array_len(c, annots);
        page.annots.reserve(size_t(std::max(n, 0)));
        for (int place = 0; place < n; ++place) {
            pdf_obj* annot = pdf_array_get(c, annots, place);
            page.annots.emplace_back(pdf_is_indirect(c, annot) ? pdf_to_num(c, annot) : 0,
                                     FoldedDigest::of(digests->ofAnnotation(annot)));
        }
        pages.emplace(num, std::move(page));
    }
}

void notePagesOf(fz_context* c, pdf_document* opened, const DocumentNow& now, OpenedTreeFound* found)
{
    // Pages read between two lettings go of what was parsed for them: the digests keep what the
    // objects reach, so a shared font is not parsed again.
    constexpr int kForgetEvery = 64;
    int objects = 0;
    if (!tryMu(c, [&] { objects = pdf_xref_len(c, opened); }))
        return;
    int read = 0;
    for (const PageNow& page : now.pages) {
        if (page.num <= 0 || page.num >= objects)
            continue;
        pdf_obj* obj = nullptr;
        fz_var(obj);
        tryMu(c, [&] {
            obj = pdf_load_object(c, opened, page.num);
            if (isPageDictionary(c, obj))
                found->note(c, page.num, obj);
        });
        pdf_drop_obj(c, obj);
        if (++read % kForgetEvery == 0)
            forgetParsed(c, opened, 0, objects);
    }
}

std::vector<OpenedPage> openedPagesOf(fz_context* c, pdf_document* opened, GraphDigests* digests,
                                      std::vector<OpenedTreeFound>* shares, DocumentNow* now)
{
    std::unordered_map<int, TreeNodeFound> nodes;
    std::unordered_map<int, OpenedTreeFound::Page> pages;
    for (OpenedTreeFound& share : *shares) {
        nodes.merge(share.nodes);
        pages.merge(share.pages);
    }
    if (now->pagesApart) {
        now->pages.clear();
        now->pages.reserve(size_t(std::max(now->pageCount, 0)));
        PagesApart walk(*now, nodes, pages);
        for (PageNow page; walk.next(&page);)
            now->pages.push_back(std::move(page));
        if (walk.failed() || int(now->pages.size()) != now->pageCount) {
            now->pages.clear();
            // Kept for the answer asked again once the pages are found in the document.
            for (auto& [num, node] : nodes)
                (*shares)[0].nodes.emplace(num, std::move(node));
            for (auto& [num, page] : pages)
                (*shares)[0].pages.emplace(num, std::move(page));
            return {};
        }
    }
    // The annotations of pages the document changed, looked for by their objects among what the
    // pages list.
    std::unordered_map<int, FoldedDigest> annots;
    for (const PageNow& page : now->pages)
        if (page.changed)
            for (const int num : page.annots)
                if (num > 0)
                    annots.emplace(num, FoldedDigest{});
    if (!annots.empty())
        for (const auto& [num, page] : pages)
            for (const auto& [annot, digest] : page.annots)
                if (const auto wanted = annots.find(annot); annot > 0 && wanted != annots.end())
                    wanted->second = digest;
    // What a page listed was found to reach is let go once its last place in the tree is read,
    // so the pages' digests are held once, not twice.
    std::unordered_map<int, int> placesLeft;
    for (const PageNow& page : now->pages)
        ++placesLeft[page.num];
    std::vector<OpenedPage> out;
    out.reserve(now->pages.size());
    for (const PageNow& page : now->pages) {
        out.push_back(openedPage(c, opened, digests, *now, page, pages, annots));
        if (--placesLeft[page.num] == 0)
            pages.erase(page.num);
    }
    return out;
}

pdf_obj* openedAnnotation(fz_context* c, pdf_document* opened, pdf_obj* page, const OpenedPage::Annotation& annotation)
{
    pdf_obj* annot = nullptr;
    fz_var(annot);
    tryMu(c, [&] {
        annot = annotation.openedPlace >= 0
                    ? pdf_keep_obj(c, pdf_array_get(c, pdf_dict_get(c, page, PDF_NAME(Annots)), annotation.openedPlace))
                    : pdf_new_indirect(c, opened, annotation.num, 0);
    });
    return annot;
}

} // namespace zvmu
