// Digests of the object graphs pages draw with, object numbers left out.
#include "pdfkit/core/internal/GraphDigest.h"

#include "pdfkit/core/internal/MuTry.h"

#include <xxhash.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace zvmu {

namespace {

// Deeper than any sound object nests: the walk gives up there.
constexpr int kDeepest = 400;

// What each kind of value starts its digest with.
enum Tag : uint64_t {
    Null = 1,
    Bool,
    Number,
    Name,
    String,
    Array,
    Dict,
    Stream,
    PageRef,
    BackRef,
    StreamBroken,
};

uint64_t mixed(uint64_t x)
{
    // The finaliser of MurmurHash3: every bit of the input moves every bit of the output.
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

struct Mixer {
    uint64_t a = 0x9e3779b97f4a7c15ULL;
    uint64_t b = 0x632be59bd9b4e019ULL;
    void add(uint64_t v)
    {
        a = mixed(a ^ v) + 0x9e3779b97f4a7c15ULL;
        b = mixed(b + v * 0x2545f4914f6cdd1dULL) ^ (a >> 7);
    }
    void add(const GraphDigest& d)
    {
        add(d.first);
        add(d.second);
    }
    void addBytes(const unsigned char* data, size_t size)
    {
        add(size);
        const XXH128_hash_t h = XXH3_128bits(data, size);
        add(h.low64);
        add(h.high64);
    }
    void addText(const char* text) { addBytes(reinterpret_cast<const unsigned char*>(text), text ? std::strlen(text) : 0); }
    GraphDigest digest(bool known) const { return {mixed(a), mixed(b ^ a), known}; }
};

// A number as a reader takes it: integers and reals alike (a writer may write 612.0 as 612), to a
// thousandth (a writer may round a real's last digits).
uint64_t numberValue(fz_context* c, pdf_obj* obj)
{
    if (pdf_is_int(c, obj))
        return uint64_t(pdf_to_int64(c, obj));
    const double value = pdf_to_real(c, obj);
    if (!std::isfinite(value))
        return 0x7ff0000000000000ULL;
    const double rounded = std::round(value);
    if (std::abs(value - rounded) < 1e-4 && std::abs(rounded) < 9e18)
        return uint64_t(int64_t(rounded));
    return uint64_t(int64_t(std::llround(std::clamp(value * 1000.0, -9e18, 9e18)))) ^ 0x8000000000000000ULL;
}

bool isPageOrNode(fz_context* c, pdf_obj* obj)
{
    pdf_obj* type = pdf_dict_get(c, obj, PDF_NAME(Type));
    return pdf_name_eq(c, type, PDF_NAME(Page)) || pdf_name_eq(c, type, PDF_NAME(Pages));
}

bool isImageFilter(fz_context* c, pdf_obj* name)
{
    return pdf_name_eq(c, name, PDF_NAME(DCTDecode)) || pdf_name_eq(c, name, PDF_NAME(DCT))
           || pdf_name_eq(c, name, PDF_NAME(JPXDecode)) || pdf_name_eq(c, name, PDF_NAME(JBIG2Decode))
           || pdf_name_eq(c, name, PDF_NAME(CCITTFaxDecode)) || pdf_name_eq(c, name, PDF_NAME(CCF));
}

// An image, or a stream whose data ends in an image's compression: its data is taken as stored.
bool isImageData(fz_context* c, pdf_obj* stream)
{
    if (pdf_name_eq(c, pdf_dict_get(c, stream, PDF_NAME(Subtype)), PDF_NAME(Image)))
        return true;
    pdf_obj* filter = pdf_dict_get(c, stream, PDF_NAME(Filter));
    if (pdf_is_array(c, filter))
        filter = pdf_array_get(c, filter, pdf_array_len(c, filter) - 1);
    return isImageFilter(c, filter);
}

// The data of stream `num`, stored or decoded; null where it cannot be read.
fz_buffer* streamData(fz_context* c, pdf_document* doc, int num, bool decoded)
{
    fz_buffer* data = nullptr;
    fz_var(data);
    tryMu(c, [&] { data = decoded ? pdf_load_stream_number(c, doc, num) : pdf_load_raw_stream_number(c, doc, num); });
    return data;
}

bool isStoredOnlyKey(fz_context* c, pdf_obj* key)
{
    return pdf_name_eq(c, key, PDF_NAME(Filter)) || pdf_name_eq(c, key, PDF_NAME(DecodeParms))
           || pdf_name_eq(c, key, PDF_NAME(DL));
}

} // namespace

uint64_t loadedFontDigest(fz_context* c, pdf_document* doc, pdf_obj* resources, pdf_obj* font)
{
    pdf_font_desc* desc = nullptr;
    fz_var(desc);
    if (!tryMu(c, [&] { desc = pdf_load_font(c, doc, resources, font); }) || !desc)
        return 0;
    Mixer m;
    m.addText(desc->font ? desc->font->name : "");
    const int numbers[] = {desc->flags,
                           desc->wmode,
                           desc->hmtx_len,
                           desc->vmtx_len,
                           desc->dhmtx.w,
                           desc->dvmtx.x,
                           desc->dvmtx.y,
                           desc->dvmtx.w,
                           int(desc->cid_to_gid_len),
                           int(desc->cid_to_ucs_len),
                           desc->is_embedded,
                           int(desc->missing_width * 100),
                           desc->font ? int(desc->font->flags.ft_substitute) : -1,
                           desc->font ? int(desc->font->flags.ft_stretch) : -1};
    for (int n : numbers)
        m.add(uint64_t(int64_t(n)));
    for (const pdf_cmap* cmap : {desc->encoding, desc->to_ttf_cmap, desc->to_unicode})
        m.addText(cmap ? cmap->cmap_name : "-");
    for (int i = 0; i < desc->hmtx_len; ++i) {
        m.add(uint64_t(int64_t(desc->hmtx[i].lo)));
        m.add(uint64_t(int64_t(desc->hmtx[i].hi)));
        m.add(uint64_t(int64_t(desc->hmtx[i].w)));
    }
    for (int i = 0; i < desc->vmtx_len; ++i) {
        m.add(uint64_t(int64_t(desc->vmtx[i].lo)));
        m.add(uint64_t(int64_t(desc->vmtx[i].hi)));
        m.add(uint64_t(int64_t(desc->vmtx[i].x)));
        m.add(uint64_t(int64_t(desc->vmtx[i].y)));
        m.add(uint64_t(int64_t(desc->vmtx[i].w)));
    }
    if (desc->cid_to_gid)
        m.addBytes(reinterpret_cast<const unsigned char*>(desc->cid_to_gid), desc->cid_to_gid_len * 2);
    if (desc->cid_to_ucs)
        m.addBytes(reinterpret_cast<const unsigned char*>(desc->cid_to_ucs), desc->cid_to_ucs_len * 2);
    pdf_drop_font(c, desc);
    return m.digest(true).first | 1;
}

// One walk from a value: the objects on the way down, for references back up, and the
// shallowest of them a reference inside reached back to.
struct GraphDigests::Walk {
    GraphDigests& owner;
    fz_context* c;
    // Keys of the value walked from that are not followed (an annotation's page and where a
    // link leads, which a page deletion changes on purpose).
    const std::vector<pdf_obj*>* skippedTopKeys = nullptr;
    std::vector<int> path;                    // object numbers, outermost first
    std::unordered_map<int, size_t> onPath;   // number -> place in path
    bool known = true;

    struct Result {
        GraphDigest digest;
        size_t reachesBackTo = SIZE_MAX; // the shallowest place in `path` referred back to
    };

    bool skipTopKey(pdf_obj* key) const
    {
        if (!skippedTopKeys)
            return false;
        for (pdf_obj* skipped : *skippedTopKeys)
            if (pdf_name_eq(c, key, skipped))
                return true;
        return false;
    }

    Result value(pdf_obj* obj, int depth)
    {
        if (depth > kDeepest) {
            known = false;
            return {};
        }
        if (pdf_is_indirect(c, obj))
            return reference(obj, depth);
        return direct(obj, -1, depth); // a stream is always an object of its own
    }

    Result reference(pdf_obj* ref, int depth)
    {
        const int num = pdf_to_num(c, ref);
        if (const auto up = onPath.find(num); up != onPath.end()) {
            Mixer m;
            m.add(BackRef);
            m.add(path.size() - up->second);
            return {m.digest(true), up->second};
        }
        if (const auto seen = owner.m_known.find(num); seen != owner.m_known.end())
            return {seen->second};
        pdf_obj* target = pdf_resolve_indirect(c, ref); // null where the object cannot be read
        if (pdf_is_dict(c, target) && isPageOrNode(c, target)) {
            Mixer m;
            m.add(PageRef);
            return {m.digest(true)};
        }
        const size_t place = path.size();
        path.push_back(num);
        onPath.emplace(num, place);
        // Asked of the reference: a resolved dictionary does not tell that it has a stream.
        Result result = direct(target, pdf_is_stream(c, ref) ? num : -1, depth);
        onPath.erase(num);
        path.pop_back();
        if (result.reachesBackTo >= place) {
            owner.m_known.emplace(num, result.digest);
            result.reachesBackTo = SIZE_MAX;
        }
        return result;
    }

    // `streamNum`: the object number of `obj` where it is a stream, else -1.
    Result direct(pdf_obj* obj, int streamNum, int depth)
    {
        Mixer m;
        size_t back = SIZE_MAX;
        auto take = [&m, &back](const Result& r) {
            m.add(r.digest);
            back = std::min(back, r.reachesBackTo);
        };
        if (!obj || pdf_is_null(c, obj)) {
            m.add(Null);
        } else if (pdf_is_bool(c, obj)) {
            m.add(Bool);
            m.add(uint64_t(pdf_to_bool(c, obj)));
        } else if (pdf_is_number(c, obj)) {
            m.add(Number);
            m.add(numberValue(c, obj));
        } else if (pdf_is_name(c, obj)) {
            m.add(Name);
            m.addText(pdf_to_name(c, obj));
        } else if (pdf_is_string(c, obj)) {
            m.add(String);
            m.addBytes(reinterpret_cast<const unsigned char*>(pdf_to_str_buf(c, obj)), pdf_to_str_len(c, obj));
        } else if (pdf_is_array(c, obj)) {
            m.add(Array);
            const int n = pdf_array_len(c, obj);
            m.add(uint64_t(n));
            for (int i = 0; i < n; ++i)
                take(value(pdf_array_get(c, obj, i), depth + 1));
        } else if (pdf_is_dict(c, obj)) {
            const bool stream = streamNum >= 0;
            const bool decoded = stream && owner.m_streams == Streams::decoded && !isImageData(c, obj);
            m.add(stream ? Stream : Dict);
            pdf_obj* type = pdf_dict_get(c, obj, PDF_NAME(Type));
            // Closer, a font is taken as MuPDF loads it, its entries naming nothing left out.
            const bool loaded = owner.m_streams == Streams::decoded && pdf_name_eq(c, type, PDF_NAME(Font));
            const bool font = !loaded && owner.m_streams == Streams::stored
                              && (pdf_name_eq(c, type, PDF_NAME(Font)) || pdf_name_eq(c, type, PDF_NAME(FontDescriptor)));
            std::vector<std::pair<const char*, pdf_obj*>> entries;
            entries.reserve(size_t(pdf_dict_len(c, obj)));
            for (int i = 0, n = pdf_dict_len(c, obj); i < n; ++i) {
                pdf_obj* key = pdf_dict_get_key(c, obj, i);
                if (stream && (pdf_name_eq(c, key, PDF_NAME(Length)) || (decoded && isStoredOnlyKey(c, key))))
                    continue;
                if (depth == 0 && skipTopKey(key))
                    continue;
                // An entry whose value is null, or names an object the file lacks, is no entry
                // for a reader (a writer may leave it out), but in a font: MuPDF takes /Widths
                // naming nothing as widths of 0 (the font's own where there is none), and a
                // composite font's descriptor naming nothing as one with its name alone. A closer
                // look leaves it out there too, and compares the font as loaded instead. Nor in
                // an annotation's /AP: MuPDF (and the program) draw one naming nothing as
                // nothing, and make a look of their own for one that has none.
                pdf_obj* val = pdf_dict_get_val(c, obj, i);
                const bool look = depth == 0 && skippedTopKeys && pdf_name_eq(c, key, PDF_NAME(AP));
                if (pdf_is_null(c, val) && !font && !look)
                    continue;
                const char* name = pdf_to_name(c, key);
                entries.emplace_back(name ? name : "", val);
            }
            std::sort(entries.begin(), entries.end(),
                      [](const auto& x, const auto& y) { return std::strcmp(x.first, y.first) < 0; });
            m.add(entries.size());
            for (const auto& [name, val] : entries) {
                m.addText(name);
                take(value(val, depth + 1));
            }
            if (loaded)
                m.add(loadedFontDigest(c, owner.m_doc, nullptr, obj));
            if (stream) {
                if (fz_buffer* data = streamData(c, owner.m_doc, streamNum, decoded)) {
                    unsigned char* bytes = nullptr;
                    const size_t size = fz_buffer_storage(c, data, &bytes);
                    m.addBytes(bytes, size);
                    fz_drop_buffer(c, data);
                } else {
                    m.add(StreamBroken);
                }
            }
        } else {
            m.add(0xdead);
        }
        return {m.digest(true), back};
    }
};

GraphDigests::GraphDigests(fz_context* c, pdf_document* doc, Streams streams)
    : m_ctx(c)
    , m_doc(doc)
    , m_streams(streams)
{
}

GraphDigest GraphDigests::ofPageContent(pdf_obj* page)
{
    // Looked up first, each on its own: an inheritance that leads round in a circle throws.
    page = pdf_resolve_indirect(m_ctx, page);
    std::array<pdf_obj*, 5> values{};
    bool read = true;
    values[0] = pdf_dict_get(m_ctx, page, PDF_NAME(Contents));
    const std::array<pdf_obj*, 3> inherited{PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox)};
    for (size_t i = 0; i < inherited.size(); ++i)
        read = tryMu(m_ctx, [&] { values[i + 1] = pdf_dict_get_inheritable(m_ctx, page, inherited[i]); }) && read;
    values[4] = pdf_dict_get(m_ctx, page, PDF_NAME(UserUnit));
    Walk walk{*this, m_ctx, nullptr, {}, {}, true};
    Mixer m;
    m.add(uint64_t(pdf_is_dict(m_ctx, page)));
    for (pdf_obj* value : values)
        m.add(walk.value(value, 0).digest);
    return m.digest(read && walk.known);
}

GraphDigest GraphDigests::ofAnnotation(pdf_obj* annot)
{
    static const std::vector<pdf_obj*> notFollowed{PDF_NAME(P), PDF_NAME(Dest), PDF_NAME(A), PDF_NAME(AA)};
    // A damaged /Annots may list one object thousands of times (the page itself, even, with its
    // own long list): each object is walked once.
    const int num = pdf_is_indirect(m_ctx, annot) ? pdf_to_num(m_ctx, annot) : 0;
    if (num > 0)
        if (const auto seen = m_annotations.find(num); seen != m_annotations.end())
            return seen->second;
    Walk walk{*this, m_ctx, nullptr, {}, {}, true};
    walk.skippedTopKeys = &notFollowed;
    Mixer m;
    // Walked from its own object, not kept with the values reached by number: what is kept
    // there must not depend on where the walk began.
    m.add(walk.direct(pdf_resolve_indirect(m_ctx, annot), -1, 0).digest);
    const GraphDigest digest = m.digest(walk.known);
    if (num > 0)
        m_annotations.emplace(num, digest);
    return digest;
}

GraphDigest GraphDigests::ofValue(pdf_obj* value)
{
    Walk walk{*this, m_ctx, nullptr, {}, {}, true};
    Mixer m;
    m.add(walk.value(value, 0).digest);
    return m.digest(walk.known);
}

} // namespace zvmu
