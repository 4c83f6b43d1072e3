#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <memory>
#include <utility>
#include <vector>

// Copying pages and objects from one document into another. The caller holds both documents'
// locks. Each answers null/false on failure and fills the MuError.
namespace zvmu {

// Form fields already copied from the source into the destination, as pairs of object numbers
// (the source's field, its copy).
using FieldCopies = std::vector<std::pair<int, int>>;

// What copies from one source into one destination share while a PageGrafts holds them
// together: the copy map of what their pages share (fonts, images), the copies of the pages,
// annotations and form fields made so far, and the links that wait for a page still to come.
class CopySession;

// What becomes of a link that names its destination: looked up in the source and written out
// (pages going to another document), or kept as it is (a page waiting out of its document to go
// back, whose names are that document's).
enum class NamedLinks { Resolved, Kept };

// Copies `count` distinct page objects of `src` into `dst` as new indirect page objects that are
// not yet in dst's page tree; out[i] receives a kept reference to the copy of pages[i] (all null
// on failure). Objects the pages share are copied once. Annotations come along with their links
// to one another (a pop-up and its note, a reply and what it answers, a widget and its form
// field); the form fields of the pages' widgets join dst's form, a top-level field whose name
// dst's form already has taking a new one. References to pages that do not come along and to
// the source's page tree are cut. With `fieldCopies`, the pages' widgets join the copies listed
// there, and the fields copied now are added to it.
// A link leads to the copy of its page, with the destination's kind and numbers: a destination
// named in the source is looked up there, since dst's names stand for dst's own pages. A link
// to a page that does not come along leads nowhere (its /Dest or /A is left out) rather than to
// some page of dst.
// With `session` (made for these two documents), what earlier copies in it brought over is not
// copied again, annotations the source's pages share stay shared, and a link waits for its page
// until the session ends. A page the session copied already is copied anew, apart from it.
bool copyPagesInto(fz_context* ctx, pdf_document* dst, pdf_document* src, pdf_obj* const* pages, int count,
                   pdf_obj** out, MuError* e, FieldCopies* fieldCopies = nullptr, CopySession* session = nullptr,
                   NamedLinks named = NamedLinks::Resolved);
// The same for one page (kept reference, or null).
pdf_obj* copyPageInto(fz_context* ctx, pdf_document* dst, pdf_document* src, pdf_obj* page, MuError* e,
                      FieldCopies* fieldCopies = nullptr, CopySession* session = nullptr,
                      NamedLinks named = NamedLinks::Resolved);
// Puts the page's widgets back under their fields, and the top-level fields above them back into
// doc's form, where they are missing: a page that left the document and comes back may find a
// field of its name took their place.
void keepPageFieldsInForm(fz_context* ctx, pdf_document* doc, pdf_obj* page);
// Takes the widgets of page object `pageNum` out of their fields' /Kids, and a field left without
// kids out of the field above it or out of doc's form, for a page that leaves the document: other
// readers list a form's fields whatever pages their widgets are on. The widgets keep their
// /Parent, so keepPageFieldsInForm hangs them back.
void leavePageFieldsOutOfForm(fz_context* ctx, pdf_document* doc, int pageNum);
// Copies any object (an action dictionary, an annotation) into dst; references to pages,
// annotations and form fields are cut.
pdf_obj* copyObjectInto(fz_context* ctx, pdf_document* dst, pdf_obj* obj, MuError* e);

// While held, the pages copied into one document from another, one at a time, are copied as
// one: they share one copy of what they share in their source (fonts, images, forms drawn on
// each page, annotations), and their links lead to one another's copies. Pasting or dragging in
// many pages adds each shared object once, not once a page. A session is kept per source for as
// long as the holds last, no longer: the source's objects do not change under it meanwhile.
// Main thread; both documents' locks are held while a session is used.
class PageGrafts {
public:
    PageGrafts() = default;
    ~PageGrafts();
    PageGrafts(const PageGrafts&) = delete;
    PageGrafts& operator=(const PageGrafts&) = delete;

    // Holds nest; the sessions end with the last release.
    void hold() { ++m_holds; }
    void release();
    // The session for copies from `source` into `dst`, under both locks; null while nothing is
    // held (each copy stands alone) or where none can be made.
    CopySession* sessionFor(const DocCorePtr& dst, const DocCorePtr& source);
    // After a copy in the session failed, which may have left it naming objects half made.
    void forget(const DocCorePtr& dst, const DocCorePtr& source);

private:
    void clear();
    struct Entry {
        DocCorePtr dst;
        DocCorePtr source;
        std::shared_ptr<CopySession> session;
    };
    std::vector<Entry> m_entries;
    int m_holds = 0;
};

} // namespace zvmu
