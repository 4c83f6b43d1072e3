/*
 * Builds a PDF in one growing buffer while noting in a table, indexed by object number, where each
 * object went. Streams and plain objects are appended at once with their offset; other objects
 * gather as text until a batch is full or the file is finished, then go out as one compressed
 * stream with a number of its own. Finishing flushes the last batch before it writes the
 * cross-reference stream, which comes last because it lists the objects before it and itself.
 */
#include "pdfkit/core/internal/PackedFileWriter.h"

#include "pdfkit/core/internal/MuTry.h"

#include <zlib.h>

#include <algorithm>

namespace zvmu {

namespace {

// As many objects to a stream as qpdf puts: a reader that wants one object inflates at most
// this many others with it.
constexpr int kObjectsPerStream = 100;

// An object's text as MuPDF prints it, without spaces it does not need.
bool appendObject(fz_context* ctx, pdf_obj* obj, QByteArray* out)
{
    char small[512];
    char* text = nullptr;
    size_t len = 0;
    // Set inside the try and read after it, so it must survive a longjmp. It ends up at `small`
    // or, where 512 bytes do not hold the text, at allocated memory that is freed below.
    fz_var(text);
    if (!tryMu(ctx, [&] { text = pdf_sprint_obj(ctx, small, sizeof small, &len, obj, 1, 0); }))
        return false;
    out->append(text, qsizetype(len));
    if (text != small)
        fz_free(ctx, text);
    return true;
}

// The trailer's entries that say where things are in the file it came from; the rest (the
// catalog, the document's information and identifier) go into the new file's trailer.
bool isLayoutKey(fz_context* ctx, pdf_obj* key)
{
    for (pdf_obj* name : {PDF_NAME(Size), PDF_NAME(Prev), PDF_NAME(XRefStm), PDF_NAME(Type), PDF_NAME(Index),
                          PDF_NAME(W), PDF_NAME(Filter), PDF_NAME(DecodeParms), PDF_NAME(Length)})
        if (pdf_name_eq(ctx, key, name))
            return true;
    return false;
}

} // namespace

// Even empty data packs to a few bytes (zlib's header and checksum), so an empty answer means
// failure, and the callers here test for that.
QByteArray deflated(const QByteArray& data, int level)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                  uLong(data.size()), level)
        != Z_OK)
        return {};
    out.truncate(qsizetype(size));
    return out;
}

// Numbers below `count` belong to the caller: with a count of 12 the table starts with entries 0
// to 11, and newNumber answers 12 next.
PackedFileWriter::PackedFileWriter(fz_context* ctx, int count, int version, qsizetype expectedSize)
    : m_ctx(ctx)
{
    // Object streams and cross-reference streams came with PDF 1.5, so 14 is raised to 15, while
    // 17 stays and is written as 1.7.
    version = std::max(version, 15);
    m_out.reserve(expectedSize + (1 << 16));
    m_out.append("%PDF-" + QByteArray::number(version / 10) + '.' + QByteArray::number(version % 10)
                 + "\n%\xC2\xB5\xC2\xB6\n\n");
    m_entries.assign(size_t(std::max(count, 1)), {});
    // The format wants object 0 free, with generation 65535.
    m_entries[0] = {0, 0, 65535};
    m_nextNumber = int(m_entries.size());
}

int PackedFileWriter::newNumber()
{
    const int num = m_nextNumber++;
    m_entries.resize(size_t(num) + 1);
    return num;
}

bool PackedFileWriter::addObject(int num, pdf_obj* obj)
{
    // Offsets count from the first object's text, not from the start of the stream. If object 7
    // prints as 20 bytes and 9 follows, the index reads "7 0 9 21 ", the newline after the text
    // making it 21.
    m_streamIndex.append(QByteArray::number(num) + ' ' + QByteArray::number(m_streamObjects.size()) + ' ');
    // field3 is the object's place in the batch; field2, the number of the stream holding it,
    // stays 0 until the flush takes that number.
    m_entries[size_t(num)] = {2, 0, uint32_t(m_streamMembers.size())};
    m_streamMembers.push_back(num);
    if (!appendObject(m_ctx, obj, &m_streamObjects))
        return false;
    m_streamObjects.append('\n');
    return int(m_streamMembers.size()) < kObjectsPerStream || flushObjectStream();
}

bool PackedFileWriter::addPlainObject(int num, pdf_obj* obj)
{
    // Taken before the append, so that the offset is that of the "N 0 obj" line.
    m_entries[size_t(num)] = {1, uint64_t(m_out.size()), 0};
    m_out.append(QByteArray::number(num) + " 0 obj\n");
    if (!appendObject(m_ctx, obj, &m_out))
        return false;
    m_out.append("\nendobj\n");
    return true;
}

bool PackedFileWriter::addStream(int num, pdf_obj* dict, const char* bytes, int64_t count)
{
    if (!tryMu(m_ctx, [&] { pdf_dict_put_int(m_ctx, dict, PDF_NAME(Length), count); }))
        return false;
    m_entries[size_t(num)] = {1, uint64_t(m_out.size()), 0};
    m_out.append(QByteArray::number(num) + " 0 obj\n");
    if (!appendObject(m_ctx, dict, &m_out))
        return false;
    m_out.append("\nstream\n");
    m_out.append(bytes, qsizetype(count));
    m_out.append("\nendstream\nendobj\n");
    return true;
}

bool PackedFileWriter::flushObjectStream()
{
    if (m_streamMembers.empty())
        return true;
    // The batch takes the next free number, so a caller must get further numbers from newNumber
    // and not count on from its last one.
    const int num = newNumber();
    m_streamIndex.append('\n');
    const qsizetype first = m_streamIndex.size();
    // The fastest compression: the objects' text compresses well at any level, and a long
    // document's object streams took a fifth of the packing at the default level (5% smaller).
    const QByteArray packed = deflated(m_streamIndex + m_streamObjects, Z_BEST_SPEED);
    if (packed.isEmpty())
        return false;
    for (int member : m_streamMembers)
        m_entries[size_t(member)].field2 = uint64_t(num);
    m_entries[size_t(num)] = {1, uint64_t(m_out.size()), 0};
    m_out.append(QByteArray::number(num) + " 0 obj\n<</Type/ObjStm/N " + QByteArray::number(m_streamMembers.size())
                 + "/First " + QByteArray::number(first) + "/Filter/FlateDecode/Length "
                 + QByteArray::number(packed.size()) + ">>\nstream\n");
    m_out.append(packed);
    m_out.append("\nendstream\nendobj\n");
    m_streamMembers.clear();
    m_streamIndex.clear();
    m_streamObjects.clear();
    return true;
}

// The cross-reference table as a stream, rows differenced against the row above (PNG "Up"),
// which leaves mostly zeros to compress.
QByteArray PackedFileWriter::finish(pdf_obj* trailer)
{
    // Must come first: it may take a number and append bytes, and both the number and the offset
    // below depend on that.
    if (!flushObjectStream())
        return {};
    const int num = newNumber();
    const uint64_t offset = uint64_t(m_out.size());
    m_entries[size_t(num)] = {1, offset, 0};
    uint64_t largest = 0;
    for (const XrefEntry& entry : m_entries)
        largest = std::max(largest, entry.field2);
    // The bytes needed for the largest field2: 70000 is still nonzero shifted by 8 and by 16 but
    // not by 24, so 3. The bound of 8 keeps the shift below 64 bits.
    int width = 1;
    while (width < 8 && (largest >> (8 * width)) != 0)
        ++width;
    // Two bytes are enough for field3: 65535 for object 0, otherwise a place below 100. A
    // predictor byte goes before each row, so a width of 3 gives 6 columns and 7 bytes stored.
    const int columns = 1 + width + 2;
    QByteArray rows(qsizetype(m_entries.size()) * (columns + 1), '\0');
    std::vector<uint8_t> previous(size_t(columns), 0), row(size_t(columns), 0);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const XrefEntry& entry = m_entries[i];
        row[0] = entry.type;
        for (int b = 0; b < width; ++b)
            row[size_t(1 + b)] = uint8_t(entry.field2 >> (8 * (width - 1 - b)));
        row[size_t(1 + width)] = uint8_t(entry.field3 >> 8);
        row[size_t(2 + width)] = uint8_t(entry.field3);
        char* out = rows.data() + qsizetype(i) * (columns + 1);
        out[0] = 2; // the "Up" predictor
        // The difference wraps modulo 256, as the reader's addition does: 3 below 250 is stored as
        // 9.
        for (int b = 0; b < columns; ++b)
            out[1 + b] = char(uint8_t(row[size_t(b)] - previous[size_t(b)]));
        // The old row becomes scratch space; the next turn overwrites all its columns.
        previous.swap(row);
    }
    const QByteArray packed = deflated(rows);
    if (packed.isEmpty())
        return {};
    QByteArray entries;
    for (int i = 0, n = pdf_dict_len(m_ctx, trailer); i < n; ++i) {
        pdf_obj* key = pdf_dict_get_key(m_ctx, trailer, i);
        if (isLayoutKey(m_ctx, key))
            continue;
        if (!appendObject(m_ctx, key, &entries))
            return {};
        entries.append(' ');
        if (!appendObject(m_ctx, pdf_dict_get_val(m_ctx, trailer, i), &entries))
            return {};
    }
    // /W and /Columns must agree with the row layout above, or a reader would split the rows in
    // the wrong places.
    m_out.append(QByteArray::number(num) + " 0 obj\n<</Type/XRef/Size " + QByteArray::number(num + 1) + "/W[1 "
                 + QByteArray::number(width) + " 2]" + entries + "/Filter/FlateDecode/DecodeParms<</Columns "
                 + QByteArray::number(columns) + "/Predictor 12>>/Length " + QByteArray::number(packed.size())
                 + ">>\nstream\n");
    m_out.append(packed);
    m_out.append("\nendstream\nendobj\nstartxref\n" + QByteArray::number(offset) + "\n%%EOF\n");
    // Gives the buffer away without a copy, so the writer is spent after this.
    return std::move(m_out);
}

} // namespace zvmu
