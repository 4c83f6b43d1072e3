/*
 * Reads a document's page labels into one LabelSpec per page and writes such a list back as
 * ranges. readPageLabels has readRanges flatten the number tree through collect, sorts the ranges
 * by start page and gives each page its style, prefix and running number. writePageLabels goes the
 * other way, opening a range wherever a label does not continue the one before, and putRanges
 * replaces the whole tree. The code that calls MuPDF works on plain structs, because a MuPDF error
 * jumps past C++ destructors.
 */
#include "pdfkit/core/internal/MuTry.h"
#include "pdfkit/core/internal/Private.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

QString roman(int n, bool upper)
{
    static const std::pair<int, const char*> table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                        {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                        {5, "v"},    {4, "iv"},   {1, "i"}};
    QString out;
    // Huge numbers would make huge strings; the thousands are capped.
    int thousands = std::min(n / 1000, 50);
    out.fill(QLatin1Char('m'), thousands);
    n %= 1000;
    // The values descend and include the subtractive pairs, so taking the largest that fits is
    // enough: 994 goes cm, xc, iv, and 1994 gives mcmxciv.
    for (const auto& [value, text] : table)
        while (n >= value) {
            out += QLatin1String(text);
            n -= value;
        }
    return upper ? out.toUpper() : out;
}

// Counting from zero makes the letters wrap at 26: 28 gives repeat 2 and offset 1, so BB. n must
// be at least 1, which format() ensures.
QString letters(int n, bool upper)
{
    // A..Z, then AA..ZZ, AAA... (the letter repeated).
    const int repeat = std::min((n - 1) / 26 + 1, 50);
    const QChar c = QChar(char16_t((upper ? 'A' : 'a') + (n - 1) % 26));
    return QString(repeat, c);
}

} // namespace

QString LabelSpec::format() const
{
    const int n = std::max(1, number);
    switch (style) {
    case 'D':
        return prefix + QString::number(n);
    case 'R':
        return prefix + roman(n, true);
    case 'r':
        return prefix + roman(n, false);
    case 'A':
        return prefix + letters(n, true);
    case 'a':
        return prefix + letters(n, false);
    default:
        return prefix;
    }
}

// Lets writePageLabels extend a range: iii is continued by iv, but not by v or by a decimal 4.
bool LabelSpec::continuedBy(const LabelSpec& next) const
{
    return present && next.present && style == next.style && prefix == next.prefix && next.number == number + 1;
}

namespace {

// Filled inside fz_try, so it holds only plain data; a prefix is cut to 255 bytes.
struct RawRange {
    int start;
    char style;
    char prefix[256];
    int first;
};

// Collects (start index, range dictionary) pairs from the number tree into `out` (a PDF array
// of alternating integers and dictionaries). Depth-limited, and every node is visited once.
void collect(fz_context* ctx, pdf_obj* node, pdf_obj* out, pdf_obj* seen, int depth)
{
    if (!pdf_is_dict(ctx, node) || depth > 32)
        return;
    // Only indirect nodes have a number to remember, and they are what could lead back to an
    // ancestor; nested direct nodes are bounded by the depth.
    if (pdf_is_indirect(ctx, node)) {
        const int num = pdf_to_num(ctx, node);
        for (int i = 0; i < pdf_array_len(ctx, seen); ++i)
            if (pdf_to_int(ctx, pdf_array_get(ctx, seen, i)) == num)
                return;
        pdf_array_push_int(ctx, seen, num);
    }
    pdf_obj* nums = pdf_dict_get(ctx, node, PDF_NAME(Nums));
    const int n = pdf_array_len(ctx, nums);
    // A pair of the wrong types is dropped whole and a trailing key without a value is not read,
    // so out keeps strictly alternating keys and dictionaries.
    for (int i = 0; i + 1 < n; i += 2) {
        pdf_obj* key = pdf_array_get(ctx, nums, i);
        pdf_obj* value = pdf_array_get(ctx, nums, i + 1);
        if (pdf_is_int(ctx, key) && pdf_is_dict(ctx, value)) {
            pdf_array_push(ctx, out, key);
            pdf_array_push(ctx, out, value);
        }
    }
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    for (int i = 0; i < pdf_array_len(ctx, kids); ++i)
        collect(ctx, pdf_array_get(ctx, kids, i), out, seen, depth + 1);
}

// Reads up to `cap` ranges into `ranges`; answers how many, or -1 when there is no tree.
int readRanges(fz_context* ctx, pdf_document* doc, RawRange* ranges, int cap)
{
    pdf_obj* pairs = nullptr;
    pdf_obj* seen = nullptr;
    int count = -1;
    // These change inside fz_try and are read after a possible jump; without fz_var their values
    // could be lost.
    fz_var(pairs);
    fz_var(seen);
    fz_var(count);
    fz_try(ctx)
    {
        pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/PageLabels");
        if (pdf_is_dict(ctx, root)) {
            pairs = pdf_new_array(ctx, doc, 16);
            seen = pdf_new_array(ctx, doc, 4);
            collect(ctx, root, pairs, seen, 0);
            count = 0;
            for (int i = 0; i + 1 < pdf_array_len(ctx, pairs) && count < cap; i += 2) {
                pdf_obj* dict = pdf_array_get(ctx, pairs, i + 1);
                RawRange* r = &ranges[count];
                r->start = pdf_to_int(ctx, pdf_array_get(ctx, pairs, i));
                const char* s = pdf_to_name(ctx, pdf_dict_get(ctx, dict, PDF_NAME(S)));
                // Anything but one of the five style letters counts as no style. s[0] is tested
                // first because strchr would also find the terminating zero.
                r->style = (s[0] && !s[1] && strchr("DRrAa", s[0])) ? s[0] : 0;
                fz_strlcpy(r->prefix, pdf_to_text_string(ctx, pdf_dict_get(ctx, dict, PDF_NAME(P))), sizeof r->prefix);
                pdf_obj* st = pdf_dict_gets(ctx, dict, "St");
                r->first = pdf_is_int(ctx, st) ? pdf_to_int(ctx, st) : 1;
                ++count;
            }
        }
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, pairs);
        pdf_drop_obj(ctx, seen);
    }
    fz_catch(ctx)
    {
        fz_warn(ctx, "cannot read page labels: %s", fz_caught_message(ctx));
        count = -1;
    }
    return count;
}

} // namespace

// hadLabels must not be null; it ends up true only if at least one range starts on an existing
// page. The result has one entry per page even when reading fails.
std::vector<LabelSpec> readPageLabels(fz_context* ctx, pdf_document* doc, int pageCount, bool* hadLabels)
{
    std::vector<LabelSpec> labels(size_t(std::max(pageCount, 0)));
    constexpr int kMaxRanges = 4096;
    // Left uninitialised: only the ranges read are touched, so a file with a few ranges does not
    // pay for clearing room for thousands.
    const std::unique_ptr<RawRange[]> raw(new RawRange[kMaxRanges]);
    const int n = readRanges(ctx, doc, raw.get(), kMaxRanges);
    *hadLabels = n > 0;
    if (n <= 0)
        return labels;
    // Later entries for the same start win; ranges out of the page range are ignored.
    std::map<int, RawRange> byStart;
    for (int i = 0; i < n; ++i)
        if (raw[i].start >= 0 && raw[i].start < pageCount)
            byStart[raw[i].start] = raw[i];
    // Pages before the first range have no numbering: their label is empty (as other readers
    // show them), which differs from a document without labels.
    const int firstStart = byStart.empty() ? pageCount : byStart.begin()->first;
    for (int p = 0; p < firstStart; ++p)
        labels[size_t(p)] = LabelSpec{.prefix = {}, .number = 1, .present = true, .style = 0};
    *hadLabels = !byStart.empty();
    // A range runs up to the next start or the last page: with 10 pages, style r at 0 and D at 4,
    // both counting from 1, give i to iv and then 1 to 6.
    for (auto it = byStart.begin(); it != byStart.end(); ++it) {
        const auto next = std::next(it);
        const int end = next == byStart.end() ? pageCount : next->first;
        const RawRange& r = it->second;
        const int first = r.first >= 1 ? r.first : 1;
        for (int p = it->first; p < end; ++p) {
            LabelSpec& l = labels[size_t(p)];
            l.present = true;
            l.style = r.style;
            l.prefix = QString::fromUtf8(r.prefix);
            // Saturate instead of overflowing on absurd start values.
            const long long number = (long long)first + (p - it->first);
            l.number = int(std::min<long long>(number, 1 << 30));
        }
    }
    return labels;
}

namespace {

struct OutRange {
    int start;
    char style;
    const char* prefix; // UTF-8, owned by the caller
    int first;
};

bool putRanges(fz_context* ctx, pdf_document* doc, const OutRange* ranges, int count, zvmu::MuError* e)
{
    return zvmu::tryMu(
        ctx,
        [&] {
            pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
            // No ranges means no labels at all, so the whole entry goes.
            if (count == 0) {
                pdf_dict_dels(ctx, root, "PageLabels");
            } else {
                // The root takes over the reference to the new dictionary, so tree is a borrowed
                // pointer and is not dropped.
                pdf_dict_puts_drop(ctx, root, "PageLabels", pdf_new_dict(ctx, doc, 1));
                pdf_obj* tree = pdf_dict_gets(ctx, root, "PageLabels");
                pdf_obj* nums = pdf_dict_put_array(ctx, tree, PDF_NAME(Nums), count * 2);
                for (int i = 0; i < count; ++i) {
                    pdf_array_push_int(ctx, nums, ranges[i].start);
                    pdf_obj* d = pdf_array_push_dict(ctx, nums, 3);
                    // Parts that say nothing are left out: no style means no numbering, and a
                    // missing St reads back as 1.
                    if (ranges[i].style) {
                        char s[2] = {ranges[i].style, 0};
                        pdf_dict_put_name(ctx, d, PDF_NAME(S), s);
                    }
                    if (ranges[i].prefix[0])
                        pdf_dict_put_text_string(ctx, d, PDF_NAME(P), ranges[i].prefix);
                    if (ranges[i].first != 1)
                        pdf_dict_puts_drop(ctx, d, "St", pdf_new_int(ctx, ranges[i].first));
                }
            }
        },
        e);
}

} // namespace

// Labels i, ii, 1, 2 become two ranges, starting at pages 0 and 2. A list whose labels are all
// absent still writes one decimal range from page 0.
bool writePageLabels(fz_context* ctx, pdf_document* doc, const std::vector<LabelSpec>& labels, zvmu::MuError* e)
{
    std::vector<QByteArray> prefixes;
    std::vector<OutRange> ranges;
    prefixes.reserve(labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        LabelSpec l = labels[i];
        if (!l.present) {
            // A page without a label of its own shows its position; write that down.
            l.present = true;
            l.style = 'D';
            l.prefix.clear();
            l.number = int(i) + 1;
        }
        if (i > 0) {
            LabelSpec prev = labels[i - 1];
            // The page before gets the same positional label, numbered i because its index is i -
            // 1; otherwise each page in an unlabelled run would open a range of its own.
            if (!prev.present) {
                prev = LabelSpec{.prefix = {}, .number = int(i), .present = true, .style = 'D'};
            }
            // Labels without a style show no number, so equal prefixes are enough to stay in one
            // range: readPageLabels gives number 1 to every page before the first range, which
            // continuedBy would refuse.
            if (prev.continuedBy(l) || (prev.style == 0 && l.style == 0 && prev.prefix == l.prefix && prev.present))
                continue;
        }
        prefixes.push_back(l.prefix.toUtf8());
        ranges.push_back(OutRange{int(i), l.style, nullptr, l.number});
    }
    // Each range has its prefix at the same index. The pointers are set once the list is complete,
    // and prefixes has to outlive putRanges, which reads them.
    for (size_t i = 0; i < ranges.size(); ++i)
        ranges[i].prefix = prefixes[i].constData();
    return putRanges(ctx, doc, ranges.data(), int(ranges.size()), e);
}
