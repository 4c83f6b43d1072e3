/*
 * Turns PDF destinations and actions into the plain structs RawDest and RawAction, and builds
 * destination arrays from them. parseDest and parseAction both go through parseDestImp, which
 * unwraps names, strings and dictionaries until it reaches an array, asking lookupNamedDest on the
 * way, and then reads the page, the view and its numbers. These two catch MuPDF's errors, warn and
 * give an empty destination or ActionNone, while lookupNamedDest and newDestArray let errors
 * through to the caller's fz_try.
 */
#include "pdfkit/core/internal/PdfTargets.h"

#include <cmath>
#include <cstring>

namespace zvmu {

namespace {

// Leaves both outputs alone when `v` is null or no number, so the caller has to start with `*has`
// at 0 for a missing value to read as unspecified.
void setNumber(fz_context* ctx, pdf_obj* v, float* out, int* has)
{
    if (pdf_is_number(ctx, v)) {
        *out = pdf_to_real(ctx, v);
        *has = 1;
    }
}

// The views other than /XYZ and how many numbers each takes.
struct FitView {
    const char* name;
    int count;
};
constexpr FitView kFitViews[] = {{"Fit", 0},  {"FitB", 0},  {"FitH", 1}, {"FitBH", 1},
                                 {"FitV", 1}, {"FitBV", 1}, {"FitR", 4}};

// Where `kind` names a view other than /XYZ, that view and its numbers into `out`.
void readFitView(fz_context* ctx, pdf_obj* dest, pdf_obj* kind, RawDest* out)
{
    for (const FitView& view : kFitViews) {
        if (!pdf_is_name(ctx, kind) || strcmp(pdf_to_name(ctx, kind), view.name) != 0)
            continue;
        // /XYZ is not in the table, so for it, as for an unknown view, `fit` stays empty and
        // newDestArray writes /XYZ.
        fz_strlcpy(out->fit, view.name, sizeof out->fit);
        out->fitCount = view.count;
        for (int i = 0; i < view.count; ++i) {
            pdf_obj* number = pdf_array_get(ctx, dest, 2 + i);
            // NaN keeps the place of a null or missing number, so newDestArray can write null
            // there again rather than 0.
            out->fitNumbers[i] = pdf_is_number(ctx, number) ? pdf_to_real(ctx, number) : NAN;
        }
        return;
    }
}

// Fills only what it finds and leaves the rest of `out` as it came, so callers pass a fresh
// RawDest, where page -1 means no page was found. Errors pass through to the caller.
void parseDestImp(fz_context* ctx, pdf_document* doc, pdf_obj* dest, RawDest* out, int depth)
{
    // A name can stand for another name, or a /D lead back to its own dictionary. Depths 0 to 8
    // are followed, and then the search ends without a result instead of recursing forever.
    if (depth > 8)
        return;
    if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest)) {
        pdf_obj* resolved = lookupNamedDest(ctx, doc, dest);
        if (resolved)
            parseDestImp(ctx, doc, resolved, out, depth + 1);
        return;
    }
    if (pdf_is_dict(ctx, dest)) {
        parseDestImp(ctx, doc, pdf_dict_get(ctx, dest, PDF_NAME(D)), out, depth + 1);
        return;
    }
    if (!pdf_is_array(ctx, dest) || pdf_array_len(ctx, dest) < 1)
        return;
    pdf_obj* target = pdf_array_get(ctx, dest, 0);
    // A page given as a number is an index as used for another file, so it is taken as it stands;
    // a page object is looked up in this document.
    if (pdf_is_int(ctx, target)) {
        out->page = pdf_to_int(ctx, target);
        out->pageIsRemote = 1;
    } else if (pdf_is_dict(ctx, target)) {
        out->page = pdf_lookup_page_number(ctx, doc, target);
    }
    pdf_obj* kind = pdf_array_get(ctx, dest, 1);
    // The views are kept twice: literally in `fit` and `fitNumbers` for writing back, and as a
    // position in x and y. [page /FitH 700] gives fitCount 1, fitNumbers[0] 700, and y 700 with
    // hasY 1.
    readFitView(ctx, dest, kind, out);
    if (pdf_name_eq(ctx, kind, PDF_NAME(XYZ))) {
        setNumber(ctx, pdf_array_get(ctx, dest, 2), &out->x, &out->hasX);
        setNumber(ctx, pdf_array_get(ctx, dest, 3), &out->y, &out->hasY);
        setNumber(ctx, pdf_array_get(ctx, dest, 4), &out->zoom, &out->hasZoom);
        // A zoom of 0 means "keep the current zoom" in PDF, so /XYZ 72 700 0 gives a position
        // without a zoom.
        if (out->hasZoom && out->zoom <= 0)
            out->hasZoom = 0;
    } else if (pdf_name_eq(ctx, kind, PDF_NAME(FitH)) || pdf_name_eq(ctx, kind, PDF_NAME(FitBH))) {
        setNumber(ctx, pdf_array_get(ctx, dest, 2), &out->y, &out->hasY);
    } else if (pdf_name_eq(ctx, kind, PDF_NAME(FitV)) || pdf_name_eq(ctx, kind, PDF_NAME(FitBV))) {
        setNumber(ctx, pdf_array_get(ctx, dest, 2), &out->x, &out->hasX);
    } else if (pdf_name_eq(ctx, kind, PDF_NAME(FitR))) {
        setNumber(ctx, pdf_array_get(ctx, dest, 2), &out->x, &out->hasX);
        // The numbers of /FitR are left, bottom, right, top: entries 2 and 5 are the top left
        // corner.
        setNumber(ctx, pdf_array_get(ctx, dest, 5), &out->y, &out->hasY);
    }
}

const char* fileSpecName(fz_context* ctx, pdf_obj* spec)
{
    if (pdf_is_string(ctx, spec))
        return pdf_to_text_string(ctx, spec);
    if (pdf_is_dict(ctx, spec)) {
        // /UF is the Unicode form of the file name and goes before /F.
        pdf_obj* uf = pdf_dict_get(ctx, spec, PDF_NAME(UF));
        if (uf)
            return pdf_to_text_string(ctx, uf);
        return pdf_to_text_string(ctx, pdf_dict_get(ctx, spec, PDF_NAME(F)));
    }
    return "";
}

} // namespace

// The destination a name or string stands for. A name belongs in the catalog's /Dests and a
// string in the /Dests name tree, but producers mix them up, and MuPDF's lookup compares a name
// with a tree's string keys as unequal and never reaches the tree when the catalog has /Dests:
// both places are asked, by the name's text. The tree is searched through its /Limits (MuPDF's
// lookup), never walked whole, so a manual's thousands of names cost each item a few steps.
pdf_obj* lookupNamedDest(fz_context* ctx, pdf_document* doc, pdf_obj* needle)
{
    const char* key = nullptr;
    size_t length = 0;
    if (pdf_is_name(ctx, needle)) {
        key = pdf_to_name(ctx, needle);
        length = strlen(key);
    } else {
        // For an object that is neither name nor string MuPDF gives an empty buffer and length 0,
        // so the check below answers null for it.
        key = pdf_to_str_buf(ctx, needle);
        length = pdf_to_str_len(ctx, needle);
    }
    if (length == 0)
        return nullptr;
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    // A string with a NUL byte in it is no key of the dictionary.
    pdf_obj* dests = pdf_dict_get(ctx, root, PDF_NAME(Dests));
    pdf_obj* found = pdf_is_dict(ctx, dests) && strlen(key) == length ? pdf_dict_gets(ctx, dests, key) : nullptr;
    if (found)
        return found;
    if (!pdf_is_dict(ctx, pdf_dict_get(ctx, pdf_dict_get(ctx, root, PDF_NAME(Names)), PDF_NAME(Dests))))
        return nullptr;
    // The tree's keys are strings, so a name has to be made into one before it is looked up. It is
    // ours and is dropped whether the lookup succeeds or throws.
    pdf_obj* text = pdf_new_string(ctx, key, length);
    fz_var(found);
    fz_try(ctx) found = pdf_lookup_name(ctx, doc, PDF_NAME(Dests), text);
    fz_always(ctx) pdf_drop_obj(ctx, text);
    fz_catch(ctx) fz_rethrow(ctx);
    return found;
}

void parseDest(fz_context* ctx, pdf_document* doc, pdf_obj* dest, RawDest* out)
{
    *out = RawDest();
    fz_try(ctx) parseDestImp(ctx, doc, dest, out, 0);
    fz_catch(ctx)
    {
        fz_warn(ctx, "ignoring a broken destination: %s", fz_caught_message(ctx));
        *out = RawDest();
    }
}

void parseAction(fz_context* ctx, pdf_document* doc, pdf_obj* action, RawAction* out)
{
    out->kind = ActionNone;
    out->text[0] = 0;
    out->subtype[0] = 0;
    out->obj = nullptr;
    out->dest = RawDest();
    // No branch may return from inside fz_try, as that would leave MuPDF's exception stack
    // unbalanced.
    fz_try(ctx)
    {
        if (pdf_is_dict(ctx, action)) {
            out->obj = action;
            pdf_obj* s = pdf_dict_get(ctx, action, PDF_NAME(S));
            // Set for every kind of action, not just ActionOther; empty where /S is missing or no
            // name.
            fz_strlcpy(out->subtype, pdf_to_name(ctx, s), sizeof out->subtype);
            if (pdf_name_eq(ctx, s, PDF_NAME(GoTo))) {
                out->kind = ActionGoTo;
                parseDestImp(ctx, doc, pdf_dict_get(ctx, action, PDF_NAME(D)), &out->dest, 0);
            } else if (pdf_name_eq(ctx, s, PDF_NAME(GoToR))) {
                out->kind = ActionGoToR;
                fz_strlcpy(out->text, fileSpecName(ctx, pdf_dict_get(ctx, action, PDF_NAME(F))), sizeof out->text);
                pdf_obj* d = pdf_dict_get(ctx, action, PDF_NAME(D));
                // A name or string here belongs to the other file. Looking it up in this document
                // could find an unrelated destination of the same name, so it is left unresolved.
                if (pdf_is_array(ctx, d))
                    parseDestImp(ctx, doc, d, &out->dest, 0);
                out->dest.pageIsRemote = 1;
            } else if (pdf_name_eq(ctx, s, PDF_NAME(URI))) {
                out->kind = ActionURI;
                // Takes the string's bytes as they are, whereas file names are converted to UTF-8.
                // Text beyond the buffer is cut off.
                fz_strlcpy(out->text, pdf_to_str_buf(ctx, pdf_dict_get(ctx, action, PDF_NAME(URI))), sizeof out->text);
            } else if (pdf_name_eq(ctx, s, PDF_NAME(Named))) {
                out->kind = ActionNamed;
                fz_strlcpy(out->text, pdf_to_name(ctx, pdf_dict_get(ctx, action, PDF_NAME(N))), sizeof out->text);
            } else {
                out->kind = ActionOther;
            }
        }
    }
    fz_catch(ctx)
    {
        fz_warn(ctx, "ignoring a broken action: %s", fz_caught_message(ctx));
        // Other fields may still hold what was read before the error, so callers have to look at
        // `kind` first.
        out->kind = ActionNone;
    }
}

// The caller owns the array returned and keeps its own reference to `page`.
pdf_obj* newDestArray(fz_context* ctx, pdf_document* doc, pdf_obj* page, int remoteIndex, const RawDest* d)
{
    // Five is the room to start with, not a limit: /FitR takes six entries and the array grows.
    pdf_obj* a = pdf_new_array(ctx, doc, 5);
    fz_try(ctx)
    {
        if (page)
            pdf_array_push(ctx, a, page);
        else
            pdf_array_push_int(ctx, a, remoteIndex);
        // A named view wins over x, y and zoom, which are then not written: moving such a
        // destination through them needs `fit` emptied first.
        if (d->fit[0]) {
            pdf_array_push_name(ctx, a, d->fit);
            // The bound of 4 is the size of `fitNumbers`, whatever `fitCount` says.
            for (int i = 0; i < d->fitCount && i < 4; ++i) {
                if (std::isnan(d->fitNumbers[i]))
                    pdf_array_push(ctx, a, PDF_NULL);
                else
                    pdf_array_push_real(ctx, a, d->fitNumbers[i]);
            }
        } else {
            // All three places are written, with null for what is unspecified, since a reader
            // tells them apart by position: y alone at 700 gives [page /XYZ null 700 null].
            pdf_array_push(ctx, a, PDF_NAME(XYZ));
            if (d->hasX)
                pdf_array_push_real(ctx, a, d->x);
            else
                pdf_array_push(ctx, a, PDF_NULL);
            if (d->hasY)
                pdf_array_push_real(ctx, a, d->y);
            else
                pdf_array_push(ctx, a, PDF_NULL);
            if (d->hasZoom)
                pdf_array_push_real(ctx, a, d->zoom);
            else
                pdf_array_push(ctx, a, PDF_NULL);
        }
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, a);
        fz_rethrow(ctx);
    }
    return a;
}

} // namespace zvmu
