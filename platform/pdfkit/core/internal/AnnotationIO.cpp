/*
 * Moves annotations between PDF dictionaries and RawAnnot values through MuPDF, and records their
 * looks as display lists. readAnnot fills a RawAnnot whose pointers lead into a RawAnnotBuffers,
 * so the values live until releaseBuffers. writeAnnot goes the other way: plain keys first, then,
 * when an appearance is wanted, the keys of the kind, a fresh MuPDF appearance and two corrections
 * to it (settleRect, dashAppearance). recordScratchAnnot chains writeAnnot and recordAnnot on a
 * throwaway document. The remaining functions work on a page's /Annots list, where objects are
 * matched by number and document. MuPDF errors pass through the helpers and are caught in the
 * outer functions.
 */
#include "pdfkit/core/internal/AnnotationIO.h"
#include "pdfkit/core/internal/AnnotPage.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <unordered_set>
#include <vector>

using zvmu::MuError;

namespace zvannotio {

int pageHoldsAnnot(fz_context* ctx, pdf_obj* page, pdf_obj* annot);
fz_rect boundsInsideAppearance(fz_context* ctx, pdf_obj* annot, fz_rect rect);

namespace {

// One row links a kind to its /Subtype name. kindForSubtype and subtypeForKind search the same
// table in opposite directions and take the first match, so a kind or a name listed twice would no
// longer convert back to itself.
struct KindName {
    AnnotKind kind;
    const char* name;
};
const KindName kKindNames[] = {
    {KindHighlight, "Highlight"}, {KindUnderline, "Underline"},
    {KindStrikeOut, "StrikeOut"}, {KindInk, "Ink"},
    {KindLine, "Line"},           {KindCircle, "Circle"},
    {KindSquare, "Square"},       {KindFreeText, "FreeText"},
    {KindText, "Text"},           {KindStamp, "Stamp"},
    {KindLink, "Link"},           {KindPopup, "Popup"},
};

// The index is the value kept in RawAnnot::lineEnding, so the order must not change. The 6 in
// lineEndingFromName and in writeKindKeys is this table's length and has to grow with it.
const char* const kLineEndings[] = {"None", "Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow"};
// The index is RawAnnot::borderStyle. Index 1, "D", is dashed, and readBorder, putBorder and
// dashAppearance test for that number directly. The table's length, 5, is repeated in
// styleFromName and putBorder.
const char* const kBorderStyles[] = {"S", "D", "B", "I", "U"};

// The string MuPDF hands out belongs to the object, so a copy is made that outlives it. The caller
// owns the copy and frees it with fz_free.
char* dupText(fz_context* ctx, pdf_obj* obj)
{
    const char* s = pdf_to_text_string(ctx, obj);
    return s ? fz_strdup(ctx, s) : nullptr;
}

// /RC may be a text string or a stream of text.
char* dupRichText(fz_context* ctx, pdf_obj* obj)
{
    if (pdf_is_string(ctx, obj))
        return dupText(ctx, obj);
    // Any other type of object counts as no rich text and gives null, not an error.
    if (!pdf_is_stream(ctx, obj))
        return nullptr;
    fz_buffer* buf = pdf_load_stream(ctx, obj);
    char* text = nullptr;
    fz_try(ctx)
    {
        unsigned char* data = nullptr;
        const size_t len = fz_buffer_storage(ctx, buf, &data);
        // Stream data carries no end mark, so one byte more is allocated for the zero. The bytes
        // must be copied before the buffer is dropped, because `data` points into it. If the
        // allocation throws, fz_always still drops the buffer.
        text = (char*)fz_malloc(ctx, len + 1);
        memcpy(text, data, len);
        text[len] = 0;
    }
    fz_always(ctx) fz_drop_buffer(ctx, buf);
    fz_catch(ctx) fz_rethrow(ctx);
    return text;
}

// The number of components tells the colour space: 1 is gray, 3 RGB, 4 CMYK, and 0 an explicit "no
// colour". An empty array therefore gives present = 1 with n = 0, which differs from a missing
// key, where `c` stays untouched. Arrays of other lengths are treated like a missing key.
void readColor(fz_context* ctx, pdf_obj* arr, RawColor* c)
{
    if (!pdf_is_array(ctx, arr))
        return;
    const int n = pdf_array_len(ctx, arr);
    if (n != 0 && n != 1 && n != 3 && n != 4)
        return;
    c->present = 1;
    c->n = n;
    for (int i = 0; i < n; ++i)
        c->v[i] = pdf_array_get_real(ctx, arr, i);
}

// The reverse of readColor: an absent colour removes the key, while a present one with n = 0
// writes an empty array, so both states survive a round trip.
void putColor(fz_context* ctx, pdf_obj* o, pdf_obj* key, const RawColor* c)
{
    if (!c->present) {
        pdf_dict_del(ctx, o, key);
        return;
    }
    pdf_obj* arr = pdf_dict_put_array(ctx, o, key, c->n);
    for (int i = 0; i < c->n; ++i)
        pdf_array_push_real(ctx, arr, c->v[i]);
}

// A missing or unknown name falls back to 0, solid. For an object that is not a name pdf_to_name
// gives an empty string, which matches no entry, so the strcmp needs no null check.
int styleFromName(pdf_obj* name, fz_context* ctx)
{
    const char* s = pdf_to_name(ctx, name);
    for (int i = 0; i < 5; ++i)
        if (!strcmp(s, kBorderStyles[i]))
            return i;
    return 0;
}

// Falls back to 0, "None", for a missing or unknown name, in the same way as styleFromName.
int lineEndingFromName(fz_context* ctx, pdf_obj* name)
{
    const char* s = pdf_to_name(ctx, name);
    for (int i = 0; i < 6; ++i)
        if (!strcmp(s, kLineEndings[i]))
            return i;
    return 0;
}

// The turn of a box's text: its /Rotate or, for a box that has none, the quarter turn its
// appearance's /Matrix gives the text (some programs turn only that).
int textTurn(fz_context* ctx, pdf_obj* o)
{
    // A numeric /Rotate decides even when it is 0, and is returned as written, without being
    // brought into 0 to 359. The matrix is consulted when there is no such number.
    pdf_obj* rotate = pdf_dict_get(ctx, o, PDF_NAME(Rotate));
    if (pdf_is_number(ctx, rotate))
        return pdf_to_int(ctx, rotate);
    pdf_obj* look = pdf_dict_getp(ctx, o, "AP/N");
    if (!pdf_is_stream(ctx, look) || !pdf_dict_get(ctx, look, PDF_NAME(Matrix)))
        return 0;
    // Only the four turning parts are compared, with a small tolerance for rounded decimals; the
    // shift in e and f does not matter. For example /Matrix [0 1 -1 0 50 20] gives 90, and [-1 0 0
    // -1 0 0] gives 180. A matrix that also scales or skews matches none of the three and counts
    // as unturned.
    const fz_matrix m = pdf_dict_get_matrix(ctx, look, PDF_NAME(Matrix));
    auto near = [](float v, float w) { return std::abs(v - w) < 1e-3f; };
    if (near(m.a, 0) && near(m.d, 0) && near(m.b, 1) && near(m.c, -1))
        return 90;
    if (near(m.a, -1) && near(m.d, -1) && near(m.b, 0) && near(m.c, 0))
        return 180;
    if (near(m.a, 0) && near(m.d, 0) && near(m.b, -1) && near(m.c, 1))
        return 270;
    return 0;
}

// Reads /BS, or the older /Border array.
void readBorder(fz_context* ctx, pdf_obj* o, RawAnnot* out)
{
    // /BS wins when both keys are there. Dashes are appended at out->dashCount, so `out` must come
    // in with a count of 0; at most 16 of them are taken. With neither key usable, hasBorder keeps
    // the value it came with.
    pdf_obj* bs = pdf_dict_get(ctx, o, PDF_NAME(BS));
    pdf_obj* border = pdf_dict_get(ctx, o, PDF_NAME(Border));
    if (pdf_is_dict(ctx, bs)) {
        out->hasBorder = 1;
        pdf_obj* w = pdf_dict_get(ctx, bs, PDF_NAME(W));
        // A /BS without a width means a width of 1, the PDF default, not 0.
        out->borderWidth = pdf_is_number(ctx, w) ? pdf_to_real(ctx, w) : 1;
        out->borderStyle = styleFromName(pdf_dict_get(ctx, bs, PDF_NAME(S)), ctx);
        pdf_obj* d = pdf_dict_get(ctx, bs, PDF_NAME(D));
        const int n = pdf_array_len(ctx, d);
        for (int i = 0; i < n && i < 16; ++i)
            out->dash[out->dashCount++] = pdf_array_get_real(ctx, d, i);
        // The test on `d` separates a missing /D from an empty one: the default pattern is filled
        // in for the missing one alone.
        if (out->borderStyle == 1 && out->dashCount == 0 && !d) {
            // A dashed border without a pattern dashes 3 on, 3 off.
            out->dash[0] = out->dash[1] = 3;
            out->dashCount = 2;
        }
    } else if (pdf_is_array(ctx, border) && pdf_array_len(ctx, border) >= 3) {
        out->hasBorder = 1;
        out->borderWidth = pdf_array_get_real(ctx, border, 2);
        // The fourth entry is optional; where it is missing the length comes out as 0 and the
        // border is solid. The older form has no style name, so the dashes decide: [0 0 1 [3 2]]
        // gives width 1, dashes 3 and 2 and style 1, while [0 0 1] gives width 1 and style 0.
        pdf_obj* d = pdf_array_get(ctx, border, 3);
        const int n = pdf_array_len(ctx, d);
        for (int i = 0; i < n && i < 16; ++i)
            out->dash[out->dashCount++] = pdf_array_get_real(ctx, d, i);
        out->borderStyle = out->dashCount ? 1 : 0;
    }
}

// Whether the object's border (its /BS, or the older /Border) is already the one asked for.
bool sameBorder(fz_context* ctx, pdf_obj* o, const RawAnnot* a)
{
    // Reading the old border through readBorder brings /BS and /Border to the same values, so a
    // border in the older form can equal one the model holds.
    RawAnnot old;
    readBorder(ctx, o, &old);
    // A box's border of no width is no border to the model, which gives none back.
    if (a->kind == KindFreeText && !a->hasBorder && old.hasBorder && old.borderWidth <= 0)
        return true;
    if (old.hasBorder != a->hasBorder)
        return false;
    if (!a->hasBorder)
        return true;
    // The comparison is exact: the smallest difference in width makes putBorder write the border
    // anew.
    if (old.borderWidth != a->borderWidth || old.borderStyle != a->borderStyle || old.dashCount != a->dashCount)
        return false;
    // The counts are known to be equal here, so reading old.dashCount entries of a->dash stays
    // within what is filled.
    return std::equal(old.dash, old.dash + old.dashCount, a->dash);
}

// Runs on the dictionary before the appearance is rebuilt, since MuPDF takes the width to draw
// from these keys.
void putBorder(fz_context* ctx, pdf_obj* o, const RawAnnot* a)
{
    // A border the model did not change keeps the form its file gave it.
    if (sameBorder(ctx, o, a))
        return;
    // From here on /BS alone describes the border. An old /Border left beside it could tell other
    // readers something different.
    pdf_dict_del(ctx, o, PDF_NAME(Border));
    // For these kinds a missing border does not mean none: PDF then assumes a width of 1. They get
    // an explicit /W 0 instead, while the other kinds simply lose their /BS.
    const int framed = a->kind == KindInk || a->kind == KindLine || a->kind == KindSquare || a->kind == KindCircle
                       || a->kind == KindFreeText;
    if (!a->hasBorder && !framed) {
        pdf_dict_del(ctx, o, PDF_NAME(BS));
        return;
    }
    pdf_obj* bs = pdf_dict_put_dict(ctx, o, PDF_NAME(BS), 3);
    pdf_dict_put(ctx, bs, PDF_NAME(Type), PDF_NAME(Border));
    if (!a->hasBorder) {
        // No border: nothing framed, and lines and strokes at their thinnest.
        pdf_dict_put_real(ctx, bs, PDF_NAME(W), 0);
        pdf_dict_put(ctx, bs, PDF_NAME(S), PDF_NAME(S));
        return;
    }
    pdf_dict_put_real(ctx, bs, PDF_NAME(W), a->borderWidth);
    // A style outside the table is written as solid, so the lookup below stays in range.
    const int style = (a->borderStyle >= 0 && a->borderStyle < 5) ? a->borderStyle : 0;
    pdf_dict_put_name(ctx, bs, PDF_NAME(S), kBorderStyles[style]);
    // Dash numbers are written for the dashed style alone; a pattern that comes with another style
    // is left out of the file.
    if (style == 1 && a->dashCount > 0) {
        pdf_obj* d = pdf_dict_put_array(ctx, bs, PDF_NAME(D), a->dashCount);
        for (int i = 0; i < a->dashCount; ++i)
            pdf_array_push_real(ctx, d, a->dash[i]);
    }
}

// Two handles are the same object when they are one pointer, or references with equal numbers in
// the same document. The document has to be compared because numbers repeat between files: object
// 5 of one has nothing to do with object 5 of another. Direct objects have no number and match by
// pointer alone.
int sameObject(fz_context* ctx, pdf_obj* a, pdf_obj* b)
{
    if (a == b)
        return 1;
    return pdf_is_indirect(ctx, a) && pdf_is_indirect(ctx, b) && pdf_to_num(ctx, a) == pdf_to_num(ctx, b)
           && pdf_get_bound_document(ctx, a) == pdf_get_bound_document(ctx, b);
}

// MuPDF keeps form widgets in a list apart from the other annotations, so both are searched. The
// result is borrowed from `page` and must not be used after the page is dropped. Null means that
// the loaded page does not have the object.
pdf_annot* findAnnot(fz_context* ctx, pdf_page* page, pdf_obj* obj)
{
    for (pdf_annot* a = pdf_first_annot(ctx, page); a; a = pdf_next_annot(ctx, a))
        if (sameObject(ctx, pdf_annot_obj(ctx, a), obj))
            return a;
    for (pdf_annot* a = pdf_first_widget(ctx, page); a; a = pdf_next_widget(ctx, a))
        if (sameObject(ctx, pdf_annot_obj(ctx, a), obj))
            return a;
    return nullptr;
}

// Where the stream sets round line caps ("1 J" on a line of its own), or -1.
long roundCapAt(const unsigned char* data, size_t len)
{
    // The match must start the stream or follow a line break, so that the end of a longer number
    // such as "11 J" is not taken for it. In "2 w\n1 J\n" the result is 4. The bound i + 3 < len
    // keeps the four bytes looked at inside the data, also for a stream shorter than that.
    for (size_t i = 0; i + 3 < len; ++i)
        if ((i == 0 || data[i - 1] == '\n') && data[i] == '1' && data[i + 1] == ' ' && data[i + 2] == 'J'
            && data[i + 3] == '\n')
            return long(i);
    return -1;
}

// Puts the dash pattern into a regenerated appearance: MuPDF draws every border solid. Set
// once at the start of the stream, it also dashes the line endings. Ink strokes get butt caps
// with it: MuPDF rounds their ends, and round caps on dashes as long as the line is wide close
// the gaps between them.
void dashAppearance(fz_context* ctx, pdf_document* doc, pdf_obj* o, const RawAnnot* a)
{
    // Nothing to do unless the border is dashed and has a pattern; solid and the other styles keep
    // the appearance MuPDF made.
    if (!a->hasBorder || a->borderStyle != 1 || a->dashCount == 0)
        return;
    pdf_obj* ap = pdf_dict_getp(ctx, o, "AP/N");
    if (!pdf_is_stream(ctx, ap))
        return;
    fz_buffer* old = nullptr;
    fz_buffer* buf = nullptr;
    fz_var(old);
    fz_var(buf);
    fz_try(ctx)
    {
        old = pdf_load_stream(ctx, ap);
        // The 64 is room for the dash operator and saves a reallocation; the buffer grows by
        // itself if a long pattern needs more.
        buf = fz_new_buffer(ctx, fz_buffer_storage(ctx, old, nullptr) + 64);
        fz_append_byte(ctx, buf, '[');
        // Dashes 3 and 3 come out as "[3 3] 0 d", with the pattern starting at offset 0.
        for (int i = 0; i < a->dashCount; ++i)
            fz_append_printf(ctx, buf, i ? " %g" : "%g", a->dash[i]);
        fz_append_string(ctx, buf, "] 0 d\n");
        unsigned char* data = nullptr;
        const size_t len = fz_buffer_storage(ctx, old, &data);
        const long cap = a->kind == KindInk ? roundCapAt(data, len) : -1;
        if (cap >= 0) {
            fz_append_data(ctx, buf, data, size_t(cap));
            fz_append_string(ctx, buf, "0 J\n");
            // Skips the four bytes of "1 J" and its line break, which "0 J" has just replaced.
            // With dashes 3 and 3, "2 w\n1 J\n0 0 m" becomes "[3 3] 0 d\n2 w\n0 J\n0 0 m".
            fz_append_data(ctx, buf, data + cap + 4, len - size_t(cap) - 4);
        } else {
            fz_append_data(ctx, buf, data, len);
        }
        // The contents of the same stream object are replaced, so its dictionary keeps the /BBox
        // that settleRect has set. The final 0 says that the new data is not compressed.
        pdf_update_stream(ctx, doc, ap, buf, 0);
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, old);
        fz_drop_buffer(ctx, buf);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

// A rectangle without area does not take part. [0 0 0 0] joined with [100 100 200 150] gives the
// second one as it is, not one stretched to the origin, which matters for an annotation that had
// no /Rect yet.
fz_rect unionRect(fz_rect a, fz_rect b)
{
    if (fz_is_empty_rect(a))
        return b;
    if (fz_is_empty_rect(b))
        return a;
    return fz_union_rect(a, b);
}

// Kinds whose strokes may reach past their bounds (line endings, wide ink, markup).
bool drawsPastBounds(AnnotKind kind)
{
    // settleRect uses this to choose between the model's bounds and the grown rectangle, and
    // writeAnnot to keep /Rect around an appearance it leaves alone. A new kind with strokes
    // outside its bounds belongs in this list.
    switch (kind) {
    case KindLine:
    case KindInk:
    case KindHighlight:
    case KindUnderline:
    case KindStrikeOut:
        return true;
    default:
        return false;
    }
}

// MuPDF sizes the rectangle of some kinds to what it drew. The model's bounds win where the
// drawing fits any rectangle (shapes, notes, stamps, free text); where strokes may reach past
// the bounds (lines with endings, ink, markup) the rectangle grows to hold them, and the
// appearance's box with it, so nothing is clipped or scaled.
void settleRect(fz_context* ctx, pdf_obj* o, const RawAnnot* a)
{
    if (!drawsPastBounds(a->kind)) {
        pdf_dict_put_rect(ctx, o, PDF_NAME(Rect), a->rect);
        return;
    }
    // This is the rectangle MuPDF left after drawing, so settleRect has to run after
    // pdf_update_annot and before anything else writes /Rect.
    const fz_rect drawn = pdf_dict_get_rect(ctx, o, PDF_NAME(Rect));
    const fz_rect r = unionRect(a->rect, drawn);
    pdf_dict_put_rect(ctx, o, PDF_NAME(Rect), r);
    // Readers scale the appearance's /BBox into /Rect, so both must grow together to keep the
    // scale at 1. Bounds of [100 100 200 110] and a drawing of [98 95 205 115] give [98 95 205
    // 115] for both. Under a matrix that turns or scales, the box is in other coordinates and is
    // not touched.
    pdf_obj* ap = pdf_dict_getp(ctx, o, "AP/N");
    if (pdf_is_stream(ctx, ap) && !pdf_dict_get(ctx, ap, PDF_NAME(Matrix)))
        pdf_dict_put_rect(ctx, ap, PDF_NAME(BBox), r);
    else if (pdf_is_stream(ctx, ap) && pdf_dict_get_matrix(ctx, ap, PDF_NAME(Matrix)).a == 1
             && pdf_dict_get_matrix(ctx, ap, PDF_NAME(Matrix)).d == 1)
        pdf_dict_put_rect(ctx, ap, PDF_NAME(BBox), r);
}

// Writes the keys that belong to one kind, from which MuPDF then draws the appearance. `annot`
// must not be null, because the free text branch sets its default appearance through it.
void writeKindKeys(fz_context* ctx, pdf_annot* annot, pdf_obj* o, const RawAnnot* a)
{
    switch (a->kind) {
    case KindHighlight:
    case KindUnderline:
    case KindStrikeOut: {
        pdf_obj* q = pdf_dict_put_array(ctx, o, PDF_NAME(QuadPoints), a->quadNumbers);
        for (int i = 0; i < a->quadNumbers; ++i)
            pdf_array_push_real(ctx, q, a->quads[i]);
        break;
    }
    case KindInk: {
        pdf_obj* list = pdf_dict_put_array(ctx, o, PDF_NAME(InkList), a->inkStrokes);
        // One pointer runs through the points of all strokes, which lie end to end. inkCounts
        // holds points, not numbers, hence the factor 2: counts of 2 and 1 take four numbers for
        // the first stroke and the next two for the second.
        const float* p = a->inkPoints;
        for (int s = 0; s < a->inkStrokes; ++s) {
            pdf_obj* stroke = pdf_array_push_array(ctx, list, a->inkCounts[s] * 2);
            for (int i = 0; i < a->inkCounts[s] * 2; ++i)
                pdf_array_push_real(ctx, stroke, *p++);
        }
        break;
    }
    case KindLine: {
        pdf_obj* l = pdf_dict_put_array(ctx, o, PDF_NAME(L), 4);
        for (float v : a->line)
            pdf_array_push_real(ctx, l, v);
        pdf_obj* le = pdf_dict_put_array(ctx, o, PDF_NAME(LE), 2);
        // An ending outside the table is written as "None".
        for (int v : a->lineEnding)
            pdf_array_push_name(ctx, le, kLineEndings[(v >= 0 && v < 6) ? v : 0]);
        break;
    }
    case KindCircle:
    case KindSquare:
        putColor(ctx, o, PDF_NAME(IC), &a->interior);
        break;
    case KindFreeText: {
        float rgb[3] = {0, 0, 0};
        int n = 3;
        if (a->fontColor.present && a->fontColor.n == 1) {
            n = 1;
            rgb[0] = a->fontColor.v[0];
        } else if (a->fontColor.present && a->fontColor.n == 3) {
            memcpy(rgb, a->fontColor.v, sizeof rgb);
        }
        // Writes /DA, from which MuPDF takes the font, size and colour of the text it lays out. An
        // empty font name becomes Helvetica's resource name.
        pdf_set_annot_default_appearance(ctx, annot, a->daFont[0] ? a->daFont : "Helv", a->fontSize, n, rgb);
        pdf_dict_put_int(ctx, o, PDF_NAME(Q), a->quadding);
        // MuPDF lays the text out in the box turned back by /Rotate and turns the appearance's
        // /Matrix by as much, as other programs write a box on a turned page.
        if (a->rotate)
            pdf_dict_put_int(ctx, o, PDF_NAME(Rotate), a->rotate);
        else
            pdf_dict_del(ctx, o, PDF_NAME(Rotate));
        if (a->defaultStyle)
            pdf_dict_put_text_string(ctx, o, PDF_NAME(DS), a->defaultStyle);
        else
            pdf_dict_del(ctx, o, PDF_NAME(DS));
        // Without rich text the key is left alone here, unlike /DS above: whether an old /RC goes
        // was already decided by dropRichText in writePlainKeys, which runs earlier.
        if (a->richText)
            pdf_dict_put_text_string(ctx, o, PDF_NAME(RC), a->richText);
        break;
    }
    case KindText:
        // An icon is named in any case; "Note" here and "Draft" for stamps are the values PDF
        // assumes when /Name is missing.
        pdf_dict_put_name(ctx, o, PDF_NAME(Name), a->iconName ? a->iconName : "Note");
        pdf_dict_put_bool(ctx, o, PDF_NAME(Open), a->open);
        break;
    case KindStamp:
        pdf_dict_put_name(ctx, o, PDF_NAME(Name), a->iconName ? a->iconName : "Draft");
        break;
    default:
        break;
    }
}

// Writes the keys that all kinds share, whether or not an appearance is made. A null text or a
// missing date or colour removes its key, so the dictionary ends up with what the model has and
// not with a leftover of the old value.
void writePlainKeys(fz_context* ctx, pdf_obj* o, const RawAnnot* a)
{
    pdf_dict_put_rect(ctx, o, PDF_NAME(Rect), a->rect);
    if (a->contents)
        pdf_dict_put_text_string(ctx, o, PDF_NAME(Contents), a->contents);
    else
        pdf_dict_del(ctx, o, PDF_NAME(Contents));
    // Must come before writeKindKeys, which may put a new /RC in its place.
    if (a->dropRichText)
        pdf_dict_del(ctx, o, PDF_NAME(RC));
    if (a->color.present)
        putColor(ctx, o, PDF_NAME(C), &a->color);
    else
        pdf_dict_del(ctx, o, PDF_NAME(C));
    if (a->author)
        pdf_dict_put_text_string(ctx, o, PDF_NAME(T), a->author);
    else
        pdf_dict_del(ctx, o, PDF_NAME(T));
    if (a->hasDate) {
        char date[40];
        pdf_format_date(ctx, a->date, date, sizeof date);
        pdf_dict_put_text_string(ctx, o, PDF_NAME(M), date);
    } else {
        pdf_dict_del(ctx, o, PDF_NAME(M));
    }
    // Replaces the whole flag word: a bit the caller did not carry over in a->flags is cleared in
    // the file.
    pdf_dict_put_int(ctx, o, PDF_NAME(F), a->flags);
}

} // namespace

// Unknown names become KindOther. readAnnot also keeps the name itself in `subtype`, from which
// writeAnnot can write such an annotation back under its own name.
AnnotKind kindForSubtype(const char* subtype)
{
    for (const KindName& k : kKindNames)
        if (!strcmp(k.name, subtype))
            return k.kind;
    return KindOther;
}

// Null for KindOther, which has no row in the table.
const char* subtypeForKind(AnnotKind kind)
{
    for (const KindName& k : kKindNames)
        if (k.kind == kind)
            return k.name;
    return nullptr;
}

// fz_free accepts null, so buffers that are partly filled can be released, and the reset at the
// end makes a second call harmless. A RawAnnot read with these buffers has dangling pointers
// afterwards.
void releaseBuffers(fz_context* ctx, RawAnnotBuffers* b)
{
    fz_free(ctx, b->contents);
    fz_free(ctx, b->richText);
    fz_free(ctx, b->author);
    fz_free(ctx, b->defaultStyle);
    fz_free(ctx, b->iconName);
    fz_free(ctx, b->uri);
    fz_free(ctx, b->quads);
    fz_free(ctx, b->inkPoints);
    fz_free(ctx, b->inkCounts);
    *b = RawAnnotBuffers();
}

// Missing keys mostly leave the defaults of `out`, so it should come in freshly constructed, as
// should `b`. Each allocation is stored in `b` as soon as it is made; if a later step throws,
// releaseBuffers finds it there. On failure `b` is empty again and the pointers in `out` must not
// be used.
bool readAnnot(fz_context* ctx, pdf_obj* o, RawAnnot* out, RawAnnotBuffers* b, MuError* e)
{
    const auto read = [&] {
        if (!pdf_is_dict(ctx, o))
            fz_throw(ctx, FZ_ERROR_GENERIC, "annotation is not a dictionary");
        fz_strlcpy(out->subtype, pdf_to_name(ctx, pdf_dict_get(ctx, o, PDF_NAME(Subtype))), sizeof out->subtype);
        out->kind = kindForSubtype(out->subtype);
        out->rect = pdf_dict_get_rect(ctx, o, PDF_NAME(Rect)); // pdf_to_rect orders the corners
        // outerRect keeps the file's /Rect, while `rect` gets the bounds worked out from the
        // appearance, which can differ where strokes reach past them.
        out->outerRect = out->rect;
        out->rect = boundsInsideAppearance(ctx, o, out->rect);
        if (pdf_dict_get(ctx, o, PDF_NAME(Contents)))
            out->contents = b->contents = dupText(ctx, pdf_dict_get(ctx, o, PDF_NAME(Contents)));
        if (pdf_dict_get(ctx, o, PDF_NAME(RC)))
            out->richText = b->richText = dupRichText(ctx, pdf_dict_get(ctx, o, PDF_NAME(RC)));
        readColor(ctx, pdf_dict_get(ctx, o, PDF_NAME(C)), &out->color);
        pdf_obj* ca = pdf_dict_get(ctx, o, PDF_NAME(CA));
        // A missing /CA means opaque. Values outside 0 to 1 are pulled to the nearer end.
        out->opacity = pdf_is_number(ctx, ca) ? fz_clamp(pdf_to_real(ctx, ca), 0, 1) : 1;
        readBorder(ctx, o, out);
        if (pdf_dict_get(ctx, o, PDF_NAME(T)))
            out->author = b->author = dupText(ctx, pdf_dict_get(ctx, o, PDF_NAME(T)));
        const char* m = pdf_dict_get_text_string(ctx, o, PDF_NAME(M));
        if (m && *m) {
            out->date = pdf_parse_date(ctx, m);
            // A time of 0 stands for "no date", so a date that parses to it is not kept.
            out->hasDate = out->date != 0;
        }
        out->flags = pdf_dict_get_int(ctx, o, PDF_NAME(F));
        out->hasAppearance = pdf_dict_getp(ctx, o, "AP/N") != nullptr;
        pdf_obj* popup = pdf_dict_get(ctx, o, PDF_NAME(Popup));
        // 0 means no popup; PDF never gives that number to an object in use.
        out->popupNum = pdf_is_indirect(ctx, popup) ? pdf_to_num(ctx, popup) : 0;

        pdf_obj* quads = pdf_dict_get(ctx, o, PDF_NAME(QuadPoints));
        // A quad is eight numbers, so an incomplete last one is cut off: 19 numbers give 16, and
        // fewer than 8 give no quads at all.
        const int nq = pdf_array_len(ctx, quads) / 8 * 8;
        if (nq > 0) {
            b->quads = (float*)fz_malloc(ctx, sizeof(float) * nq);
            for (int i = 0; i < nq; ++i)
                b->quads[i] = pdf_array_get_real(ctx, quads, i);
            out->quads = b->quads;
            out->quadNumbers = nq;
        }
        pdf_obj* ink = pdf_dict_get(ctx, o, PDF_NAME(InkList));
        const int strokes = pdf_array_len(ctx, ink);
        if (strokes > 0) {
            int total = 0;
            // Halving drops an unpaired last number. Strokes of 4 and 5 numbers count 2 points
            // each, so the total is 4. The loop that fills the buffer halves in the same way, and
            // the two must stay alike or it would run past the end.
            for (int s = 0; s < strokes; ++s)
                total += pdf_array_len(ctx, pdf_array_get(ctx, ink, s)) / 2;
            b->inkCounts = (int*)fz_malloc(ctx, sizeof(int) * strokes);
            // The extra point keeps the size above zero when all strokes are empty, so inkPoints
            // is not null while inkStrokes is positive.
            b->inkPoints = (float*)fz_malloc(ctx, sizeof(float) * 2 * (total + 1));
            float* p = b->inkPoints;
            for (int s = 0; s < strokes; ++s) {
                pdf_obj* stroke = pdf_array_get(ctx, ink, s);
                const int n = pdf_array_len(ctx, stroke) / 2;
                b->inkCounts[s] = n;
                for (int i = 0; i < n * 2; ++i)
                    *p++ = pdf_array_get_real(ctx, stroke, i);
            }
            out->inkPoints = b->inkPoints;
            out->inkCounts = b->inkCounts;
            out->inkStrokes = strokes;
        }
        pdf_obj* l = pdf_dict_get(ctx, o, PDF_NAME(L));
        // With fewer than four numbers the line keeps its default ends.
        if (pdf_array_len(ctx, l) >= 4)
            for (int i = 0; i < 4; ++i)
                out->line[i] = pdf_array_get_real(ctx, l, i);
        pdf_obj* le = pdf_dict_get(ctx, o, PDF_NAME(LE));
        // A single name in place of the usual pair is applied to both ends.
        if (pdf_is_name(ctx, le)) {
            out->lineEnding[0] = out->lineEnding[1] = lineEndingFromName(ctx, le);
        } else if (pdf_is_array(ctx, le)) {
            out->lineEnding[0] = lineEndingFromName(ctx, pdf_array_get(ctx, le, 0));
            out->lineEnding[1] = lineEndingFromName(ctx, pdf_array_get(ctx, le, 1));
        }
        readColor(ctx, pdf_dict_get(ctx, o, PDF_NAME(IC)), &out->interior);
        const char* da = pdf_dict_get_text_string(ctx, o, PDF_NAME(DA));
        if (da && *da) {
            const char* font = nullptr;
            float size = 12;
            int n = 0;
            float color[4] = {0, 0, 0, 0};
            // A nested tryMu, so that a malformed /DA costs just the font and colour and not the
            // whole annotation. Without it the error would end the outer read.
            if (!zvmu::tryMu(ctx, [&] { pdf_parse_default_appearance(ctx, da, &font, &size, &n, color); })) {
                font = nullptr;
                n = 0;
            }
            if (font)
                fz_strlcpy(out->daFont, font, sizeof out->daFont);
            // Size 0 in a /DA asks the reader to choose a size; the default in `out` is kept for
            // it.
            if (size > 0)
                out->fontSize = size;
            if (n == 1 || n == 3 || n == 4) {
                out->fontColor.present = 1;
                out->fontColor.n = n;
                memcpy(out->fontColor.v, color, sizeof color);
            }
        }
        if (pdf_dict_get(ctx, o, PDF_NAME(DS)))
            out->defaultStyle = b->defaultStyle = dupText(ctx, pdf_dict_get(ctx, o, PDF_NAME(DS)));
        out->quadding = pdf_dict_get_int(ctx, o, PDF_NAME(Q));
        // Only free text has a turn of its own; the other kinds get 0 even if they carry a
        // /Rotate.
        out->rotate = out->kind == KindFreeText ? textTurn(ctx, o) : 0;
        pdf_obj* name = pdf_dict_get(ctx, o, PDF_NAME(Name));
        if (pdf_is_name(ctx, name))
            out->iconName = b->iconName = fz_strdup(ctx, pdf_to_name(ctx, name));
        out->open = pdf_dict_get_bool(ctx, o, PDF_NAME(Open));
        pdf_obj* action = pdf_dict_get(ctx, o, PDF_NAME(A));
        // Other actions, such as a jump within the document, leave `uri` null.
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(URI)))
            out->uri = b->uri = dupText(ctx, pdf_dict_get(ctx, action, PDF_NAME(URI)));
    };
    if (zvmu::tryMu(ctx, read, e))
        return true;
    releaseBuffers(ctx, b);
    return false;
}

// Makes sure that /Annots, where present, is an array. A lone annotation dictionary is wrapped in
// a list of one; any other value that is not an array gives way to an empty list. A page without
// the key stays without it.
bool settleAnnotList(fz_context* ctx, pdf_document* doc, pdf_obj* page, MuError* e)
{
    pdf_obj* settled = nullptr;
    fz_var(settled);
    const bool ok = zvmu::tryMu(
        ctx,
        [&] {
            pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
            if (!annots || pdf_is_null(ctx, annots)) {
                // nothing to settle
            } else if (!pdf_is_array(ctx, annots)) {
                settled = pdf_new_array(ctx, doc, 1);
                if (pdf_is_dict(ctx, annots) && pdf_dict_get(ctx, annots, PDF_NAME(Subtype))) {
                    // Listed, an annotation must be an object of its own.
                    if (pdf_is_indirect(ctx, annots))
                        pdf_array_push(ctx, settled, annots);
                    else
                        pdf_array_push_drop(ctx, settled,
                                            pdf_add_object_drop(ctx, doc, pdf_deep_copy_obj(ctx, annots)));
                }
                pdf_dict_put(ctx, page, PDF_NAME(Annots), settled);
            }
            // An object listed more than once stays so: MuPDF and other readers draw it at each
            // place (each its text, where it has any), and the file keeps what they read. The
            // model reads it once (pageAnnotObjects), and the pages drawn here draw it once.
        },
        e);
    // The page dictionary holds its own reference to the new array, so this one is dropped on
    // success and failure alike. Dropping null does nothing.
    pdf_drop_obj(ctx, settled);
    return ok;
}

// Returns how many objects went into `out`, at most `cap`, or -1 on failure. The caller gets a
// reference to each and must drop it. Entries that are not references are passed over, since
// without an object number they could not be recognised later.
int pageAnnotObjects(fz_context* ctx, pdf_obj* page, pdf_obj** out, int cap, MuError* e)
{
    int n = 0;
    std::unordered_set<int> read; // object numbers (outside fz_try: a throw skips destructors)
    fz_var(n);
    const bool listed = zvmu::tryMu(
        ctx,
        [&] {
            pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
            const int len = pdf_array_len(ctx, annots);
            for (int i = 0; i < len && n < cap; ++i) {
                pdf_obj* a = pdf_array_get(ctx, annots, i);
                // insert reports whether the number is new, so a list of objects 5, 7, 5 gives 5
                // and 7, in the order of their first appearance.
                if (pdf_is_indirect(ctx, a) && pdf_is_dict(ctx, a) && read.insert(pdf_to_num(ctx, a)).second)
                    out[n++] = pdf_keep_obj(ctx, a);
            }
        },
        e);
    if (listed)
        return n;
    // A partial result is not handed out: the references taken before the error are given back.
    for (int i = 0; i < n; ++i)
        pdf_drop_obj(ctx, out[i]);
    return -1;
}

// With `obj` it updates that annotation; with null it creates one on page `number`. The result is
// a reference the caller must drop, or null with `e` set. With `appearance` at 0 no look is drawn
// and the kind's own keys are not written.
pdf_obj* writeAnnot(fz_context* ctx, pdf_document* doc, int number, pdf_obj* obj, const RawAnnot* a, int appearance,
                    MuError* e)
{
    pdf_page* page = nullptr;
    pdf_annot* created = nullptr;
    pdf_obj* result = nullptr;
    fz_var(page);
    fz_var(created);
    fz_var(result);
    fz_try(ctx)
    {
        page = zvmu::loadAnnotPage(ctx, doc, number, obj);
        pdf_annot* annot = nullptr;
        // `annot` may be null if the loaded page does not yield the object; then only the plain
        // keys below are written. The extra reference makes both paths return something the caller
        // owns.
        if (obj) {
            annot = findAnnot(ctx, page, obj);
            result = pdf_keep_obj(ctx, obj);
        } else if (a->kind == KindOther || a->kind == KindPopup || a->kind == KindLink) {
            // Kinds without an appearance of ours are plain dictionaries.
            pdf_obj* dict = pdf_add_new_dict(ctx, doc, 8);
            // Stored at once, so that the catch block can drop the new dictionary if one of the
            // next calls throws.
            result = dict;
            pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Annot));
            pdf_dict_put_name(ctx, dict, PDF_NAME(Subtype), a->subtype[0] ? a->subtype : "Text");
            pdf_dict_put(ctx, dict, PDF_NAME(P), page->obj);
            pdf_obj* annots = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
            if (!pdf_is_array(ctx, annots))
                annots = pdf_dict_put_array(ctx, page->obj, PDF_NAME(Annots), 1);
            pdf_array_push(ctx, annots, dict);
        } else {
            const enum pdf_annot_type type = pdf_annot_type_from_string(ctx, subtypeForKind(a->kind));
            // This call also enters the annotation in the page's /Annots, so no push is needed as
            // in the branch above. `created` is a reference of its own, dropped in fz_always.
            created = pdf_create_annot_raw(ctx, page, type);
            annot = created;
            result = pdf_keep_obj(ctx, pdf_annot_obj(ctx, annot));
        }
        pdf_obj* o = result;
        // The old rectangle has to be read before writePlainKeys overwrites it.
        const fz_rect placed = pdf_dict_get_rect(ctx, o, PDF_NAME(Rect));
        writePlainKeys(ctx, o, a);
        if (!appearance && drawsPastBounds(a->kind) && pdf_is_stream(ctx, pdf_dict_getp(ctx, o, "AP/N"))) {
            // The appearance stays as it is, and so does the rectangle that holds it: readers fit
            // the appearance into /Rect, and the bounds alone would shrink the drawing.
            pdf_dict_put_rect(ctx, o, PDF_NAME(Rect), unionRect(a->rect, placed));
        }
        if (appearance && annot) {
            pdf_dict_put_name(ctx, o, PDF_NAME(Subtype), subtypeForKind(a->kind));
            // The model keeps opacity in a colour's eight bits: a file's /CA that rounds to the
            // same is unchanged and stays as written.
            pdf_obj* ca = pdf_dict_get(ctx, o, PDF_NAME(CA));
            const float written = pdf_is_number(ctx, ca) ? pdf_to_real(ctx, ca) : 1;
            // Half of one step of 255, about 0.00196, plus a hair for float rounding. A file's 0.5
            // becomes 128 in the model, which is 0.50196 and lies right at that limit; thanks to
            // the 1e-6 it counts as unchanged.
            if (std::abs(written - a->opacity) > 0.5f / 255 + 1e-6f) {
                // Full opacity is the default, so it is expressed by leaving the key out.
                if (a->opacity < 1)
                    pdf_dict_put_real(ctx, o, PDF_NAME(CA), a->opacity);
                else
                    pdf_dict_del(ctx, o, PDF_NAME(CA));
            }
            writeKindKeys(ctx, annot, o, a);
            // The order matters from here. The old looks go, including those for hover and press,
            // which would still show earlier values; the border keys must be in place before MuPDF
            // draws. settleRect and dashAppearance come last because pdf_update_annot replaces
            // both the rectangle and the stream they correct.
            pdf_dict_del(ctx, o, PDF_NAME(AP));
            putBorder(ctx, o, a);
            pdf_dirty_annot(ctx, annot);
            pdf_update_annot(ctx, annot);
            settleRect(ctx, o, a);
            dashAppearance(ctx, doc, o, a);
        }
    }
    fz_always(ctx)
    {
        // Runs on success and failure; either pointer may still be null, which both calls accept.
        pdf_drop_annot(ctx, created);
        fz_drop_page(ctx, (fz_page*)page);
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        pdf_drop_obj(ctx, result);
        result = nullptr;
    }
    return result;
}

// Adds the annotation at the end of the page's list, creating the list if there is none. Attaching
// twice does not list it twice, and /P is set to this page either way.
bool attachAnnot(fz_context* ctx, pdf_obj* page, pdf_obj* annot, MuError* e)
{
    return zvmu::tryMu(
        ctx,
        [&] {
            pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
            if (!pdf_is_array(ctx, annots))
                annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 1);
            int present = 0;
            for (int i = 0; i < pdf_array_len(ctx, annots); ++i)
                present = present || sameObject(ctx, pdf_array_get(ctx, annots, i), annot);
            if (!present)
                pdf_array_push(ctx, annots, annot);
            pdf_dict_put(ctx, annot, PDF_NAME(P), page);
        },
        e);
}

bool detachAnnot(fz_context* ctx, pdf_obj* page, pdf_obj* annot, MuError* e)
{
    return zvmu::tryMu(
        ctx,
        [&] {
            pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
            // Runs from the back because a deletion moves the later entries down by one; going
            // forward would skip the entry after each hit. There is no early stop, so an object
            // listed several times is removed everywhere. The object itself stays in the document.
            for (int i = pdf_array_len(ctx, annots) - 1; i >= 0; --i)
                if (sameObject(ctx, pdf_array_get(ctx, annots, i), annot))
                    pdf_array_delete(ctx, annots, i);
        },
        e);
}

// A read that fails gives 0, the same answer as for an annotation that is not listed.
int pageHoldsAnnot(fz_context* ctx, pdf_obj* page, pdf_obj* annot)
{
    int found = 0;
    const bool read = zvmu::tryMu(ctx, [&] {
        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        for (int i = 0; i < pdf_array_len(ctx, annots) && !found; ++i)
            found = sameObject(ctx, pdf_array_get(ctx, annots, i), annot);
    });
    return read ? found : 0;
}

// Counts the raw entries, including repeated and direct ones, so it can exceed what
// pageAnnotObjects returns. A page without a list gives 0, and -1 is kept for failure.
int listedAnnotCount(fz_context* ctx, pdf_obj* page)
{
    int count = -1;
    const bool read = zvmu::tryMu(ctx, [&] { count = pdf_array_len(ctx, pdf_dict_get(ctx, page, PDF_NAME(Annots))); });
    return read ? count : -1;
}

std::set<int> listedAnnotNumbers(fz_context* ctx, pdf_obj* page)
{
    std::set<int> numbers;
    const bool read = zvmu::tryMu(ctx, [&] {
        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        // Direct entries have number 0 and are left out; the set also merges repeated ones.
        for (int i = 0, n = pdf_array_len(ctx, annots); i < n; ++i)
            if (const int num = pdf_to_num(ctx, pdf_array_get(ctx, annots, i)); num > 0)
                numbers.insert(num);
    });
    // Half a list could pass for a complete one, so a failed read gives an empty set.
    if (!read)
        numbers.clear();
    return numbers;
}

// Finds the annotation of `newPage` that stands at the same place as `annot` does on `oldPage`.
// Places count only references to dictionaries, on both sides. If the old list is 12, a direct
// dictionary, 15, then 15 has place 1, and in a new list of 31, 34 it corresponds to 34. The
// caller drops the result.
pdf_obj* counterpartAnnot(fz_context* ctx, pdf_obj* oldPage, pdf_obj* annot, pdf_obj* newPage)
{
    pdf_obj* result = nullptr;
    const bool found = zvmu::tryMu(ctx, [&] {
        pdf_obj* annots = pdf_dict_get(ctx, oldPage, PDF_NAME(Annots));
        int place = -1;
        for (int i = 0, k = 0; i < pdf_array_len(ctx, annots); ++i) {
            pdf_obj* a = pdf_array_get(ctx, annots, i);
            if (!pdf_is_indirect(ctx, a) || !pdf_is_dict(ctx, a))
                continue;
            if (sameObject(ctx, a, annot)) {
                place = k;
                break;
            }
            ++k;
        }
        pdf_obj* fresh = pdf_dict_get(ctx, newPage, PDF_NAME(Annots));
        for (int i = 0, k = 0; place >= 0 && i < pdf_array_len(ctx, fresh); ++i) {
            pdf_obj* a = pdf_array_get(ctx, fresh, i);
            if (!pdf_is_indirect(ctx, a) || !pdf_is_dict(ctx, a))
                continue;
            if (k++ == place) {
                // A different subtype at that place shows that the lists do not correspond, so
                // null is returned and not a wrong match.
                if (pdf_name_eq(ctx, pdf_dict_get(ctx, a, PDF_NAME(Subtype)),
                                pdf_dict_get(ctx, annot, PDF_NAME(Subtype))))
                    result = pdf_keep_obj(ctx, a);
                break;
            }
        }
    });
    return found ? result : nullptr;
}

// Null with `e` unset means that the page does not have the annotation; `bounds` is then left as
// it was. The caller drops the list.
fz_display_list* recordAnnot(fz_context* ctx, pdf_document* doc, int number, pdf_obj* obj, fz_rect* bounds, MuError* e)
{
    pdf_page* page = nullptr;
    fz_display_list* list = nullptr;
    fz_device* dev = nullptr;
    fz_var(page);
    fz_var(list);
    fz_var(dev);
    fz_try(ctx)
    {
        page = zvmu::loadAnnotPage(ctx, doc, number, obj);
        pdf_annot* annot = findAnnot(ctx, page, obj);
        if (annot) {
            *bounds = pdf_bound_annot(ctx, annot);
            list = fz_new_display_list(ctx, *bounds);
            dev = fz_new_list_device(ctx, list);
            // Recorded with the identity transform, so the list is in MuPDF's page space and any
            // zoom is applied when it is played back.
            pdf_run_annot(ctx, annot, dev, fz_identity, nullptr);
            // Closing completes the recording and may throw, so it belongs inside the try;
            // dropping the device in fz_always only releases it.
            fz_close_device(ctx, dev);
        }
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_page(ctx, (fz_page*)page);
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        fz_drop_display_list(ctx, list);
        list = nullptr;
    }
    return list;
}

// Shows how an annotation would look without touching `doc`: a new document gets one page with the
// same geometry, the annotation is written there with an appearance, and that is recorded. The
// caller drops the list.
fz_display_list* recordScratchAnnot(fz_context* ctx, pdf_document* doc, int number, const RawAnnot* a, fz_rect* bounds,
                                    MuError* e)
{
    pdf_document* scratch = nullptr;
    pdf_obj* source = nullptr;
    pdf_obj* page = nullptr;
    pdf_obj* made = nullptr;
    fz_display_list* list = nullptr;
    fz_var(scratch);
    fz_var(source);
    fz_var(page);
    fz_var(made);
    fz_var(list);
    fz_try(ctx)
    {
        // The boxes, turn and unit that make MuPDF's page space, so the look lands where the
        // real page would put it.
        source = zvmu::lookupPageObject(ctx, doc, number);
        scratch = pdf_create_document(ctx);
        // A page may take its boxes and its turn from a parent node, hence the inheritable lookup.
        // /UserUnit is not inheritable in PDF and is read from the page alone.
        const fz_rect media = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, source, PDF_NAME(MediaBox)));
        const int rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, source, PDF_NAME(Rotate)));
        // This only makes the page object; pdf_insert_page puts it into the document's page tree
        // once its boxes are complete.
        page = pdf_add_page(ctx, scratch, media, rotate, nullptr, nullptr);
        pdf_obj* crop = pdf_dict_get_inheritable(ctx, source, PDF_NAME(CropBox));
        if (pdf_is_array(ctx, crop))
            pdf_dict_put_rect(ctx, page, PDF_NAME(CropBox), pdf_to_rect(ctx, crop));
        pdf_obj* unit = pdf_dict_get(ctx, source, PDF_NAME(UserUnit));
        if (pdf_is_number(ctx, unit))
            pdf_dict_put_real(ctx, page, PDF_NAME(UserUnit), pdf_to_real(ctx, unit));
        pdf_insert_page(ctx, scratch, 0, page);
    }
    fz_always(ctx) pdf_drop_obj(ctx, source);
    fz_catch(ctx)
    {
        e->set(ctx);
        pdf_drop_obj(ctx, page);
        pdf_drop_document(ctx, scratch);
        // Returning is allowed in a fz_catch block, where the error frame is already gone; from
        // inside fz_try or fz_always it would corrupt MuPDF's error stack.
        return nullptr;
    }
    pdf_drop_obj(ctx, page);
    // Both calls catch their own errors and report them in `e`, so they need no fz_try here and
    // the drops below are reached in any case. Page 0 is the only page of the scratch document.
    made = writeAnnot(ctx, scratch, 0, nullptr, a, 1, e);
    if (made)
        list = recordAnnot(ctx, scratch, 0, made, bounds, e);
    pdf_drop_obj(ctx, made);
    pdf_drop_document(ctx, scratch);
    return list;
}

int hasAppearance(fz_context* ctx, pdf_obj* annot)
{
    int has = 0;
    const bool read = zvmu::tryMu(ctx, [&] { has = pdf_dict_getp(ctx, annot, "AP/N") != nullptr; });
    return read ? has : 0;
}

// Gives false, without touching the outputs, unless /Rect has exactly four entries. The width
// comes from /BS, then from the third entry of /Border, and is 1, the PDF default, when neither
// has one.
bool readDrawnBounds(fz_context* ctx, pdf_obj* annot, fz_rect* rect, double* borderWidth)
{
    bool read = false;
    const bool tried = zvmu::tryMu(ctx, [&] {
        pdf_obj* rectObj = pdf_dict_get(ctx, annot, PDF_NAME(Rect));
        if (pdf_array_len(ctx, rectObj) == 4) {
            *rect = pdf_to_rect(ctx, rectObj);
            pdf_obj* width = pdf_dict_getp(ctx, annot, "BS/W");
            if (!width)
                width = pdf_array_get(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Border)), 2);
            *borderWidth = width ? double(pdf_to_real(ctx, width)) : 1.0;
            read = true;
        }
    });
    return tried && read;
}

namespace {

// Each annotation object once, however often its page lists it: the model has it once, and a
// damaged page may list one text box 100,000 times (the file keeps the list as it is).
template <class Load>
fz_display_list* recordLoadedAnnotations(fz_context* ctx, pdf_document* doc, Load load,
                                         int (*skip)(pdf_obj*, void*), void* context, MuError* e)
{
    // Made before the fz_try, whose jumps would skip its destructor.
    std::vector<char> drawn(size_t(std::max(pdf_xref_len(ctx, doc), 0)), 0);
    // Answers true once per object number and marks it. Direct objects, with number 0, and numbers
    // beyond the table made above cannot be tracked and are drawn each time they are met.
    auto firstTime = [&](pdf_annot* a) {
        const int num = pdf_to_num(ctx, pdf_annot_obj(ctx, a));
        if (num <= 0 || size_t(num) >= drawn.size())
            return true;
        if (drawn[size_t(num)])
            return false;
        drawn[size_t(num)] = 1;
        return true;
    };
    // Widgets come after the other annotations and so lie on top of them. `skip` may be null;
    // otherwise a nonzero answer leaves the annotation out. It is asked before firstTime, so a
    // skipped one is not marked as drawn.
    auto draw = [&](pdf_page* page, fz_device* dev) {
        for (pdf_annot* a = pdf_first_annot(ctx, page); a; a = pdf_next_annot(ctx, a))
            if ((!skip || !skip(pdf_annot_obj(ctx, a), context)) && firstTime(a))
                pdf_run_annot(ctx, a, dev, fz_identity, nullptr);
        for (pdf_annot* a = pdf_first_widget(ctx, page); a; a = pdf_next_widget(ctx, a))
            if ((!skip || !skip(pdf_annot_obj(ctx, a), context)) && firstTime(a))
                pdf_run_annot(ctx, a, dev, fz_identity, nullptr);
    };
    // The callers differ just in `load`, which fetches the page; the drawing is shared.
    return zvmu::recordPageInto(ctx, load, draw, e);
}

} // namespace

fz_display_list* recordAnnotations(fz_context* ctx, pdf_document* doc, int number, int (*skip)(pdf_obj*, void*),
                                   void* context, MuError* e)
{
    return recordLoadedAnnotations(
        ctx, doc, [&] { return zvmu::loadPage(ctx, doc, number); }, skip, context, e);
}

// As recordAnnotations, but the page is loaded through loadAnnotPageIn with `area`.
fz_display_list* recordAnnotationsIn(fz_context* ctx, pdf_document* doc, int number, fz_rect area,
                                     int (*skip)(pdf_obj*, void*), void* context, MuError* e)
{
    return recordLoadedAnnotations(
        ctx, doc, [&] { return zvmu::loadAnnotPageIn(ctx, doc, number, area); }, skip, context, e);
}

} // namespace zvannotio
