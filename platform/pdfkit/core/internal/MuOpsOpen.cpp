// Opening documents from files and memory, counting their pages, and checking passwords.
#include "pdfkit/core/internal/MuOps.h"

#include "pdfkit/core/internal/PageTreeCount.h"

namespace zvmu {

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
    fz_var(n);
    // A repeated page object is still one page per place in the tree, but no more places than
    // objects are believed (each would be allocated for).
    fz_try(ctx) n = fz_mini(settlePageCount(ctx, doc), pdf_xref_len(ctx, doc));
    fz_catch(ctx)
    {
        e->set(ctx);
        n = -1;
    }
    return n;
}

namespace {

bool opensWith(fz_context* ctx, const unsigned char* data, size_t size, const char* password, bool encrypted)
{
    MuError e;
    pdf_document* doc = openMemory(ctx, data, size, &e);
    if (!doc)
        return false;
    int ok = 0;
    fz_var(ok);
    fz_try(ctx) ok =
        (!encrypted || doc->crypt) && (!pdf_needs_password(ctx, doc) || pdf_authenticate_password(ctx, doc, password));
    fz_always(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) ok = 0;
    return ok;
}

} // namespace

bool opensWithPassword(fz_context* ctx, const unsigned char* data, size_t size, const char* password)
{
    return opensWith(ctx, data, size, password, false);
}

bool opensEncryptedWithPassword(fz_context* ctx, const unsigned char* data, size_t size, const char* password)
{
    return opensWith(ctx, data, size, password, true);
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
