// What the page layer keeps for the annotation model above it: the hooks it calls, and which
// annotation objects renders on worker threads leave out.
#include "pdfkit/core/internal/AnnotationModelHooks.h"
#include "pdfkit/core/internal/AnnotationIO.h"
#include "pdfkit/core/internal/AnnotationPrivate.h"

#include <mutex>
#include <set>

using namespace zvmu;

namespace zvannot {

// Holds the one hook table and a mutex-guarded set of hidden annotations, shared by every thread.
// The model above adds and removes entries with hideFromRenders and showInRenders. The record
// functions pass skipHidden down as a callback, which looks up each annotation offered to it. The
// remaining functions run MuPDF object calls on the current thread's context.
ModelHooks& modelHooks()
{
    static ModelHooks hooks;
    return hooks;
}

namespace {

struct HiddenRegistry {
    std::mutex mutex;
    std::set<std::pair<pdf_document*, int>> hidden;
};

HiddenRegistry& hiddenRegistry()
{
    // Never deleted, so the mutex outlives static destruction and late calls still find it.
    static HiddenRegistry* registry = new HiddenRegistry;
    return *registry;
}

// Different references to one object give the same key; direct objects all have number 0 and would
// share one.
std::pair<pdf_document*, int> hiddenKey(pdf_obj* obj)
{
    return {pdf_get_bound_document(ctx(), obj), pdf_to_num(ctx(), obj)};
}

int skipHidden(pdf_obj* obj, void*)
{
    HiddenRegistry& r = hiddenRegistry();
    std::lock_guard lock(r.mutex);
    return r.hidden.count(hiddenKey(obj)) ? 1 : 0;
}

// The lock is released before recording starts, since skipHidden takes the same non-recursive
// mutex.
bool anyHidden(bool leaveOutHidden)
{
    if (!leaveOutHidden)
        return false;
    HiddenRegistry& r = hiddenRegistry();
    std::lock_guard lock(r.mutex);
    return !r.hidden.empty();
}

} // namespace

void hideFromRenders(pdf_obj* obj)
{
    HiddenRegistry& r = hiddenRegistry();
    std::lock_guard lock(r.mutex);
    // Hiding twice leaves one entry, so a single showInRenders undoes both.
    r.hidden.insert(hiddenKey(obj));
}

void showInRenders(pdf_obj* obj)
{
    HiddenRegistry& r = hiddenRegistry();
    std::lock_guard lock(r.mutex);
    r.hidden.erase(hiddenKey(obj));
}

fz_display_list* recordAnnotations(fz_context* c, pdf_document* doc, int number, bool leaveOutHidden, MuError* e)
{
    return zvannotio::recordAnnotations(c, doc, number, anyHidden(leaveOutHidden) ? skipHidden : nullptr, nullptr, e);
}

fz_display_list* recordAnnotationsIn(fz_context* c, pdf_document* doc, int number, fz_rect area, bool leaveOutHidden,
                                     MuError* e)
{
    return zvannotio::recordAnnotationsIn(c, doc, number, area, anyHidden(leaveOutHidden) ? skipHidden : nullptr,
                                          nullptr, e);
}

pdf_obj* keepObject(pdf_obj* obj)
{
    return pdf_keep_obj(ctx(), obj);
}

void dropObject(pdf_obj* obj)
{
    pdf_drop_obj(ctx(), obj);
}

int objectNumber(pdf_obj* obj)
{
    return pdf_to_num(ctx(), obj);
}

bool isIndirectObject(pdf_obj* obj)
{
    return pdf_is_indirect(ctx(), obj);
}

void dropDisplayList(fz_display_list* list)
{
    fz_drop_display_list(ctx(), list);
}

} // namespace zvannot
