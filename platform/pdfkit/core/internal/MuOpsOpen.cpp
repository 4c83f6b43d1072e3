// Opening documents from files and memory, counting their pages, and checking passwords.
#include "pdfkit/core/internal/MuOps.h"

#include "pdfkit/core/internal/MuTry.h"
#include "pdfkit/core/internal/PageTreeCount.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zvmu {

namespace {

// The opened bytes of a file and the updates the document took after them, read one buffer at a
// time through its BackingFile (which may have moved them into a copy of their own meanwhile),
// ending as soon as its owner says stop.
struct StoppableFile {
    std::shared_ptr<const BackingFile> file;
    std::shared_ptr<const std::atomic<bool>> stop;
    unsigned char buffer[8192];
};

int nextFromFile(fz_context* ctx, fz_stream* stm, size_t)
{
    auto* file = static_cast<StoppableFile*>(stm->state);
    if (file->stop && file->stop->load(std::memory_order_relaxed))
        fz_throw(ctx, FZ_ERROR_GENERIC, "reading the file was stopped");
    const ssize_t n = file->file->readOpenedBytes(file->buffer, sizeof file->buffer, off_t(stm->pos));
    if (n < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", std::strerror(errno));
    stm->rp = file->buffer;
    stm->wp = file->buffer + n;
    stm->pos += n;
    if (n == 0)
        return EOF;
    return *stm->rp++;
}

// Where a seek of a stream of `size` bytes goes. fz_seek turns SEEK_CUR into SEEK_SET before it
// calls a stream's seek. Throws: only inside fz_try.
int64_t seekTarget(fz_context* ctx, int64_t offset, int whence, int64_t size)
{
    const int64_t at = whence == SEEK_END ? size + offset : offset;
    if (at < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the start of the file");
    return at;
}

// MuPDF seeks before each object it reads: one among the `held` bytes the stream read last,
// which end at its position (the next of a run of small objects), is read from them rather than
// read again. Whether `at` was.
bool seekAmongHeldBytes(fz_stream* stm, int64_t at, int64_t held)
{
    if (held <= 0 || at < stm->pos - held || at > stm->pos)
        return false;
    stm->rp = stm->wp - (stm->pos - at);
    return true;
}

void seekInFile(fz_context* ctx, fz_stream* stm, int64_t offset, int whence)
{
    auto* file = static_cast<StoppableFile*>(stm->state);
    const int64_t at = seekTarget(ctx, offset, whence, int64_t(file->file->readableSize()));
    // The buffer holds the bytes up to the position once a read filled it (none before).
    if (seekAmongHeldBytes(stm, at, stm->wp ? stm->wp - file->buffer : 0))
        return;
    stm->pos = at;
    stm->rp = stm->wp = file->buffer;
}

void dropFile(fz_context*, void* state)
{
    delete static_cast<StoppableFile*>(state);
}

// A document's bytes up to one size and an update written for them, as one stream.
struct BytesAndUpdate {
    std::shared_ptr<const BackingFile> file;
    int64_t baseSize = 0;
    fz_buffer* update = nullptr;
    unsigned char buffer[8192];
    // Where the bytes before the stream's position begin: the buffer, or the update's own storage.
    const unsigned char* window = buffer;
};

int nextFromBytesAndUpdate(fz_context* ctx, fz_stream* stm, size_t)
{
    auto* bytes = static_cast<BytesAndUpdate*>(stm->state);
    const int64_t at = stm->pos;
    if (at < bytes->baseSize) {
        const size_t wanted = size_t(std::min<int64_t>(int64_t(sizeof bytes->buffer), bytes->baseSize - at));
        const ssize_t n = bytes->file->readOpenedBytes(bytes->buffer, wanted, off_t(at));
        if (n <= 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", n < 0 ? std::strerror(errno) : "the file is shorter");
        stm->rp = bytes->buffer;
        stm->wp = bytes->buffer + n;
        bytes->window = bytes->buffer;
    } else {
        unsigned char* data = nullptr;
        const size_t size = fz_buffer_storage(ctx, bytes->update, &data);
        const size_t from = std::min(size_t(at - bytes->baseSize), size);
        stm->rp = data + from;
        stm->wp = data + size;
        bytes->window = stm->rp;
    }
    stm->pos += stm->wp - stm->rp;
    if (stm->rp == stm->wp)
        return EOF;
    return *stm->rp++;
}

void seekInBytesAndUpdate(fz_context* ctx, fz_stream* stm, int64_t offset, int whence)
{
    auto* bytes = static_cast<BytesAndUpdate*>(stm->state);
    const int64_t size = bytes->baseSize + int64_t(fz_buffer_storage(ctx, bytes->update, nullptr));
    const int64_t target = std::min(seekTarget(ctx, offset, whence, size), size);
    if (seekAmongHeldBytes(stm, target, stm->wp ? stm->wp - bytes->window : 0))
        return;
    stm->pos = target;
    stm->rp = stm->wp = bytes->buffer;
    bytes->window = bytes->buffer;
}

void dropBytesAndUpdate(fz_context* ctx, void* state)
{
    auto* bytes = static_cast<BytesAndUpdate*>(state);
    fz_drop_buffer(ctx, bytes->update);
    delete bytes;
}

// The document read through a stream of `state`, which the stream owns (and `drop`s) from the
// moment it is made.
pdf_document* openThrough(fz_context* ctx, void* state, fz_stream_next_fn* next, fz_stream_drop_fn* drop,
                          fz_stream_seek_fn* seek, MuError* e)
{
    fz_stream* stm = nullptr;
    pdf_document* doc = nullptr;
    fz_var(stm);
    fz_var(doc);
    fz_try(ctx)
    {
        stm = fz_new_stream(ctx, state, next, drop);
        stm->seek = seek;
        doc = pdf_open_document_with_stream(ctx, stm);
    }
    fz_always(ctx) fz_drop_stream(ctx, stm);
    fz_catch(ctx)
    {
        e->set(ctx);
        doc = nullptr;
    }
    return doc;
}

} // namespace

pdf_document* openWithUpdate(fz_context* ctx, std::shared_ptr<const BackingFile> file, size_t baseSize,
                             fz_buffer* update, MuError* e)
{
    auto* bytes = new BytesAndUpdate;
    bytes->file = std::move(file);
    bytes->baseSize = int64_t(baseSize);
    bytes->update = fz_keep_buffer(ctx, update);
    return openThrough(ctx, bytes, nextFromBytesAndUpdate, dropBytesAndUpdate, seekInBytesAndUpdate, e);
}

pdf_document* openFile(fz_context* ctx, const char* path, MuError* e)
{
    pdf_document* doc = nullptr;
    fz_var(doc);
    tryMu(
        ctx, [&] { doc = pdf_open_document(ctx, path); }, e);
    return doc;
}

pdf_document* openFile(fz_context* ctx, std::shared_ptr<const BackingFile> backing,
                       std::shared_ptr<const std::atomic<bool>> stop, MuError* e)
{
    auto* file = new StoppableFile;
    file->file = std::move(backing);
    file->stop = std::move(stop);
    return openThrough(ctx, file, nextFromFile, dropFile, seekInFile, e);
}

pdf_document* openMemory(fz_context* ctx, const unsigned char* data, size_t size, MuError* e)
{
    pdf_document* doc = nullptr;
    fz_buffer* buf = nullptr;
    fz_stream* stm = nullptr;
    fz_var(doc);
    fz_var(buf);
    fz_var(stm);
    fz_try(ctx)
    {
        buf = fz_new_buffer_from_copied_data(ctx, data, size);
        stm = fz_open_buffer(ctx, buf);
        doc = pdf_open_document_with_stream(ctx, stm);
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, stm);
        fz_drop_buffer(ctx, buf);
    }
    fz_catch(ctx)
    {
        e->set(ctx);
        doc = nullptr;
    }
    return doc;
}

int countPages(fz_context* ctx, pdf_document* doc, MuError* e)
{
    int n = -1;
    // A repeated page object is still one page per place in the tree, but no more places than
    // objects are believed (each would be allocated for).
    const bool counted = tryMu(
        ctx, [&] { n = fz_mini(settlePageCount(ctx, doc), pdf_xref_len(ctx, doc)); }, e);
    return counted ? n : -1;
}

bool opensEncryptedWithPassword(fz_context* ctx, const unsigned char* data, size_t size, const char* password)
{
    MuError e;
    pdf_document* doc = openMemory(ctx, data, size, &e);
    if (!doc)
        return false;
    int ok = 0;
    fz_var(ok);
    fz_try(ctx) ok = doc->crypt && (!pdf_needs_password(ctx, doc) || pdf_authenticate_password(ctx, doc, password));
    fz_always(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) ok = 0;
    return ok;
}

int documentPermissions(fz_context* ctx, pdf_document* doc)
{
    int p = -4;
    fz_var(p);
    tryMu(ctx, [&] { p = doc->crypt ? pdf_crypt_permissions(ctx, doc->crypt) : -4; });
    return p;
}

} // namespace zvmu
