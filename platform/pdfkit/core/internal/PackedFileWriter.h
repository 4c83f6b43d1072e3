#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <QByteArray>

#include "pdfkit/core/internal/MuTry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zvmu {

// A PDF file made as compactly as its objects allow: the objects that are not streams go into
// compressed object streams as they come, streams keep the bytes they are given, and the
// cross-reference table is a stream. Objects are numbered by the caller, from one without gaps,
// and must refer only to numbers the file will hold.
class PackedFileWriter {
public:
    // `count`: how many object numbers the caller gave out already (0 included); `version` as
    // pdf_version answers it; `expectedSize` reserves room.
    PackedFileWriter(fz_context* ctx, int count, int version, qsizetype expectedSize);

    // A number no object of the file has yet, for the caller to give one.
    int newNumber();

    // Object `num`, no stream, its references numbered as in the file.
    bool addObject(int num, pdf_obj* obj);
    // Object `num` on its own, outside the object streams: how a null object is written, which
    // MuPDF cannot read from an object stream.
    bool addPlainObject(int num, pdf_obj* obj);
    // Stream `num`: its dictionary (its /Length is set here) and stored bytes.
    bool addStream(int num, pdf_obj* dict, const char* bytes, int64_t count);
    // The whole file, its trailer holding `trailer`'s entries but those that say where things
    // are in another file; empty where it cannot be made.
    QByteArray finish(pdf_obj* trailer);

private:
    bool flushObjectStream();

    fz_context* m_ctx;
    QByteArray m_out;
    struct XrefEntry {
        uint8_t type = 0; // 0 free, 1 at an offset, 2 in an object stream
        uint64_t field2 = 0;
        uint32_t field3 = 0;
    };
    std::vector<XrefEntry> m_entries;
    int m_nextNumber = 0;
    // The object stream being filled: "number offset" pairs, the objects' text, their numbers.
    QByteArray m_streamIndex;
    QByteArray m_streamObjects;
    std::vector<int> m_streamMembers;
};

// Deflated `data` at zlib's `level`, or empty where zlib fails.
QByteArray deflated(const QByteArray& data, int level = -1);

// Puts `replace(reference)` in place of every reference in `obj`'s direct arrays and dictionaries
// for which it answers an object (owned), and leaves those it answers none for. (An optional:
// MuPDF's null object is the null pointer.)
template <typename Replace>
bool replaceReferences(fz_context* ctx, pdf_obj* obj, Replace replace)
{
    std::vector<pdf_obj*> pending{obj};
    return tryMu(ctx, [&] {
        while (!pending.empty()) {
            pdf_obj* o = pending.back();
            pending.pop_back();
            if (pdf_is_indirect(ctx, o)) {
                continue; // not followed: that would parse the object it names
            }
            if (pdf_is_array(ctx, o)) {
                for (int i = 0, n = pdf_array_len(ctx, o); i < n; ++i) {
                    pdf_obj* item = pdf_array_get(ctx, o, i);
                    const std::optional<pdf_obj*> other =
                        pdf_is_indirect(ctx, item) ? replace(item) : std::optional<pdf_obj*>();
                    if (other)
                        pdf_array_put_drop(ctx, o, i, *other);
                    else
                        pending.push_back(item);
                }
            } else if (pdf_is_dict(ctx, o)) {
                for (int i = pdf_dict_len(ctx, o) - 1; i >= 0; --i) {
                    pdf_obj* value = pdf_dict_get_val(ctx, o, i);
                    const std::optional<pdf_obj*> other =
                        pdf_is_indirect(ctx, value) ? replace(value) : std::optional<pdf_obj*>();
                    if (other) {
                        pdf_dict_put_drop(ctx, o, pdf_dict_get_key(ctx, o, i), *other);
                    } else {
                        pending.push_back(value);
                    }
                }
            }
        }
    });
}

} // namespace zvmu
