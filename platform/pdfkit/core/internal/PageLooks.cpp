// A page's annotations' appearances and fonts, read for comparing two documents.
#include "pdfkit/core/internal/PageLooks.h"

#include "pdfkit/core/internal/MuTry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zvmu {

namespace {

uint64_t mix(uint64_t digest, uint64_t value)
{
    // FNV-1a over the value's bytes.
    for (int i = 0; i < 8; ++i) {
        digest ^= (value >> (8 * i)) & 0xff;
        digest *= 1099511628211ULL;
    }
    return digest;
}

uint64_t mixBytes(uint64_t digest, const unsigned char* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        digest ^= bytes[i];
        digest *= 1099511628211ULL;
    }
    return mix(digest, length);
}

uint64_t mixText(uint64_t digest, const char* text)
{
    return text ? mixBytes(digest, reinterpret_cast<const unsigned char*>(text), std::strlen(text)) : mix(digest, 0);
}

constexpr uint64_t kStart = 14695981039346656037ULL;

// What kind of object a value reads as, references followed: a reference to an object that is
// missing reads as none, one to the wrong object as that object's kind.
enum Kind : uint64_t { None = 1, Dict = 2, Stream = 3, Other = 4 };

uint64_t kindOf(fz_context* ctx, pdf_obj* obj)
{
    if (!obj || pdf_is_null(ctx, obj))
        return None;
    if (pdf_is_stream(ctx, obj))
        return Stream;
    return pdf_is_dict(ctx, obj) ? Dict : Other;
}

// A number kept to a hundredth, so that a writer's rounding of reals reads the same.
uint64_t numberValue(fz_context* ctx, pdf_obj* obj)
{
    return pdf_is_number(ctx, obj) ? uint64_t(int64_t(std::lround(pdf_to_real(ctx, obj) * 100))) : 0;
}

uint64_t mixNumbers(fz_context* ctx, uint64_t digest, pdf_obj* array)
{
    for (int i = 0, n = pdf_array_len(ctx, array); i < n; ++i)
        digest = mix(digest, numberValue(ctx, pdf_array_get(ctx, array, i)));
    return digest;
}

// A form as drawn: its kind, its box and its matrix.
uint64_t formDigest(fz_context* ctx, pdf_obj* form)
{
    uint64_t digest = mix(kStart, kindOf(ctx, form));
    if (!pdf_is_stream(ctx, form))
        return digest;
    digest = mixText(digest, pdf_to_name(ctx, pdf_dict_get(ctx, form, PDF_NAME(Subtype))));
    digest = mixNumbers(ctx, digest, pdf_dict_get(ctx, form, PDF_NAME(BBox)));
    return mixNumbers(ctx, digest, pdf_dict_get(ctx, form, PDF_NAME(Matrix)));
}

// An annotation's normal appearance: one form, or one a state (the states in any order, since a
// writer may order a dictionary's keys otherwise), and the state shown.
uint64_t appearanceDigest(fz_context* ctx, pdf_obj* annot)
{
    uint64_t digest = mix(kStart, kindOf(ctx, annot));
    pdf_obj* normal = pdf_dict_getp(ctx, annot, "AP/N");
    if (pdf_is_stream(ctx, normal) || !pdf_is_dict(ctx, normal))
        return mix(digest, formDigest(ctx, normal));
    uint64_t states = 0;
    for (int i = 0, n = pdf_dict_len(ctx, normal); i < n; ++i)
        states += mix(mixText(kStart, pdf_to_name(ctx, pdf_dict_get_key(ctx, normal, i))),
                      formDigest(ctx, pdf_dict_get_val(ctx, normal, i)));
    digest = mix(digest, states);
    return mixText(digest, pdf_to_name(ctx, pdf_dict_get(ctx, annot, PDF_NAME(AS))));
}

// A font descriptor and the program it names.
uint64_t descriptorDigest(fz_context* ctx, pdf_obj* descriptor)
{
    uint64_t digest = mix(kStart, kindOf(ctx, descriptor));
    if (!pdf_is_dict(ctx, descriptor))
        return digest;
    for (pdf_obj* key : {PDF_NAME(FontFile), PDF_NAME(FontFile2), PDF_NAME(FontFile3)}) {
        pdf_obj* program = pdf_dict_get(ctx, descriptor, key);
        digest = mix(digest, kindOf(ctx, program));
        if (pdf_is_stream(ctx, program)) {
            digest = mixText(digest, pdf_to_name(ctx, pdf_dict_get(ctx, program, PDF_NAME(Subtype))));
            for (pdf_obj* length : {PDF_NAME(Length1), PDF_NAME(Length2), PDF_NAME(Length3)})
                digest = mix(digest, numberValue(ctx, pdf_dict_get(ctx, program, length)));
        }
    }
    return digest;
}

// A font as MuPDF loads it: its kind and name, its descriptor and program, its encoding and its
// text mapping; for a composite font, its descendant's too.
uint64_t fontDigest(fz_context* ctx, pdf_obj* font)
{
    uint64_t digest = mix(kStart, kindOf(ctx, font));
    for (int level = 0; level < 2 && pdf_is_dict(ctx, font); ++level) {
        digest = mixText(digest, pdf_to_name(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype))));
        digest = mixText(digest, pdf_to_name(ctx, pdf_dict_get(ctx, font, PDF_NAME(BaseFont))));
        digest = mix(digest, descriptorDigest(ctx, pdf_dict_get(ctx, font, PDF_NAME(FontDescriptor))));
        digest = mix(digest, kindOf(ctx, pdf_dict_get(ctx, font, PDF_NAME(Encoding))));
        digest = mix(digest, kindOf(ctx, pdf_dict_get(ctx, font, PDF_NAME(ToUnicode))));
        font = pdf_array_get(ctx, pdf_dict_get(ctx, font, PDF_NAME(DescendantFonts)), 0);
    }
    return digest;
}

} // namespace

bool readPageLooks(fz_context* ctx, pdf_obj* page, PageLooks* out)
{
    out->appearances.clear();
    out->fonts.clear();
    if (!pdf_is_dict(ctx, page))
        return false;
    // The getters below follow references without throwing: a reference that cannot be read
    // reads as null.
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    for (int i = 0, n = pdf_array_len(ctx, annots); i < n; ++i) {
        pdf_obj* annot = pdf_array_get(ctx, annots, i);
        out->appearances.emplace_back(pdf_to_num(ctx, annot), appearanceDigest(ctx, annot));
    }
    pdf_obj* fonts = nullptr;
    if (!tryMu(ctx, [&] {
            fonts = pdf_dict_get(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)), PDF_NAME(Font));
        }))
        return false;
    for (int i = 0, n = pdf_dict_len(ctx, fonts); i < n; ++i) {
        // A font named as nothing (null, or a number the file lacks) is none: MuPDF draws and
        // reads its text with its own stand-in either way, as where there is no such entry, which
        // is how a writer may leave it.
        pdf_obj* font = pdf_dict_get_val(ctx, fonts, i);
        if (pdf_is_null(ctx, font))
            continue;
        const char* name = pdf_to_name(ctx, pdf_dict_get_key(ctx, fonts, i));
        out->fonts.emplace_back(name ? name : "", fontDigest(ctx, font));
    }
    std::sort(out->fonts.begin(), out->fonts.end());
    return true;
}

bool showsAsExpected(const PageLooks& written, const ExpectedLooks& expected)
{
    for (const auto& [place, appearance] : expected.appearances)
        if (place < 0 || size_t(place) >= written.appearances.size()
            || written.appearances[size_t(place)].second != appearance)
            return false;
    return written.fonts == expected.fonts;
}

} // namespace zvmu
