// The file behind a document: whether it changed under the document, and whether a file that was
// just written reads back whole.
#include "pdfkit/core/PDFDocument.h"
#include "foundation/FileNames.h"
#include "pdfkit/core/PDFFileDigest.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/PageGeometry.h"
#include "pdfkit/core/internal/Private.h"
#include "pdfkit/core/internal/TextPage.h"

#include <QFile>

#include <algorithm>

using namespace zvmu;

namespace {

struct ReadBack {
    int pages = -1;
    int repaired = 0;
    int notAPage = -1;   // the first page index whose object is no page dictionary
    int undecodable = 0; // the first written stream that does not decode
    // In: how many annotations pages whose annotations were read list in the document (page
    // index, count). Out: the first of those pages whose written object lists another number.
    std::vector<std::pair<int, int>> annotCounts;
    int annotsDiffer = -1;
    // In: the pages whose text was read, and was not empty. Out: the first of them written with
    // no content stream.
    std::vector<int> pagesWithText;
    int contentLost = -1;
    // In: the text of pages as first read. Out: the first of those pages written again (every page
    // of a whole file, those an appended update holds) whose written text reads otherwise.
    std::vector<std::pair<int, TextDigest>> textsToMatch;
    int textDiffers = -1;
    // Whether the file is the one read with an update appended, rather than written whole.
    bool appended = false;
};

int annotCount(fz_context* c, pdf_obj* page)
{
    return pdf_array_len(c, pdf_dict_get(c, page, PDF_NAME(Annots)));
}

// MuPDF reads a broken stream as far as it decodes and only warns; the stream says it stopped.
bool streamDecodes(fz_context* c, pdf_document* doc, int num)
{
    fz_stream* stream = nullptr;
    fz_buffer* buffer = nullptr;
    int truncated = 0;
    fz_var(stream);
    fz_var(buffer);
    fz_var(truncated);
    fz_try(c)
    {
        stream = pdf_open_stream_number(c, doc, num);
        buffer = fz_read_best(c, stream, 0, &truncated, 0);
        truncated = truncated || stream->error;
    }
    fz_always(c)
    {
        fz_drop_buffer(c, buffer);
        fz_drop_stream(c, stream);
    }
    fz_catch(c) truncated = 1;
    return !truncated;
}

// A stream of the written file is decoded through its filters, so a stream written with a
// filter its bytes do not follow shows here and not when a reader draws the page. Image streams
// are left out: their filters decode pixels, which costs what drawing them costs, and the
// serialiser copies them without re-encoding.
void decodeWrittenStream(fz_context* c, pdf_document* doc, pdf_obj* obj, int num, ReadBack* out)
{
    if (out->undecodable || !pdf_obj_num_is_stream(c, doc, num))
        return;
    if (pdf_name_eq(c, pdf_dict_get(c, obj, PDF_NAME(Subtype)), PDF_NAME(Image)))
        return;
    if (!streamDecodes(c, doc, num))
        out->undecodable = num;
}

// A kept reference (drop it), or null.
pdf_obj* pageObjectAt(fz_context* c, pdf_document* doc, int index)
{
    pdf_obj* page = nullptr;
    fz_var(page);
    fz_try(c) page = lookupPageObject(c, doc, index);
    fz_catch(c) page = nullptr;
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

// The page's text as the document reads it, lines apart; empty where it cannot be read.
// Throws: only inside fz_try.
QString pageText(fz_context* c, pdf_document* doc, int index)
{
    pdf_obj* page = pageObjectAt(c, doc, index);
    if (!page)
        return {};
    const PageGeometry g = readPageGeometry(c, page);
    pdf_drop_obj(c, page);
    MuError e;
    fz_stext_page* stext = extractPageText(c, doc, index, &e);
    if (!stext)
        return {};
    const QString text = TextPage::fromStext(stext, g.muToPage).text();
    fz_drop_stext_page(c, stext);
    return text;
}

// Whether the update appended to the file holds object `num` (in use there): a page of the file
// that is not in it reads from the same bytes as it did before the save.
bool isInUpdate(pdf_document* doc, int num)
{
    for (const pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next)
        if (num >= sub->start && num < sub->start + sub->len)
            return sub->table[num - sub->start].type == 'n' || sub->table[num - sub->start].type == 'o';
    return false;
}

// Whether page `index` of the written file was written again by this save.
bool isWrittenAgain(fz_context* c, pdf_document* doc, int index, bool appended)
{
    if (!appended)
        return true;
    pdf_obj* page = pageObjectAt(c, doc, index);
    const bool written = page && isInUpdate(doc, pdf_to_num(c, page));
    pdf_drop_obj(c, page);
    return written;
}

// Every page the tree counts is a page dictionary: a kid written as null, or a node that lost its
// kids, is a page gone for every reader.
void checkPageObjects(fz_context* c, pdf_document* doc, ReadBack* out)
{
    pdf_load_page_tree(c, doc);
    for (int i = 0; i < out->pages && out->notAPage < 0; ++i) {
        pdf_obj* page = pageObjectAt(c, doc, i);
        if (!pdf_is_dict(c, page) || !pdf_name_eq(c, pdf_dict_get(c, page, PDF_NAME(Type)), PDF_NAME(Page)))
            out->notAPage = i;
        pdf_drop_obj(c, page);
    }
    // An annotation the document lists on a page but the written page does not (the page object
    // that took it was not the one written) is an annotation lost by a save that looked whole.
    for (const auto& [index, count] : out->annotCounts) {
        if (out->notAPage >= 0 || out->annotsDiffer >= 0)
            break;
        if (index >= out->pages)
            continue;
        pdf_obj* page = pageObjectAt(c, doc, index);
        if (annotCount(c, page) != count)
            out->annotsDiffer = index;
        pdf_drop_obj(c, page);
    }
    for (int index : out->pagesWithText) {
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
    for (const auto& [index, text] : out->textsToMatch) {
        if (out->notAPage >= 0 || out->contentLost >= 0 || out->textDiffers >= 0)
            break;
        if (index < out->pages && isWrittenAgain(c, doc, index, out->appended)
            && !(TextDigest::of(pageText(c, doc, index)) == text))
            out->textDiffers = index;
    }
    pdf_drop_page_tree(c, doc);
}

bool isInUse(const pdf_xref_entry& entry)
{
    return entry.type == 'n' || entry.type == 'o';
}

// Opens the file, unlocks it when it is encrypted, and parses what was written of it, stopping at
// the first sign of repair: a file that needs repairing is not the file that was written. A file
// written whole is parsed object by object. Where an update was appended, only the update's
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
    fz_var(doc);
    fz_var(obj);
    fz_var(ok);
    fz_try(c)
    {
        doc = pdf_open_document(c, path);
        if (pdf_needs_password(c, doc) && !pdf_authenticate_password(c, doc, user)
            && !pdf_authenticate_password(c, doc, owner))
            fz_throw(c, FZ_ERROR_GENERIC, "its password does not open it");
        out->pages = pdf_count_pages(c, doc);
        out->appended = doc->num_xref_sections > 1 && !pdf_was_repaired(c, doc);
        if (out->appended) {
            for (const pdf_xref_subsec* sub = doc->xref_sections[0].subsec; sub; sub = sub->next) {
                for (int k = 0; k < sub->len && !pdf_was_repaired(c, doc); ++k) {
                    const int num = sub->start + k;
                    if (num <= 0 || !isInUse(sub->table[k]))
                        continue;
                    obj = pdf_load_object(c, doc, num);
                    decodeWrittenStream(c, doc, obj, num, out);
                    pdf_drop_obj(c, obj);
                    obj = nullptr;
                }
            }
        } else {
            const int n = pdf_xref_len(c, doc);
            for (int i = 1; i < n && !pdf_was_repaired(c, doc); ++i) {
                const pdf_xref_entry* entry = pdf_get_xref_entry(c, doc, i);
                if (!entry || !isInUse(*entry))
                    continue;
                obj = pdf_load_object(c, doc, i);
                decodeWrittenStream(c, doc, obj, i, out);
                pdf_drop_obj(c, obj);
                obj = nullptr;
            }
        }
        if (!pdf_was_repaired(c, doc))
            checkPageObjects(c, doc, out);
        out->repaired = pdf_was_repaired(c, doc);
    }
    fz_always(c)
    {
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

// Under the lock: the pages whose text was read and was not empty. MuPDF may repair a damaged
// file long after opening it, and a repair can lose an object read before (a stream whose end is
// missing swallows the object after it): a page shown with text that is written without any
// content lost what was shown.
std::vector<int> pagesWithText(DocCore* core)
{
    std::vector<int> pages;
    for (auto it = core->textsFirstRead.cbegin(); it != core->textsFirstRead.cend(); ++it) {
        if (!it->hasText)
            continue;
        const int index = pageNumberOfObject(ctx(), core, it.key());
        if (index >= 0)
            pages.push_back(index);
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

// Under the lock: by page index, the text pages showed when first read.
std::vector<std::pair<int, TextDigest>> textsFirstRead(DocCore* core)
{
    std::vector<std::pair<int, TextDigest>> texts;
    for (auto it = core->textsFirstRead.cbegin(); it != core->textsFirstRead.cend(); ++it) {
        const int index = pageNumberOfObject(ctx(), core, it.key());
        if (index >= 0)
            texts.emplace_back(index, it.value());
    }
    std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return texts;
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
    // The pages whose annotations were read (only these can have gained or lost any) and how many
    // their objects list: filled in when the model is brought into the objects, right after this.
    auto annotCounts = std::make_shared<std::vector<std::pair<int, int>>>();
    d->annotCountsToWrite = annotCounts;
    auto numbers = std::make_shared<WrittenNumbers>();
    d->writtenNumbersToWrite = numbers;
    return [core, user, owner, annotCounts, numbers](const QString& path, PDFError* error) {
        auto fail = [error](PDFErrorKind kind, const QString& why, int pageIndex = -1) {
            if (error)
                *error = {kind, why, pageIndex};
            return false;
        };
        if (!core)
            return fail(PDFErrorKind::NoContent, QStringLiteral("The document has no content."));
        int expectedPages = -1;
        ReadBack result;
        {
            std::lock_guard lock(core->mutex);
            MuError countError;
            expectedPages = countPages(ctx(), core->doc, &countError);
            result.pagesWithText = pagesWithText(core.get());
            result.textsToMatch = textsFirstRead(core.get());
        }
        result.annotCounts = *annotCounts;
        const QByteArray nativePath = FileNames::bytesFromFileName(path);
        MuError e;
        if (!readBack(ctx(), nativePath.constData(), user.constData(), owner.constData(), &result, &e))
            return fail(PDFErrorKind::WrittenUnreadable,
                        QStringLiteral("The written file does not read back as a PDF document (%1).").arg(e.text()));
        if (result.repaired)
            return fail(PDFErrorKind::WrittenUnreadable,
                        QStringLiteral("The written file is damaged: it reads back only after repair."));
        if (result.pages != expectedPages)
            return fail(
                PDFErrorKind::WrittenPageCountDiffers,
                QStringLiteral("The written file has %1 pages instead of %2.").arg(result.pages).arg(expectedPages));
        if (result.notAPage >= 0)
            return fail(PDFErrorKind::WrittenNotAPage,
                        QStringLiteral("Page %1 of the written file is no page.").arg(result.notAPage + 1),
                        result.notAPage);
        if (result.contentLost >= 0)
            return fail(PDFErrorKind::WrittenContentLost,
                        QStringLiteral("Page %1 of the written file has lost its content: the damaged file no longer "
                                       "holds what was shown of it.")
                            .arg(result.contentLost + 1),
                        result.contentLost);
        if (result.textDiffers >= 0)
            return fail(PDFErrorKind::WrittenTextDiffers,
                        QStringLiteral("Page %1 of the written file reads as other text than the document showed: the "
                                       "damaged file no longer holds what its text was drawn with.")
                            .arg(result.textDiffers + 1),
                        result.textDiffers);
        if (result.annotsDiffer >= 0)
            return fail(PDFErrorKind::WrittenAnnotationsDiffer,
                        QStringLiteral("Page %1 of the written file does not hold the annotations the document has.")
                            .arg(result.annotsDiffer + 1),
                        result.annotsDiffer);
        // A stream the document itself cannot decode was copied as it was read: the file did not
        // hold more of it before. It is looked up under its number in the document, which a
        // packed whole file does not keep.
        bool brokenBefore = false;
        if (result.undecodable) {
            const int num = numbers->inDocument(result.undecodable);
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
