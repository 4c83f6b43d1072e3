// Opening documents from files and memory, counting their pages, and checking passwords.
#include "pdfkit/core/internal/MuOps.h"

#include "pdfkit/core/internal/MuTry.h"
#include "pdfkit/core/internal/PageTreeCount.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace zvmu {

namespace {

// A file read as MuPDF's own file stream reads it, one buffer at a time, except that it ends
// as soon as its owner says stop.
struct StoppableFile {
    int fd = -1;
    std::shared_ptr<const std::atomic<bool>> stop;
    unsigned char buffer[8192];
};

int nextFromFile(fz_context* ctx, fz_stream* stm, size_t)
{
    auto* file = static_cast<StoppableFile*>(stm->state);
    if (file->stop && file->stop->load(std::memory_order_relaxed))
        fz_throw(ctx, FZ_ERROR_GENERIC, "reading the file was stopped");
    ssize_t n;
    do
        n = ::read(file->fd, file->buffer, sizeof file->buffer);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", std::strerror(errno));
    stm->rp = file->buffer;
    stm->wp = file->buffer + n;
    stm->pos += n;
    if (n == 0)
        return EOF;
    return *stm->rp++;
}

void seekInFile(fz_context* ctx, fz_stream* stm, int64_t offset, int whence)
{
    auto* file = static_cast<StoppableFile*>(stm->state);
    const off_t at = ::lseek(file->fd, off_t(offset), whence);
    if (at < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek: %s", std::strerror(errno));
    stm->pos = at;
    stm->rp = stm->wp = file->buffer;
}

void dropFile(fz_context*, void* state)
{
    auto* file = static_cast<StoppableFile*>(state);
    ::close(file->fd);
    delete file;
}

} // namespace

pdf_document* openFile(fz_context* ctx, const char* path, MuError* e)
{
    pdf_document* doc = nullptr;
    fz_var(doc);
    fz_try(ctx) doc = pdf_open_document(ctx, path);
    fz_catch(ctx)
    {
        e->set(ctx);
        doc = nullptr;
    }
    return doc;
}

pdf_document* openFile(fz_context* ctx, const char* path, std::shared_ptr<const std::atomic<bool>> stop,
                       MuError* e)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        e->set(std::strerror(errno));
        return nullptr;
    }
    auto* file = new StoppableFile;
    file->fd = fd;
    file->stop = std::move(stop);
    fz_stream* stm = nullptr;
    pdf_document* doc = nullptr;
    fz_var(stm);
    fz_var(doc);
    fz_try(ctx)
    {
        // From here the stream owns the file, and drops it with itself.
        stm = fz_new_stream(ctx, file, nextFromFile, dropFile);
        stm->seek = seekInFile;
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
    fz_try(ctx) p = doc->crypt ? pdf_crypt_permissions(ctx, doc->crypt) : -4;
    fz_catch(ctx) p = -4;
    return p;
}

} // namespace zvmu
