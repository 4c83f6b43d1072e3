// The file behind a document: whether it changed under the document, and whether a file that was
// just written reads back whole.
#include "pdfkit/core/PDFDocument.h"
#include "foundation/FileNames.h"
#include "foundation/MainQueue.h"
#include "pdfkit/core/PDFFileDigest.h"
#include "pdfkit/core/internal/GraphDigest.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"
#include "pdfkit/core/internal/OpenedPages.h"
#include "pdfkit/core/internal/PageContentUpdate.h"
#include "pdfkit/core/internal/PageGeometry.h"
#include "pdfkit/core/internal/PageLooks.h"
#include "pdfkit/core/internal/PageTreeCount.h"
#include "pdfkit/core/internal/ReferenceCeiling.h"
#include "pdfkit/core/internal/Private.h"
#include "pdfkit/core/internal/TextPage.h"
#include "pdfkit/core/internal/WrittenObjects.h"
#include "pdfkit/core/internal/XrefSections.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

using namespace zvmu;

namespace {

// A page of the document, by its index and its object's number there.
struct PageRef {
    int index = -1;
    int num = 0;
};

// A node of the document's page tree changed since the file was read: what its written object
// must list.
struct ChangedNode {
    int num = 0;
    int count = 0;
    std::vector<int> kids; // object numbers; 0 for a kid that is no reference
};

// The document's page tree as far as an update appended to its file can hold it: the node the
// catalog names, the nodes and pages changed since the file was read. Known only where MuPDF's
// page maps of the document are whole, which it builds only from a tree every page of which is a
// page dictionary, and where the document's changes could be read through: the written file's
// whole tree is checked otherwise.
struct ChangedTree {
    bool known = false;
    int root = 0;
    std::vector<ChangedNode> nodes;
    std::vector<PageRef> pages;
};

struct ReadBack {
    int pages = -1;
    int repaired = 0;
    int notAPage = -1;   // the first page index whose object is no page dictionary
    // In: the places among the pages where the document's damaged tree holds an object of another
    // kind (a font listed among its kids, shown as a blank page), and every kid of its tree that
    // is no node, as the walk of a whole file counts them (-1: the tree is no such tree). Written
    // as they were, they are no fault.
    std::vector<int> otherKindPlaces;
    int treeLeaves = -1;
    // In: the pages that hold annotations in the document's model, in order; a place of another
    // kind among them lost what the user put there.
    std::vector<int> annotatedPages;
    int undecodable = 0; // the first written stream that does not decode
    // In: how many annotations pages whose annotations were read list in the document. Out: the
    // first of those pages whose written object lists another number.
    std::vector<std::pair<PageRef, int>> annotCounts;
    int annotsDiffer = -1;
    // In: the pages whose text was read, and was not empty. Out: the first of them written with
    // no content stream.
    std::vector<PageRef> pagesWithText;
    int contentLost = -1;
    // In: the text of pages as first read. Out: the first of those pages written again (every page
    // of a whole file, those an appended update holds) whose written text reads otherwise.
    std::vector<std::pair<PageRef, TextDigest>> textsToMatch;
    int textDiffers = -1;
    // In: what the pages this save wrote again showed besides their text when their annotations
    // were first read (the appearances of the annotations not changed since, the fonts). Out:
    // the first of those pages whose written object shows otherwise.
    std::vector<std::pair<PageRef, ExpectedLooks>> looksToMatch;
    int looksDiffer = -1;
    // In: the size of the opened file's bytes the serialiser appended an update to (0: it wrote
    // the file whole), and the document's changed page tree. Out: whether the written file is
    // that update appended to those bytes, and whether its page tree is the document's.
    qint64 updateBase = 0;
    ChangedTree changedTree;
    bool appended = false;
    bool treeDiffers = false;
    // In: what each page of the document was in the bytes it reads, opened apart in `opened`
    // (none where they could not be). Out, for a file written whole: the pages whose written
    // content, or an annotation the document did not change, reaches other objects than there,
    // to be read closer (compareOpenedPages).
    pdf_document* opened = nullptr;
    fz_context* openedContext = nullptr; // `opened` is read in this context, not the written file's
    std::vector<OpenedPage> openedPages;
    // Those bytes are read on a thread of their own while the written file is: the written pages'
    // digests are taken where they are read (`digestWritten`), and what needs them, or the texts
    // placed by the pages found there, waits for that thread here. Idempotent; may be empty.
    bool digestWritten = false;
    std::function<void()> awaitOpened;
    // Those bytes needed a repair: the document may have shown pages before its own repair lost
    // what they were drawn with, and its texts as first read are compared as well.
    bool openedRepaired = false;
    std::vector<std::pair<int, int>> contentSuspects;    // page index, written page object
    std::vector<std::pair<int, int>> annotationSuspects; // page index, written page object
};

// What the written file says of a page that reads back otherwise than the document showed it, in
// the order the pages' faults are looked for.
struct PageRefusal {
    int ReadBack::*firstPage;
    PDFErrorKind kind;
    const char* why;
};

constexpr PageRefusal kPageRefusals[] = {
    {&ReadBack::notAPage, PDFErrorKind::WrittenNotAPage, "Page %1 of the written file is no page."},
    {&ReadBack::contentLost, PDFErrorKind::WrittenContentLost,
     "Page %1 of the written file has lost its content: the damaged file no longer holds what was shown of it."},
    {&ReadBack::textDiffers, PDFErrorKind::WrittenTextDiffers,
     "Page %1 of the written file reads as other text than the document showed: the damaged file no longer "
     "holds what its text was drawn with."},
    {&ReadBack::annotsDiffer, PDFErrorKind::WrittenAnnotationsDiffer,
     "Page %1 of the written file does not hold the annotations the document has."},
    {&ReadBack::looksDiffer, PDFErrorKind::WrittenLooksDiffer,
     "Page %1 of the written file shows its annotations or fonts otherwise than the document did: the damaged "
     "file no longer holds what they were drawn with."},
};

int annotCount(fz_context* c, pdf_obj* page)
{
    return pdf_array_len(c, pdf_dict_get(c, page, PDF_NAME(Annots)));
}

// Whether written page `index`, no page dictionary, is the object of another kind the document's
// tree holds there, as it was: it took no annotations.
bool keptOtherKind(fz_context* c, const ReadBack& out, int index, pdf_obj* obj)
{
    return std::binary_search(out.otherKindPlaces.begin(), out.otherKindPlaces.end(), index)
           && !std::binary_search(out.annotatedPages.begin(), out.annotatedPages.end(), index)
           && isOfAnotherKindThanPage(c, obj) && !pdf_dict_get(c, obj, PDF_NAME(Annots));
}

// The places among the document's `pages` where its damaged tree holds an object of another kind,
// and the kids of its tree that are no nodes (see pageTreeOddities); -1, with no places, for a
// tree that is no such tree. Under the document's lock.
int otherKindPlaces(pdf_document* doc, int pages, std::vector<int>* places)
{
    // More than a few such kids is no single slip of a writer: such a tree is refused as before.
    constexpr int kMostPlaces = 16;
    std::vector<int> found(kMostPlaces);
    int count = 0;
    int leaves = -1;
    fz_var(count);
    fz_var(leaves);
    if (pages <= 0 || !tryMu(ctx(), [&] {
            leaves = pageTreeOddities(ctx(), doc, pages, found.data(), kMostPlaces, &count);
        }) || leaves < 0)
        return -1;
    found.resize(size_t(count));
    *places = std::move(found);
    return leaves;
}

// A kept reference (drop it), or null.
pdf_obj* pageObjectAt(fz_context* c, pdf_document* doc, int index)
{
    pdf_obj* page = nullptr;
    fz_var(page);
    tryMu(c, [&] { page = lookupPageObject(c, doc, index); });
    return page;
}

// A page's /Contents names a stream, or an array holding one.
bool hasContentStream(fz_context* c, pdf_obj* contents)
{
    if (pdf_is_stream(c, contents))
        return true;
    for (int i = 0; i < pdf_array_len(c, contents); ++i)
        if (pdf_is_stream(c, pdf_array_get(c, contents, i)))
            return true;
    return false;
}

// The text of `page`, standing at `index`, as the document reads it, lines apart; empty where it
// cannot be read. Takes the page object over.
QString textOfPage(fz_context* c, pdf_document* doc, pdf_obj* page, int index)
{
    if (!page)
        return {};
    const PageGeometry g = readPageGeometry(c, page);
    MuError e;
    fz_stext_page* stext = extractPageTextOf(c, doc, page, index, &e);
    pdf_drop_obj(c, page);
    if (!stext)
        return {};
    const QString text = TextPage::fromStext(stext, g.muToPage).text();
    fz_drop_stext_page(c, stext);
    return text;
}

// The text of page `index`, found through the page tree.
QString pageText(fz_context* c, pdf_document* doc, int index)
{
    return textOfPage(c, doc, pageObjectAt(c, doc, index), index);
}

// The text of the page object `num` standing at `index`, found without the page tree.
QString pageTextOf(fz_context* c, pdf_document* doc, int num, int index)
{
    pdf_obj* page = nullptr;
    fz_var(page);
    tryMu(c, [&] { page = pdf_load_object(c, doc, num); });
    return textOfPage(c, doc, page, index);
}

// Whether the update appended to the file holds object `num` (in use there): a page of the file
// that is not in it reads from the same bytes as it did before the save.
bool isInUpdate(pdf_document* doc, int num)
{
    const pdf_xref_entry* entry = sectionEntry(doc, 0, num);
    return entry && isInUse(*entry);
}

// Whether page `index` of the written file was written again by this save, with its text to be
// read again: a page the update holds for its annotations alone still draws its content from the
// file's own objects (pageContentUntouchedByUpdate).
bool isTextWrittenAgain(fz_context* c, pdf_document* doc, int index, bool appended)
{
    if (!appended)
        return true;
    pdf_obj* page = pageObjectAt(c, doc, index);
    const int num = page ? objectNumberOf(c, page) : 0;
    pdf_drop_obj(c, page);
    return num > 0 && isInUpdate(doc, num) && !pageContentUntouchedByUpdate(c, doc, num);
}

// Whether the written page object (taken over; null where there is none) shows what was expected.
bool writtenLooksAs(fz_context* c, pdf_obj* page, const ExpectedLooks& looks)
{
    PageLooks written;
    const bool read = page && readPageLooks(c, page, &written);
    pdf_drop_obj(c, page);
    return read && showsAsExpected(written, looks);
}

// Every page the tree counts is a page dictionary: a kid written as null, or a node that lost its
// kids, is a page gone for every reader.
void checkPageObjects(fz_context* c, pdf_document* doc, ReadBack* out)
{
    // MuPDF maps no tree that lists an object of another kind: its pages are then looked up by
    // walking it.
    if (!tryMu(c, [&] { pdf_load_page_tree(c, doc); }))
        dropPageMaps(c, doc);
    for (int i = 0; i < out->pages && out->notAPage < 0; ++i) {
        pdf_obj* page = pageObjectAt(c, doc, i);
        if (!isPageDictionary(c, page) && !keptOtherKind(c, *out, i, page))
            out->notAPage = i;
        pdf_drop_obj(c, page);
    }
    // An annotation the document lists on a page but the written page does not (the page object
    // that took it was not the one written) is an annotation lost by a save that looked whole.
    for (const auto& [listed, count] : out->annotCounts) {
        const int index = listed.index;
        if (out->notAPage >= 0 || out->annotsDiffer >= 0)
            break;
        if (index >= out->pages)
            continue;
        pdf_obj* page = pageObjectAt(c, doc, index);
        if (annotCount(c, page) != count)
            out->annotsDiffer = index;
        pdf_drop_obj(c, page);
    }
    for (const PageRef& withText : out->pagesWithText) {
        const int index = withText.index;
        if (out->notAPage >= 0 || out->contentLost >= 0)
            break;
        if (index >= out->pages)
            continue;
        pdf_obj* page = pageObjectAt(c, doc, index);
        if (!hasContentStream(c, pdf_dict_get(c, page, PDF_NAME(Contents))))
            out->contentLost = index;
        pdf_drop_obj(c, page);
    }
    // A page written again can lose what its content is drawn with: a font whose object a broken
    // stream before it swallowed in a late repair, or one whose damaged dictionary the whole
    // file's writer and packer read otherwise than it was read for showing, and its words read
    // as other characters.
    for (const auto& [read, text] : out->textsToMatch) {
        const int index = read.index;
        if (out->notAPage >= 0 || out->contentLost >= 0 || out->textDiffers >= 0)
            break;
        if (index < out->pages && isTextWrittenAgain(c, doc, index, out->appended)
            && !(TextDigest::of(pageText(c, doc, index)) == text))
            out->textDiffers = index;
    }
    for (const auto& [shown, looks] : out->looksToMatch) {
        if (out->notAPage >= 0 || out->looksDiffer >= 0)
            break;
        if (shown.index < out->pages && !writtenLooksAs(c, pageObjectAt(c, doc, shown.index), looks))
            out->looksDiffer = shown.index;
    }
    pdf_drop_page_tree(c, doc);
}

bool isPagesNode(fz_context* c, pdf_obj* obj)
{
    return pdf_is_dict(c, obj) && pdf_name_eq(c, pdf_dict_get(c, obj, PDF_NAME(Type)), PDF_NAME(Pages));
}

// Node `num` of the written page tree counts the pages of its kids, each a page or another node.
// Throws: only inside fz_try.
bool nodeHoldsWhatItCounts(fz_context* c, pdf_obj* node, int num)
{
    pdf_obj* kids = pdf_dict_get(c, node, PDF_NAME(Kids));
    if (!pdf_is_array(c, kids))
        return false;
    int64_t pages = 0;
    for (int i = 0, n = pdf_array_len(c, kids); i < n; ++i) {
        pdf_obj* kid = pdf_array_get(c, kids, i);
        if (isPageDictionary(c, kid))
            ++pages;
        else if (isPagesNode(c, kid) && pdf_to_num(c, kid) != num)
            pages += pdf_dict_get_int(c, kid, PDF_NAME(Count));
        else
            return false;
    }
    return pages == pdf_dict_get_int(c, node, PDF_NAME(Count));
}

// The written node lists the kids and the count the document's node has.
// Throws: only inside fz_try.
bool nodeIsAsChanged(fz_context* c, pdf_obj* node, const ChangedNode& changed)
{
    pdf_obj* kids = pdf_dict_get(c, node, PDF_NAME(Kids));
    if (pdf_dict_get_int(c, node, PDF_NAME(Count)) != changed.count
        || pdf_array_len(c, kids) != int(changed.kids.size()))
        return false;
    for (size_t i = 0; i < changed.kids.size(); ++i)
        if (pdf_to_num(c, pdf_array_get(c, kids, int(i))) != changed.kids[i])
            return false;
    return true;
}

// The page checks of an update appended to the opened file's bytes, which MuPDF read without
// repair and which every object the update does not hold is read from as before: only what the
// update changed is looked at, and pages are found by their object numbers, which an appended
// update keeps. The written tree is the document's where the nodes the document changed are
// written as it has them and the nodes the update holds count what they hold (readBack finds
// that as it parses them); the unchanged nodes are the file's own. Loading the whole tree
// instead (every page object of the file) would cost most of a save of a large manual and check
// nothing that was written.
// Throws: only inside fz_try.
void checkUpdatedPages(fz_context* c, pdf_document* doc, ReadBack* out)
{
    const ChangedTree& tree = out->changedTree;
    pdf_obj* root = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Pages");
    out->treeDiffers = out->treeDiffers || pdf_to_num(c, root) != tree.root;
    for (const ChangedNode& node : tree.nodes) {
        if (out->treeDiffers)
            return;
        pdf_obj* obj = pdf_load_object(c, doc, node.num);
        out->treeDiffers = !isPagesNode(c, obj) || !nodeIsAsChanged(c, obj, node);
        pdf_drop_obj(c, obj);
    }
    if (out->treeDiffers)
        return;
    // The page at each index is the document's: now each page it changed, and each whose
    // annotations, text or content it showed, as it showed them.
    auto loadPage = [c, doc](const PageRef& page) { return pdf_load_object(c, doc, page.num); };
    for (const PageRef& page : tree.pages) {
        pdf_obj* obj = loadPage(page);
        if (!isPageDictionary(c, obj) && !keptOtherKind(c, *out, page.index, obj)
            && (out->notAPage < 0 || page.index < out->notAPage))
            out->notAPage = page.index;
        pdf_drop_obj(c, obj);
    }
    for (const auto& [page, count] : out->annotCounts) {
        if (out->notAPage >= 0 || out->annotsDiffer >= 0)
            break;
        pdf_obj* obj = loadPage(page);
        if (annotCount(c, obj) != count)
            out->annotsDiffer = page.index;
        pdf_drop_obj(c, obj);
    }
    // A page the update does not hold reads from the bytes it was read from: only those it holds
    // can have lost anything.
    for (const PageRef& page : out->pagesWithText) {
        if (out->notAPage >= 0 || out->contentLost >= 0)
            break;
        if (!isInUpdate(doc, page.num))
            continue;
        pdf_obj* obj = loadPage(page);
        if (!hasContentStream(c, pdf_dict_get(c, obj, PDF_NAME(Contents))))
            out->contentLost = page.index;
        pdf_drop_obj(c, obj);
    }
    // A page written again for its annotations alone still draws its content from the file's own
    // objects, which read as before: its text is read again only where the update touched what
    // the content is drawn with (reading it again loads its fonts anew, most of the check's time
    // after a search).
    for (const auto& [page, text] : out->textsToMatch) {
        if (out->notAPage >= 0 || out->contentLost >= 0 || out->textDiffers >= 0)
            break;
        if (isInUpdate(doc, page.num) && !pageContentUntouchedByUpdate(c, doc, page.num)
            && !(TextDigest::of(pageTextOf(c, doc, page.num, page.index)) == text))
            out->textDiffers = page.index;
    }
    for (const auto& [page, looks] : out->looksToMatch) {
        if (out->notAPage >= 0 || out->looksDiffer >= 0)
            break;
        if (isInUpdate(doc, page.num) && !writtenLooksAs(c, loadPage(page), looks))
            out->looksDiffer = page.index;
    }
}

// The pages the document expects anything of: one past the last of them. (The written file's own
// count may be anything a damaged tree says.)
int pagesExpectedOf(const ReadBack& out)
{
    int end = 0;
    auto take = [&end, &out](const PageRef& page) {
        if (page.index < out.pages)
            end = std::max(end, page.index + 1);
    };
    for (const auto& [page, count] : out.annotCounts)
        take(page);
    for (const PageRef& page : out.pagesWithText)
        take(page);
    for (const auto& [page, text] : out.textsToMatch)
        take(page);
    for (const auto& [page, shown] : out.looksToMatch)
        take(page);
    return end;
}

// What the pages of a file written whole must be, by page index.
struct ExpectedOfPages {
    std::vector<int> annots; // -1: not known
    std::vector<char> withText;
    std::vector<const TextDigest*> texts;
    std::vector<const ExpectedLooks*> looks;

    explicit ExpectedOfPages(const ReadBack& out)
        : annots(size_t(pagesExpectedOf(out)), -1)
        , withText(annots.size(), 0)
        , texts(annots.size(), nullptr)
        , looks(annots.size(), nullptr)
    {
        auto at = [this](const PageRef& page) { return page.index >= 0 && size_t(page.index) < annots.size(); };
        for (const auto& [page, count] : out.annotCounts)
            if (at(page) && annots[size_t(page.index)] < 0)
                annots[size_t(page.index)] = count;
        for (const PageRef& page : out.pagesWithText)
            if (at(page))
                withText[size_t(page.index)] = 1;
        for (const auto& [page, text] : out.textsToMatch)
            if (at(page) && !texts[size_t(page.index)])
                texts[size_t(page.index)] = &text;
        for (const auto& [page, shown] : out.looksToMatch)
            if (at(page) && !looks[size_t(page.index)])
                looks[size_t(page.index)] = &shown;
    }
};

// A page whose written text is to be read and compared with what the document showed.
struct TextToRead {
    int index = -1;
    int num = 0; // the page's object
    const TextDigest* expected = nullptr;
};

// A page of a file written whole as the walk of its tree found it, compared with what the
// document showed of it once that is known (compareWrittenPages).
struct WrittenPage {
    int num = 0;               // its object (0: a dictionary held in its node's /Kids)
    pdf_obj* direct = nullptr; // kept where it has no object of its own
    bool isPage = false;
    int annotCount = 0;
    bool hasContents = false;
    GraphDigest content;             // where the written pages' digests are taken
    std::vector<FoldedDigest> annots; // by place in its /Annots, as `content`
};

// Page dictionary `page` (borrowed; object `num`) of the written file.
// Throws: only inside fz_try.
WrittenPage readWrittenPage(fz_context* c, pdf_obj* page, int num, GraphDigests* digests)
{
    WrittenPage w;
    w.num = num;
    w.isPage = true;
    if (num <= 0)
        w.direct = pdf_keep_obj(c, page);
    pdf_obj* annots = pdf_dict_get(c, page, PDF_NAME(Annots));
    w.annotCount = pdf_array_len(c, annots);
    w.hasContents = hasContentStream(c, pdf_dict_get(c, page, PDF_NAME(Contents)));
    if (digests) {
        w.content = digests->ofPageContent(page);
        w.annots.reserve(size_t(w.annotCount));
        for (int place = 0; place < w.annotCount; ++place)
            w.annots.push_back(FoldedDigest::of(digests->ofAnnotation(pdf_array_get(c, annots, place))));
    }
    return w;
}

// Written page `page` (borrowed; object `num`) as the walk finds it, at `index`.
// Throws: only inside fz_try.
void recordWrittenPage(fz_context* c, int index, pdf_obj* page, int num, GraphDigests* digests, ReadBack* out,
                       std::vector<WrittenPage>* written)
{
    if (!isPageDictionary(c, page)) {
        written->emplace_back().num = num;
        if (out->notAPage < 0 && !keptOtherKind(c, *out, index, page))
            out->notAPage = index;
        return;
    }
    written->push_back(readWrittenPage(c, page, num, out->digestWritten ? digests : nullptr));
}

// What the readers of a written file's objects found of its page tree, each in its share: the
// nodes with their kids, and the pages, so that the tree is walked without parsing the file again.
struct TreeFound {
    std::optional<GraphDigests> digests; // of the reader's own document
    std::unordered_map<int, TreeNodeFound> nodes;
    std::unordered_map<int, WrittenPage> pages;
};

// Written object `num` (`obj`, borrowed) where it is a node of a tree or a page, as the walk of
// the tree would read it there. Throws: only inside fz_try.
void noteTreeObject(fz_context* c, int num, pdf_obj* obj, bool digest, TreeFound* found)
{
    if (!pdf_is_dict(c, obj))
        return;
    if (isTreeNode(c, obj)) {
        found->nodes.emplace(num, treeNodeFound(c, obj));
    } else if (isPageDictionary(c, obj)) {
        found->pages.emplace(num, readWrittenPage(c, obj, num, digest ? &*found->digests : nullptr));
    }
}

// The pages of a file written whole in the order of its tree, from what its objects' readers
// found (`trees`, taken over), as checkWholeFilePages's walk finds them. False, with nothing
// found, where the tree is not one they found whole: a kid they found neither a node nor a page,
// a kid or a root that is no reference, a node reached twice, more pages than the root counts.
bool pagesOfFoundTree(fz_context* c, pdf_document* doc, std::vector<TreeFound>* trees, ReadBack* out,
                      std::vector<WrittenPage>* written)
{
    std::unordered_map<int, TreeNodeFound> nodes;
    std::unordered_map<int, WrittenPage> pages;
    for (TreeFound& tree : *trees) {
        nodes.merge(tree.nodes);
        pages.merge(tree.pages);
    }
    pdf_obj* rootRef = nullptr;
    if (!tryMu(c, [&] { rootRef = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Pages"); }) || !pdf_is_indirect(c, rootRef))
        return false;
    std::unordered_set<int> reached;
    std::vector<std::pair<const TreeNodeFound*, size_t>> path; // and the next kid of each
    auto enter = [&](int num) {
        const auto node = nodes.find(num);
        if (node == nodes.end() || !reached.insert(num).second)
            return false;
        path.emplace_back(&node->second, 0);
        return true;
    };
    if (!enter(pdf_to_num(c, rootRef)))
        return false;
    std::vector<WrittenPage> found;
    found.reserve(size_t(std::clamp(out->pages, 0, int(pages.size()))));
    std::vector<int> firstPlace(size_t(std::max(pdf_xref_len(c, doc), 0)), -1);
    while (!path.empty()) {
        auto& [node, next] = path.back();
        if (next == node->kids.size()) {
            path.pop_back();
            continue;
        }
        const int kid = node->kids[next++];
        if (kid <= 0)
            return false;
        if (nodes.count(kid)) {
            if (!enter(kid))
                return false;
            continue;
        }
        const auto page = pages.find(kid);
        if (page == pages.end() || int(found.size()) >= out->pages)
            return false;
        // Held once, in page order (a page a tree lists twice is copied from its first place).
        const size_t at = size_t(kid) < firstPlace.size() ? size_t(kid) : 0;
        if (at > 0 && firstPlace[at] >= 0) {
            found.push_back(found[size_t(firstPlace[at])]);
        } else {
            if (at > 0)
                firstPlace[at] = int(found.size());
            found.push_back(at > 0 ? std::move(page->second) : page->second);
        }
    }
    if (int(found.size()) < out->pages && out->notAPage < 0)
        out->notAPage = int(found.size());
    *written = std::move(found);
    return true;
}

// The written page (a kept reference: drop it), or null.
pdf_obj* writtenPageObject(fz_context* c, pdf_document* doc, const WrittenPage& page);

// The written pages against what the document showed of them; the first page of each fault is
// kept. The text of a page with an object of its own is left in `texts`, to be read apart.
void compareWrittenPages(fz_context* c, pdf_document* doc, const std::vector<WrittenPage>& written,
                         const ExpectedOfPages& expected, ReadBack* out, std::vector<TextToRead>* texts)
{
    for (size_t at = 0; at < written.size(); ++at) {
        const WrittenPage& page = written[at];
        const int index = int(at);
        if (!page.isPage)
            continue;
        // A page the bytes the document reads hold is compared with them: where its content
        // reaches the same objects, its text and fonts are as they were, read or not.
        const OpenedPage* opened = out->digestWritten && at < out->openedPages.size() && out->openedPages[at].held
                                       ? &out->openedPages[at]
                                       : nullptr;
        if (opened) {
            if (!(page.content == opened->content))
                out->contentSuspects.emplace_back(index, page.num);
            for (const OpenedPage::Annotation& annotation : opened->annots)
                if (size_t(annotation.place) >= page.annots.size()
                    || !(page.annots[size_t(annotation.place)] == annotation.digest)) {
                    out->annotationSuspects.emplace_back(index, page.num);
                    break;
                }
        }
        if (at >= expected.annots.size())
            continue;
        if (out->annotsDiffer < 0 && expected.annots[at] >= 0 && page.annotCount != expected.annots[at])
            out->annotsDiffer = index;
        if (out->contentLost < 0 && expected.withText[at] && !page.hasContents)
            out->contentLost = index;
        // A page written again can lose what its content is drawn with: a font whose object a
        // broken stream before it swallowed in a late repair, or one whose damaged dictionary the
        // whole file's writer and packer read otherwise than it was read for showing, and its
        // words read as other characters.
        if (opened && !out->openedRepaired) {
            // Compared above: its text is read again only where its content reaches other objects.
        } else if (expected.texts[at] && page.num > 0)
            texts->push_back({index, page.num, expected.texts[at]});
        else if (expected.texts[at] && out->notAPage < 0 && out->contentLost < 0 && out->textDiffers < 0
                 && !(TextDigest::of(textOfPage(c, doc, writtenPageObject(c, doc, page), index))
                      == *expected.texts[at]))
            out->textDiffers = index;
        if (expected.looks[at] && out->looksDiffer < 0
            && !writtenLooksAs(c, writtenPageObject(c, doc, page), *expected.looks[at]))
            out->looksDiffer = index;
    }
}

// A kept reference to object `num` of `doc` (drop it), or null.
pdf_obj* loadedObject(fz_context* c, pdf_document* doc, int num)
{
    pdf_obj* obj = nullptr;
    fz_var(obj);
    tryMu(c, [&] { obj = pdf_load_object(c, doc, num); });
    return obj;
}

pdf_obj* writtenPageObject(fz_context* c, pdf_document* doc, const WrittenPage& page)
{
    return page.num > 0 ? loadedObject(c, doc, page.num) : pdf_keep_obj(c, page.direct);
}

// The fonts of a page's resources as MuPDF loads them, by resource name.
std::vector<std::pair<std::string, uint64_t>> loadedFonts(fz_context* c, pdf_document* doc, pdf_obj* page)
{
    std::vector<std::pair<std::string, uint64_t>> fonts;
    pdf_obj* resources = nullptr;
    if (!tryMu(c, [&] { resources = pdf_dict_get_inheritable(c, page, PDF_NAME(Resources)); }))
        return fonts;
    pdf_obj* dict = pdf_dict_get(c, resources, PDF_NAME(Font));
    for (int i = 0, n = pdf_dict_len(c, dict); i < n; ++i) {
        const char* name = pdf_to_name(c, pdf_dict_get_key(c, dict, i));
        fonts.emplace_back(name ? name : "", loadedFontDigest(c, doc, resources, pdf_dict_get_val(c, dict, i)));
    }
    std::sort(fonts.begin(), fonts.end());
    return fonts;
}

void keepFirst(int* first, int index)
{
    if (*first < 0 || index < *first)
        *first = index;
}

// The written pages whose content or annotations reach other objects than in the bytes the
// document reads, looked at closer: with their streams decoded (a writer may compress a stream
// anew), and where they still differ, their text (as the document first read it, else as those
// bytes read now) and the fonts that load; an annotation, with its streams decoded.
void compareOpenedPages(fz_context* c, pdf_document* doc, const ExpectedOfPages& expected, ReadBack* out)
{
    if (out->contentSuspects.empty() && out->annotationSuspects.empty())
        return;
    fz_context* oc = out->openedContext;
    GraphDigests written(c, doc, GraphDigests::Streams::decoded);
    GraphDigests opened(oc, out->opened, GraphDigests::Streams::decoded);
    for (const auto& [index, num] : out->contentSuspects) {
        const OpenedPage& was = out->openedPages[size_t(index)];
        pdf_obj* writtenPage = loadedObject(c, doc, num);
        pdf_obj* openedPage = loadedObject(oc, out->opened, was.num);
        if (!(written.ofPageContent(writtenPage) == opened.ofPageContent(openedPage))) {
            const auto at = size_t(index);
            const TextDigest expectedText =
                at < expected.texts.size() && expected.texts[at]
                    ? *expected.texts[at]
                    : TextDigest::of(textOfPage(oc, out->opened, pdf_keep_obj(oc, openedPage), index));
            if (!(TextDigest::of(textOfPage(c, doc, pdf_keep_obj(c, writtenPage), index)) == expectedText))
                keepFirst(&out->textDiffers, index);
            else if (loadedFonts(c, doc, writtenPage) != loadedFonts(oc, out->opened, openedPage))
                keepFirst(&out->looksDiffer, index);
        }
        pdf_drop_obj(c, writtenPage);
        pdf_drop_obj(oc, openedPage);
    }
    for (const auto& [index, num] : out->annotationSuspects) {
        const OpenedPage& was = out->openedPages[size_t(index)];
        pdf_obj* writtenPage = loadedObject(c, doc, num);
        pdf_obj* openedPage = loadedObject(oc, out->opened, was.num);
        pdf_obj* annots = pdf_dict_get(c, writtenPage, PDF_NAME(Annots));
        for (const OpenedPage::Annotation& annotation : was.annots) {
            pdf_obj* before = openedAnnotation(oc, out->opened, openedPage, annotation);
            const bool same =
                written.ofAnnotation(pdf_array_get(c, annots, annotation.place)) == opened.ofAnnotation(before);
            pdf_drop_obj(oc, before);
            if (!same) {
                keepFirst(&out->looksDiffer, index);
                break;
            }
        }
        pdf_drop_obj(c, writtenPage);
        pdf_drop_obj(oc, openedPage);
    }
}

// Object streams the walk of the pages keeps parsed: pages written out of order (not by this
// program's packing) may come back to a stream they left.
constexpr size_t kStreamsKept = 4;

void walkWrittenPages(fz_context* c, pdf_document* doc, ReadBack* out, std::vector<WrittenPage>* pages);

// The pages of a file written whole, walked from the root of its page tree in their order: each
// kid that is no node of the tree stands where a page is read, and must be one, holding what the
// document showed on it. The object streams the pages are read from are let go as the walk
// leaves them, and everything parsed every so many pages (the nodes on the way down are held), so
// the walk holds a few object streams, not the whole file. Where the readers of its objects found
// the whole tree (`trees`), it is walked through what they found instead, parsing nothing again.
// A node reached twice, or more pages than the root counts, is a tree other than the document's.
// The pages' texts are left in `texts`, in page order. Throws: only inside fz_try.
void checkWholeFilePages(fz_context* c, pdf_document* doc, ReadBack* out, std::vector<TreeFound>* trees,
                         std::vector<TextToRead>* texts)
{
    std::vector<WrittenPage> written;
    if (!pagesOfFoundTree(c, doc, trees, out, &written))
        walkWrittenPages(c, doc, out, &written);
    if (out->awaitOpened)
        out->awaitOpened();
    const ExpectedOfPages expected(*out);
    compareWrittenPages(c, doc, written, expected, out, texts);
    for (const WrittenPage& page : written)
        pdf_drop_obj(c, page.direct);
    if (out->opened && !out->treeDiffers && out->notAPage < 0)
        compareOpenedPages(c, doc, expected, out);
}

// The pages of a file written whole, walked from the root of its page tree, as
// checkWholeFilePages finds them. Throws: only inside fz_try.
void walkWrittenPages(fz_context* c, pdf_document* doc, ReadBack* out, std::vector<WrittenPage>* pages)
{
    GraphDigests digests(c, doc, GraphDigests::Streams::stored);
    const int objects = pdf_xref_len(c, doc);
    std::vector<WrittenPage>& written = *pages;
    written.reserve(size_t(std::clamp(out->pages, 0, objects)));
    int forgetEvery = std::max(64, out->pages / 32);
    fz_var(forgetEvery);
    std::vector<char> reached(size_t(objects), 0);
    std::vector<std::pair<pdf_obj*, int>> path; // kept nodes, and the next kid of each
    path.reserve(64);                           // a tree is shallow: no growth inside the fz_try
    // The object streams the last pages were read from, the latest last. Pages written in order
    // lie in order in them, and each holds, beside its pages, objects numbered far from theirs:
    // one the walk has left is let go.
    std::vector<int> streamsRead;
    streamsRead.reserve(kStreamsKept);
    std::optional<ObjectStreamMembers> streams;
    int index = 0;
    fz_var(index);
    fz_try(c)
    {
        streams.emplace(c, doc);
        pdf_obj* rootRef = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Pages");
        pdf_obj* root = pdf_resolve_indirect(c, rootRef);
        if (isTreeNode(c, root)) {
            const int num = pdf_to_num(c, rootRef);
            if (num > 0 && num < objects)
                reached[size_t(num)] = 1;
            path.emplace_back(pdf_keep_obj(c, root), 0);
        }
        while (!path.empty() && !out->treeDiffers && !pdf_was_repaired(c, doc)) {
            pdf_obj* kids = pdf_dict_get(c, path.back().first, PDF_NAME(Kids));
            const int at = path.back().second++;
            if (at >= pdf_array_len(c, kids)) {
                pdf_drop_obj(c, path.back().first);
                path.pop_back();
                continue;
            }
            pdf_obj* kid = pdf_array_get(c, kids, at);
            pdf_obj* resolved = pdf_resolve_indirect(c, kid);
            if (isTreeNode(c, resolved)) {
                const int num = pdf_to_num(c, kid);
                if (num > 0 && num < objects && reached[size_t(num)])
                    out->treeDiffers = true;
                else {
                    if (num > 0 && num < objects)
                        reached[size_t(num)] = 1;
                    path.emplace_back(pdf_keep_obj(c, resolved), 0);
                }
                continue;
            }
            // Past every page the root counts, where no reader looks for one, an object of
            // another kind a damaged tree listed among its kids stays as the file had it.
            if (index >= out->pages && isOfAnotherKindThanPage(c, resolved))
                continue;
            const int stream = streams->streamHolding(c, doc, pdf_to_num(c, kid));
            if (index < out->pages)
                recordWrittenPage(c, index, resolved, pdf_to_num(c, kid), &digests, out, &written);
            if (stream >= 0 && (streamsRead.empty() || streamsRead.back() != stream)) {
                const auto again = std::find(streamsRead.begin(), streamsRead.end(), stream);
                if (again != streamsRead.end()) {
                    streamsRead.erase(again);
                } else if (streamsRead.size() == kStreamsKept) {
                    streams->forget(c, doc, streamsRead.front());
                    streamsRead.erase(streamsRead.begin());
                }
                streamsRead.push_back(stream);
            }
            if (++index % forgetEvery == 0) {
                forgetParsed(c, doc, 0, objects);
                streamsRead.clear();
            }
        }
    }
    fz_always(c)
    {
        for (const auto& level : path)
            pdf_drop_obj(c, level.first);
    }
    fz_catch(c)
    {
        for (const WrittenPage& page : written)
            pdf_drop_obj(c, page.direct);
        written.clear();
        fz_rethrow(c);
    }
    if (index > out->pages && index != out->treeLeaves)
        out->treeDiffers = true;
    else if (index < out->pages && out->notAPage < 0)
        out->notAPage = index;
}

// Reads share `share` of `of` of the pages' texts (each page its turn) in `doc`, and keeps in
// `differs[share]` the first page of the share whose text reads otherwise than the document
// showed it. What the pages were drawn with is let go every so many pages.
// Throws: only inside fz_try.
void compareTexts(fz_context* c, pdf_document* doc, int share, int of, const std::vector<TextToRead>& texts,
                  std::vector<int>* differs)
{
    constexpr int kForgetEvery = 32;
    int read = 0;
    for (size_t i = size_t(share); i < texts.size() && (*differs)[size_t(share)] < 0; i += size_t(of)) {
        const TextToRead& text = texts[i];
        if (!(TextDigest::of(pageTextOf(c, doc, text.num, text.index)) == *text.expected))
            (*differs)[size_t(share)] = text.index;
        if (++read % kForgetEvery == 0)
            forgetParsed(c, doc, 0, pdf_xref_len(c, doc));
    }
}

// The threads that read a written file of `objects` objects beside the calling thread, and
// those that read the opened bytes beside their own reader, where both are read at once: as many
// as a written file read alone gets, shared (each opens a document of its own, which holds a
// table of every object, beside what it parses).
int writtenReaders(int objects, bool openedToo)
{
    const int threads = WrittenFileOnThreads::threadsFor(objects);
    return openedToo ? threads - threads / 2 : threads;
}

int openedReaders(int objects)
{
    return WrittenFileOnThreads::threadsFor(objects) / 2;
}

// Below this many pages to read, a written file's texts are read on the calling thread alone.
constexpr size_t kTextsForThreads = 8;

// Opens the file, unlocks it when it is encrypted, and parses what was written of it, stopping at
// the first sign of repair: a file that needs repairing is not the file that was written. A file
// written whole is parsed object by object (a large one on threads of their own, while its pages
// are walked here) and let go as it is read. Where an update was appended, only the update's
// objects are: the bytes before it are the file the document was read from, which MuPDF read
// without repairing it (else the whole file is written), and parsing its every object on each save
// (a second per save for a large manual, in contention with the window for MuPDF's allocator)
// would check nothing that was written. A broken chain between the update and those bytes still
// shows, as a repair at opening.
bool readBack(fz_context* c, const char* path, const char* user, const char* owner, ReadBack* out, MuError* e)
{
    pdf_document* doc = nullptr;
    pdf_obj* obj = nullptr;
    int ok = 1;
    int wholeRepaired = 0;
    // Made before the fz_try, whose jumps would skip their destructors; the threads, which read
    // the texts, made after them, so as to be joined before they go.
    std::vector<TextToRead> texts;
    std::vector<int> textDiffers;
    const WrittenFileOnThreads::Work readTexts = [&texts, &textDiffers](fz_context* tc, pdf_document* tdoc, int share,
                                                                        int of, WrittenObjectsFound*) {
        compareTexts(tc, tdoc, share, of, texts, &textDiffers);
    };
    // The objects are read, and the pages and nodes of the tree found among them, on threads of
    // their own and this one, each a share.
    std::vector<TreeFound> trees;
    const bool digest = out->digestWritten;
    const WrittenFileOnThreads::Work readObjects = [&trees, digest](fz_context* tc, pdf_document* tdoc, int share,
                                                                    int of, WrittenObjectsFound* found) {
        TreeFound* tree = &trees[size_t(share)];
        tree->digests.emplace(tc, tdoc, GraphDigests::Streams::stored);
        const WrittenObjectVisitor visit = [digest, tree](fz_context* vc, pdf_document*, int num, pdf_obj* obj) {
            noteTreeObject(vc, num, obj, digest, tree);
        };
        findInWrittenObjects(tc, tdoc, share, of, found, &visit);
    };
    std::optional<WrittenFileOnThreads> objectsOnThreads;
    std::optional<WrittenFileOnThreads> textsOnThreads;
    fz_var(doc);
    fz_var(obj);
    fz_var(ok);
    fz_var(wholeRepaired);
    fz_try(c)
    {
        doc = pdf_open_document(c, path);
        if (pdf_needs_password(c, doc) && !pdf_authenticate_password(c, doc, user)
            && !pdf_authenticate_password(c, doc, owner))
            fz_throw(c, FZ_ERROR_GENERIC, "its password does not open it");
        out->pages = pdf_count_pages(c, doc);
        out->appended = doc->num_xref_sections > 1 && !pdf_was_repaired(c, doc);
        // The update the serialiser appended, past the bytes it appended it to.
        const bool updateOfOpenedBytes = out->appended && out->updateBase > 0 && out->changedTree.known
                                         && doc->file_size > out->updateBase && doc->startxref >= out->updateBase;
        if (out->appended) {
            for (const pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next) {
                for (int k = 0; k < sub->len && !pdf_was_repaired(c, doc); ++k) {
                    const int num = sub->start + k;
                    if (num <= 0 || !isInUse(sub->table[k]))
                        continue;
                    obj = pdf_load_object(c, doc, num);
                    decodeWrittenStream(c, doc, obj, num, &out->undecodable);
                    if (updateOfOpenedBytes && isPagesNode(c, obj) && !nodeHoldsWhatItCounts(c, obj, num))
                        out->treeDiffers = true;
                    pdf_drop_obj(c, obj);
                    obj = nullptr;
                }
            }
        } else if (!pdf_was_repaired(c, doc)) {
            // A file written whole: its objects are read on other threads while its pages are
            // walked here.
            const int threads = writtenReaders(pdf_xref_len(c, doc), out->digestWritten);
            trees.resize(size_t(threads) + 1);
            if (threads > 0)
                objectsOnThreads.emplace(path, user, owner, 1, threads + 1, readObjects);
            WrittenObjectsFound found;
            readObjects(c, doc, 0, threads + 1, &found);
            if (objectsOnThreads)
                objectsOnThreads->finish(c, doc, &found);
            // What the readers parsed lies freed between what they found: given back before the
            // opened bytes' pages are put beside it.
            returnFreedMemory();
            if (found.read && !found.repaired && !pdf_was_repaired(c, doc))
                checkWholeFilePages(c, doc, out, &trees, &texts);
            // The texts of the pages read so far (every page, after a search) read again, shared
            // as the objects were.
            if (found.read && !found.repaired && !texts.empty() && !pdf_was_repaired(c, doc)) {
                const int textThreads = texts.size() >= kTextsForThreads ? threads : 0;
                textDiffers.assign(size_t(textThreads) + 1, -1);
                if (textThreads > 0)
                    textsOnThreads.emplace(path, user, owner, 1, textThreads + 1, readTexts);
                readTexts(c, doc, 0, textThreads + 1, &found);
                if (textsOnThreads)
                    textsOnThreads->finish(c, doc, &found);
                for (const int index : textDiffers)
                    if (index >= 0 && (out->textDiffers < 0 || index < out->textDiffers))
                        out->textDiffers = index;
            }
            if (!found.read)
                fz_throw(c, FZ_ERROR_GENERIC, "%s", found.error.message);
            wholeRepaired = found.repaired;
            out->undecodable = found.undecodable;
        }
        // The checks below were gathered for the pages the update holds only: a file that is not
        // that update is not what was written.
        // Nothing after those bytes is a whole file too, where the document changed nothing the
        // update would have held (a save or Save As of an unchanged document).
        const bool openedBytesAlone = doc->file_size == out->updateBase && out->changedTree.nodes.empty()
                                      && out->changedTree.pages.empty();
        if (out->updateBase > 0 && out->changedTree.known && !updateOfOpenedBytes && !openedBytesAlone)
            out->treeDiffers = true;
        if (!pdf_was_repaired(c, doc) && out->appended) {
            if (out->awaitOpened)
                out->awaitOpened();
            if (updateOfOpenedBytes)
                checkUpdatedPages(c, doc, out);
            else
                checkPageObjects(c, doc, out);
        }
        out->repaired = pdf_was_repaired(c, doc) || wholeRepaired;
    }
    fz_always(c)
    {
        objectsOnThreads.reset();
        textsOnThreads.reset();
        pdf_drop_obj(c, obj);
        pdf_drop_document(c, doc);
    }
    fz_catch(c)
    {
        e->set(c);
        ok = 0;
    }
    return ok;
}

// Of the texts pages showed, the pages whose text was not empty. MuPDF may repair a damaged file
// long after opening it, and a repair can lose an object read before (a stream whose end is
// missing swallows the object after it): a page shown with text that is written without any
// content lost what was shown.
std::vector<PageRef> pagesWithText(const std::vector<std::pair<PageRef, TextDigest>>& texts)
{
    std::vector<PageRef> pages;
    for (const auto& [page, text] : texts)
        if (text.hasText)
            pages.push_back(page);
    return pages;
}

// Under the lock: by page index, the text pages showed when first read; of `only` where given (an
// update appended to the file holds these pages, and every other reads as it did).
std::vector<std::pair<PageRef, TextDigest>> textsFirstRead(DocCore* core, const std::vector<PageRef>* only)
{
    std::vector<std::pair<PageRef, TextDigest>> texts;
    if (only) {
        for (const PageRef& page : *only)
            if (const auto found = core->textsFirstRead.constFind(page.num); found != core->textsFirstRead.cend())
                texts.emplace_back(page, found.value());
    } else {
        for (auto it = core->textsFirstRead.cbegin(); it != core->textsFirstRead.cend(); ++it) {
            const int index = pageNumberOfObject(ctx(), core, it.key());
            if (index >= 0)
                texts.emplace_back(PageRef{index, it.key()}, it.value());
        }
    }
    std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first.index < b.first.index; });
    return texts;
}

// Under the lock: the text each page showed when first read, by its page object.
std::vector<std::pair<int, TextDigest>> textsFirstReadByNumber(DocCore* core)
{
    std::vector<std::pair<int, TextDigest>> texts;
    texts.reserve(size_t(core->textsFirstRead.size()));
    for (auto it = core->textsFirstRead.cbegin(); it != core->textsFirstRead.cend(); ++it)
        texts.emplace_back(it.key(), it.value());
    return texts;
}

// By page index, the texts of those pages `now` holds, each at the first place its object stands.
std::vector<std::pair<PageRef, TextDigest>> textsAtPages(const std::vector<std::pair<int, TextDigest>>& byNumber,
                                                         const DocumentNow& now)
{
    std::unordered_map<int, int> indexOf;
    indexOf.reserve(now.pages.size());
    for (size_t i = 0; i < now.pages.size(); ++i)
        indexOf.emplace(now.pages[i].num, int(i));
    std::vector<std::pair<PageRef, TextDigest>> texts;
    for (const auto& [num, text] : byNumber)
        if (const auto found = indexOf.find(num); num > 0 && found != indexOf.end())
            texts.emplace_back(PageRef{found->second, num}, text);
    std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first.index < b.first.index; });
    return texts;
}

// The bytes the document reads, opened apart from it in `c` and unlocked as the document is;
// null where they cannot be.
pdf_document* openedApart(fz_context* c, std::shared_ptr<const BackingFile> file, const char* user, const char* owner)
{
    MuError e;
    pdf_document* doc = openFile(c, std::move(file), nullptr, &e);
    bool unlocked = doc != nullptr;
    if (doc)
        tryMu(c, [&] {
            unlocked = !pdf_needs_password(c, doc) || pdf_authenticate_password(c, doc, user)
                       || pdf_authenticate_password(c, doc, owner);
        });
    if (doc && !unlocked) {
        pdf_drop_document(c, doc);
        return nullptr;
    }
    return doc;
}

// The bytes a document reads, read apart for the check of a file written whole.
struct OpenedRead {
    fz_context* c = nullptr;
    pdf_document* doc = nullptr; // opened in `c`
    std::vector<OpenedPage> pages;
    bool repaired = false;
};

// What share `share` of `of` of the objects of `doc` (the opened bytes, opened apart) holds of the
// page tree, in `found`.
void findInOpenedShare(fz_context* c, pdf_document* doc, int share, int of, OpenedTreeFound* found)
{
    found->digests.emplace(c, doc, GraphDigests::Streams::stored);
    const WrittenObjectVisitor visit = [found](fz_context* vc, pdf_document*, int num, pdf_obj* obj) {
        found->note(vc, num, obj);
    };
    WrittenObjectsFound read;
    found->whole = tryMu(c, [&] { findInWrittenObjects(c, doc, share, of, &read, &visit, false); }) && read.read
                   && !read.repaired && !pdf_was_repaired(c, doc);
}

// One share of the objects of the bytes `core` reads, opened apart in a context of its own: what
// they hold of the page tree, in `found`. Any thread.
void readOpenedShare(const DocCorePtr& core, const QByteArray& user, const QByteArray& owner, int share, int of,
                     OpenedTreeFound* found)
{
    fz_context* c = newLonelyContext();
    if (!c)
        return;
    if (pdf_document* doc = openedApart(c, core->backingFile, user.constData(), owner.constData())) {
        findInOpenedShare(c, doc, share, of, found);
        found->repaired = pdf_was_repaired(c, doc);
        pdf_drop_document(c, doc);
    }
    fz_drop_context(c);
}

// Opens the bytes `core` reads apart, in a context of its own, and reads each page of `now`
// there (finding them there first where it holds them apart, else in the document, under its
// lock), the objects shared among threads of their own as a written file's are. Any thread.
void readOpenedApart(const DocCorePtr& core, const QByteArray& user, const QByteArray& owner, DocumentNow* now,
                     OpenedRead* out)
{
    out->c = newLonelyContext();
    if (!out->c)
        return;
    out->doc = openedApart(out->c, core->backingFile, user.constData(), owner.constData());
    if (!out->doc)
        return;
    int objects = 0;
    tryMu(out->c, [&] { objects = pdf_xref_len(out->c, out->doc); });
    const int of = openedReaders(objects) + 1;
    std::vector<OpenedTreeFound> shares(static_cast<size_t>(of));
    std::vector<std::thread> threads;
    for (int share = 1; share < of; ++share) {
        try {
            threads.emplace_back(readOpenedShare, core, user, owner, share, of, &shares[size_t(share)]);
        } catch (const std::system_error&) {
            readOpenedShare(core, user, owner, share, of, &shares[size_t(share)]);
        }
    }
    GraphDigests digests(out->c, out->doc, GraphDigests::Streams::stored);
    findInOpenedShare(out->c, out->doc, 0, of, &shares[0]);
    for (std::thread& thread : threads)
        thread.join();
    returnFreedMemory();
    const bool whole = std::all_of(shares.begin(), shares.end(), [](const OpenedTreeFound& s) { return s.whole; });
    auto findPagesInDocument = [&] {
        std::lock_guard lock(core->mutex);
        *now = documentNow(core.get(), false);
    };
    if (whole) {
        out->pages = openedPagesOf(out->c, out->doc, &digests, &shares, now);
        if (now->pagesApart && now->pages.empty()) {
            // The tree those bytes hold is not surely the document's: its pages are found in the
            // document.
            findPagesInDocument();
            out->pages = openedPagesOf(out->c, out->doc, &digests, &shares, now);
        }
    } else {
        // Bytes that needed a repair are read page by page, in the order the document read them,
        // opened afresh: what a repair loses depends on what was read before it.
        if (now->pagesApart)
            findPagesInDocument();
        out->repaired = std::any_of(shares.begin(), shares.end(), [](const OpenedTreeFound& s) { return s.repaired; });
        shares.clear();
        pdf_drop_document(out->c, out->doc);
        out->doc = openedApart(out->c, core->backingFile, user.constData(), owner.constData());
        if (!out->doc)
            return;
        GraphDigests fresh(out->c, out->doc, GraphDigests::Streams::stored);
        std::vector<OpenedTreeFound> inOrder(1);
        inOrder[0].digests.emplace(out->c, out->doc, GraphDigests::Streams::stored);
        notePagesOf(out->c, out->doc, *now, &inOrder[0]);
        out->pages = openedPagesOf(out->c, out->doc, &fresh, &inOrder, now);
    }
    out->repaired = out->repaired || pdf_was_repaired(out->c, out->doc)
                    || std::any_of(shares.begin(), shares.end(), [](const OpenedTreeFound& s) { return s.repaired; });
}

// Under the lock: what these pages must show, as they showed it when their annotations were
// first read: the fonts, and the appearance of each annotation they listed then that is still
// listed and unchanged (an annotation the user changed, or added, is written as it is now).
std::vector<std::pair<PageRef, ExpectedLooks>> looksFirstShown(DocCore* core, const std::vector<PageRef>& pages)
{
    fz_context* c = ctx();
    std::vector<std::pair<PageRef, ExpectedLooks>> expected;
    if (!core->referenceScan)
        return expected;
    const auto& firstRead = core->referenceScan->looksFirstRead;
    for (const PageRef& page : pages) {
        const auto first = firstRead.find(page.num);
        if (first == firstRead.end())
            continue;
        pdf_obj* obj = nullptr;
        fz_var(obj);
        PageLooks now;
        if (tryMu(c, [&] { obj = pdf_load_object(c, core->doc, page.num); }) && readPageLooks(c, obj, &now)) {
            ExpectedLooks looks;
            looks.fonts = first->second.fonts;
            for (size_t place = 0; place < now.appearances.size(); ++place) {
                const int num = now.appearances[place].first;
                if (num <= 0 || isChangedSinceRead(core->doc, num))
                    continue;
                for (const auto& [readNum, appearance] : first->second.appearances)
                    if (readNum == num) {
                        looks.appearances.emplace_back(int(place), appearance);
                        break;
                    }
            }
            expected.emplace_back(page, std::move(looks));
        }
        pdf_drop_obj(c, obj);
    }
    return expected;
}

// Under the lock: the pages at these indexes, with their object numbers (0 where none is found).
std::vector<std::pair<PageRef, int>> withObjectNumbers(DocCore* core, const std::vector<std::pair<int, int>>& counts)
{
    std::vector<std::pair<PageRef, int>> pages;
    pages.reserve(counts.size());
    for (const auto& [index, count] : counts) {
        MuError e;
        pdf_obj* page = pageObject(ctx(), core, index, &e);
        pages.emplace_back(PageRef{index, pdf_to_num(ctx(), page)}, count);
        pdf_drop_obj(ctx(), page);
    }
    return pages;
}

// Under the lock: the page-tree nodes and pages changed since the file was read, as the changes
// MuPDF keeps apart from the file's own objects hold them (an update appended to the file holds
// these). Empty where the document keeps no such changes.
ChangedTree changedTree(DocCore* core)
{
    fz_context* c = ctx();
    pdf_document* doc = core->doc;
    ChangedTree tree;
    MuError e;
    const int pages = countPages(c, doc, &e);
    if (!doc->fwd_page_map || doc->map_page_count != pages
        || std::any_of(doc->fwd_page_map, doc->fwd_page_map + pages, [](int num) { return num <= 0; }))
        return tree;
    tree.known = tryMu(c, [&] {
        tree.root = pdf_to_num(c, pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Pages"));
        if (doc->num_incremental_sections <= 0 || doc->xref_base != 0)
            return;
        for (const pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next) {
            for (int k = 0; k < sub->len; ++k) {
                const pdf_xref_entry& entry = sub->table[k];
                if (!isInUse(entry) || !entry.obj)
                    continue;
                const int num = sub->start + k;
                if (isPagesNode(c, entry.obj)) {
                    ChangedNode node{num, pdf_dict_get_int(c, entry.obj, PDF_NAME(Count)), {}};
                    pdf_obj* kids = pdf_dict_get(c, entry.obj, PDF_NAME(Kids));
                    for (int i = 0, n = pdf_array_len(c, kids); i < n; ++i)
                        node.kids.push_back(pdf_to_num(c, pdf_array_get(c, kids, i)));
                    tree.nodes.push_back(std::move(node));
                } else if (isPageDictionary(c, entry.obj)) {
                    const int index = pageNumberOfObject(c, core, num);
                    if (index >= 0)
                        tree.pages.push_back({index, num});
                }
            }
        }
    });
    return tree;
}

} // namespace

bool PDFDocument::isFileRewrittenSinceOpening() const
{
    return d->core && d->core->backingFile && d->core->backingFile->isRewritten();
}

void PDFFileDigest::keepOpenedFileBytes(PDFDocument& document)
{
    const PDFDocumentPrivate* d = document.privateData();
    if (d->core && d->core->backingFile)
        d->core->backingFile->keepOpenedBytes();
}

bool PDFFileDigest::readsKeptFileBytes(const PDFDocument& document)
{
    const PDFDocumentPrivate* d = document.privateData();
    return d->core && d->core->backingFile && d->core->backingFile->holdsOpenedBytes();
}

bool PDFFileDigest::isOpenedFileRewrittenByStatus(const PDFDocument& document)
{
    const PDFDocumentPrivate* d = document.privateData();
    return d->core && d->core->backingFile && d->core->backingFile->isRewrittenByStatus();
}

void PDFFileDigest::startOpenedFileDigest(PDFDocument& document)
{
    const PDFDocumentPrivate* d = document.privateData();
    if (d->core && d->core->backingFile)
        d->core->backingFile->startDigest();
}

std::function<bool()> PDFFileDigest::openedFileRewrittenCheck(const PDFDocument& document)
{
    return
        [core = document.privateData()->core] { return core && core->backingFile && core->backingFile->isRewritten(); };
}

std::function<QByteArray()> PDFFileDigest::openedFileDigestSource(const PDFDocument& document)
{
    // The core keeps its backing file for its whole life.
    return [core = document.privateData()->core] {
        return core && core->backingFile ? core->backingFile->openedDigest() : QByteArray();
    };
}

PDFDocument::WrittenFileCheck PDFDocument::writtenFileCheck() const
{
    const QByteArray user = d->userPasswordKnown ? d->userPassword : QByteArray();
    const QByteArray owner = d->ownerPasswordKnown ? d->ownerPassword : QByteArray();
    // The serialiser writes the PDF objects as they are when it runs, and page edits reach those
    // objects at once: the count to expect is the one they hold now. (An edit in the moment
    // between the write and this check makes the check fail, and the save is tried again.)
    const DocCorePtr core = d->core;
    // The pages the document shows, and the edit of its page tree they are as of. A damaged file
    // MuPDF repairs after opening (an object read late) can lose its page tree, or part of it,
    // for the objects the document writes: with no edit of the tree since, those then hold other
    // pages than were shown, and a file written from them is not the document.
    const int shownPages = pageCount();
    quint64 shownTree = 0;
    if (d->core) {
        std::lock_guard lock(d->core->mutex);
        shownTree = d->core->pageTreeGeneration;
    }
    // The pages whose annotations were read (only these can have gained or lost any) and how many
    // their objects list: filled in when the model is brought into the objects, right after this.
    auto annotCounts = std::make_shared<std::vector<std::pair<int, int>>>();
    d->annotCountsToWrite = annotCounts;
    auto facts = std::make_shared<WrittenFileFacts>();
    d->writtenFactsToWrite = facts;
    // The pages whose model holds annotations, read where the model lives; elsewhere unknown.
    std::optional<std::vector<int>> annotatedPages;
    if (MainQueue::isMainThread()) {
        annotatedPages.emplace();
        std::lock_guard lock(d->pagesWithAnnotationsReadMutex);
        for (const auto& read : d->pagesWithAnnotationsRead)
            if (const auto page = read.lock(); page && !page->privateData()->annotations.empty())
                annotatedPages->push_back(page->privateData()->indexInDocument.load(std::memory_order_relaxed));
        std::sort(annotatedPages->begin(), annotatedPages->end());
    }
    return [core, user, owner, annotCounts, facts, shownPages, shownTree,
            annotatedPages](const QString& path, PDFError* error) {
        auto fail = [error](PDFErrorKind kind, const QString& why, int pageIndex = -1) {
            if (error)
                *error = {kind, why, pageIndex};
            return false;
        };
        if (!core)
            return fail(PDFErrorKind::NoContent, QStringLiteral("The document has no content."));
        int expectedPages = -1;
        bool treeEdited = false;
        ReadBack result;
        DocumentNow now;
        std::vector<std::pair<int, TextDigest>> textsByNumber;
        {
            std::lock_guard lock(core->mutex);
            MuError countError;
            expectedPages = countPages(ctx(), core->doc, &countError);
            treeEdited = core->pageTreeGeneration != shownTree;
            if (annotatedPages) {
                result.treeLeaves = otherKindPlaces(core->doc, expectedPages, &result.otherKindPlaces);
                result.annotatedPages = *annotatedPages;
            }
            result.updateBase = facts->updateBase();
            if (result.updateBase > 0)
                result.changedTree = changedTree(core.get());
            // An update appended to the file holds the pages it wrote again, and every other page
            // reads from the same bytes as before: only those it holds are checked. A whole file
            // writes every page again; what pages show besides their text is compared on the
            // pages whose annotations were read.
            const bool onlyUpdated = result.updateBase > 0 && result.changedTree.known;
            // A file written whole is compared page by page with the bytes the document reads,
            // every page, whether it was shown or not; the pages' texts are placed by the pages
            // found for that.
            if (result.updateBase == 0 && core->backingFile) {
                now = documentNow(core.get());
                textsByNumber = textsFirstReadByNumber(core.get());
            } else {
                result.textsToMatch = textsFirstRead(core.get(), onlyUpdated ? &result.changedTree.pages : nullptr);
            }
            result.annotCounts = withObjectNumbers(core.get(), *annotCounts);
            std::vector<PageRef> annotatedPages;
            for (const auto& [page, count] : result.annotCounts)
                annotatedPages.push_back(page);
            result.looksToMatch = looksFirstShown(core.get(), onlyUpdated ? result.changedTree.pages : annotatedPages);
        }
        const QByteArray nativePath = FileNames::bytesFromFileName(path);
        MuError e;
        fz_context* readingContext = newLonelyContext();
        if (!readingContext)
            e.set("no memory to read it");
        // The bytes the document reads are read on a thread of their own, in a context of its
        // own, while this one reads the written file; what needs them waits for it.
        OpenedRead opened;
        std::thread openedReader;
        const bool readOpened = readingContext && (now.pagesApart || !now.pages.empty());
        if (readOpened) {
            auto read = [&core, &user, &owner, &now, &opened] { readOpenedApart(core, user, owner, &now, &opened); };
            try {
                openedReader = std::thread(read);
            } catch (const std::system_error&) {
                read();
            }
        }
        bool awaited = false;
        result.digestWritten = readOpened;
        result.awaitOpened = [&] {
            if (awaited)
                return;
            awaited = true;
            if (openedReader.joinable())
                openedReader.join();
            result.opened = opened.doc;
            result.openedContext = opened.c;
            result.openedPages = std::move(opened.pages);
            result.openedRepaired = opened.repaired;
            if (!textsByNumber.empty()) {
                if (now.pages.empty()) {
                    std::lock_guard lock(core->mutex);
                    result.textsToMatch = textsFirstRead(core.get(), nullptr);
                } else {
                    result.textsToMatch = textsAtPages(textsByNumber, now);
                }
            }
            result.pagesWithText = pagesWithText(result.textsToMatch);
        };
        if (textsByNumber.empty())
            result.pagesWithText = pagesWithText(result.textsToMatch);
        const bool readThrough =
            readingContext
            && readBack(readingContext, nativePath.constData(), user.constData(), owner.constData(), &result, &e);
        result.awaitOpened();
        if (opened.doc)
            pdf_drop_document(opened.c, opened.doc);
        if (opened.c)
            fz_drop_context(opened.c);
        if (readingContext)
            fz_drop_context(readingContext);
        // A file written whole was parsed object by object (hundreds of megabytes for a long
        // document), all freed by now but kept by the C library in this thread's heap: given back,
        // as the write gave back what it held.
        if (!result.appended)
            returnFreedMemory();
        if (!readThrough)
            return fail(PDFErrorKind::WrittenUnreadable,
                        QStringLiteral("The written file does not read back as a PDF document (%1).").arg(e.text()));
        if (result.repaired)
            return fail(PDFErrorKind::WrittenUnreadable,
                        QStringLiteral("The written file is damaged: it reads back only after repair."));
        if (!treeEdited && expectedPages != shownPages)
            return fail(PDFErrorKind::WrittenPageCountDiffers,
                        QStringLiteral("The damaged file no longer holds the document\u2019s %1 pages: %2 are left.")
                            .arg(shownPages)
                            .arg(std::max(expectedPages, 0)));
        if (result.pages != expectedPages)
            return fail(
                PDFErrorKind::WrittenPageCountDiffers,
                QStringLiteral("The written file has %1 pages instead of %2.").arg(result.pages).arg(expectedPages));
        if (result.treeDiffers)
            return fail(PDFErrorKind::WrittenPageTreeDiffers,
                        QStringLiteral("The written file does not hold the document\u2019s pages in its order."));
        for (const PageRefusal& refusal : kPageRefusals) {
            const int pageIndex = result.*refusal.firstPage;
            if (pageIndex >= 0)
                return fail(refusal.kind, QString::fromUtf8(refusal.why).arg(pageIndex + 1), pageIndex);
        }
        // A stream the document itself cannot decode was copied as it was read: the file did not
        // hold more of it before. It is looked up under its number in the document, which a
        // packed whole file does not keep.
        bool brokenBefore = false;
        if (result.undecodable) {
            const int num = facts->inDocument(result.undecodable);
            std::lock_guard lock(core->mutex);
            brokenBefore = num > 0 && num < pdf_xref_len(ctx(), core->doc)
                           && pdf_obj_num_is_stream(ctx(), core->doc, num) && !streamDecodes(ctx(), core->doc, num);
        }
        if (result.undecodable && !brokenBefore)
            return fail(
                PDFErrorKind::WrittenStreamBroken,
                QStringLiteral("A stream of the written file (object %1) does not decode.").arg(result.undecodable));
        return true;
    };
}
