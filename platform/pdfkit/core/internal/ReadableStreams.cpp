#include "pdfkit/core/internal/ReadableStreams.h"

namespace zvmu {

namespace {

// Filters whose decoding MuPDF leaves to the image decoder: opening such a stream decoded does
// not answer its pixels, so its bytes cannot stand in for it.
bool decodedOnlyWhenDrawn(fz_context* c, pdf_obj* filter)
{
    static pdf_obj* const kImageOnly[] = {PDF_NAME(JPXDecode), PDF_NAME(JBIG2Decode)};
    const int n = pdf_is_array(c, filter) ? pdf_array_len(c, filter) : 1;
    for (int i = 0; i < n; ++i) {
        pdf_obj* name = pdf_is_array(c, filter) ? pdf_array_get(c, filter, i) : filter;
        for (pdf_obj* image : kImageOnly)
            if (pdf_name_eq(c, name, image))
                return true;
    }
    return false;
}

// The stream read through `stream` as far as it goes (kept buffer, or null), and whether it stopped
// short of its end.
fz_buffer* readBest(fz_context* c, fz_stream* stream, int* truncated)
{
    fz_buffer* buffer = fz_read_best(c, stream, 0, truncated, 0);
    *truncated = *truncated || stream->error;
    return buffer;
}

// Throws as MuPDF does: only inside fz_try.
bool keepDecoded(fz_context* c, pdf_document* doc, int num)
{
    fz_stream* stream = nullptr;
    fz_buffer* raw = nullptr;
    fz_buffer* decoded = nullptr;
    pdf_obj* obj = nullptr;
    int changed = 0;
    fz_var(stream);
    fz_var(raw);
    fz_var(decoded);
    fz_var(obj);
    fz_var(changed);
    fz_try(c)
    {
        obj = pdf_load_object(c, doc, num);
        if (!decodedOnlyWhenDrawn(c, pdf_dict_get(c, obj, PDF_NAME(Filter)))) {
            int rawTruncated = 0;
            fz_try(c)
            {
                stream = pdf_open_raw_stream_number(c, doc, num);
                raw = readBest(c, stream, &rawTruncated);
            }
            fz_catch(c) rawTruncated = 1;
            fz_drop_stream(c, stream);
            stream = nullptr;
            if (rawTruncated) {
                int decodedTruncated = 0;
                stream = pdf_open_stream_number(c, doc, num);
                decoded = readBest(c, stream, &decodedTruncated);
                // Nothing decoded keeps the stream as it is: there is nothing better to write.
                if (fz_buffer_storage(c, decoded, nullptr) > 0) {
                    pdf_update_stream(c, doc, obj, decoded, 0);
                    changed = 1;
                }
            }
        }
    }
    fz_always(c)
    {
        fz_drop_stream(c, stream);
        fz_drop_buffer(c, raw);
        fz_drop_buffer(c, decoded);
        pdf_drop_obj(c, obj);
    }
    fz_catch(c) changed = 0;
    return changed;
}

} // namespace

int keepDecodableContent(fz_context* ctx, pdf_document* doc)
{
    int changed = 0;
    int ok = 1;
    fz_var(changed);
    fz_var(ok);
    fz_try(ctx)
    {
        // The length may grow while objects are read (a repair): checked on every turn.
        for (int num = 1; num < pdf_xref_len(ctx, doc); ++num)
            if (pdf_obj_num_is_stream(ctx, doc, num) && keepDecoded(ctx, doc, num))
                ++changed;
    }
    fz_catch(ctx) ok = 0;
    return ok ? changed : -1;
}

} // namespace zvmu
