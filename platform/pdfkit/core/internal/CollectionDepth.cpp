/*
 * Measures how deep a recursive marking of a document's objects would go and weighs that against
 * the stack the calling thread has left. collectionDepth walks from the trailer with a stack of
 * its own on the heap; collectionFitsStack turns its result into bytes and compares them with what
 * stackLeft reports. A failure on either side, -1 levels or 0 bytes, comes out as "does not fit".
 */
#include "pdfkit/core/internal/CollectionDepth.h"

#include <pthread.h>

namespace zvmu {
namespace {

// Generous for one level of MuPDF's marking (a frame per container, resolving included), and the
// room kept free for everything else the writer calls.
constexpr size_t kBytesPerLevel = 512;
constexpr size_t kReserveBytes = 512 * 1024;

// One open container of the walk. `next` is the item to visit when the walk comes back to it, so
// the entries in use form the path from the trailer down.
struct Level {
    pdf_obj* container;
    int next;
    int length;
};

int containerLength(fz_context* ctx, pdf_obj* obj)
{
    if (pdf_is_dict(ctx, obj))
        return pdf_dict_len(ctx, obj);
    if (pdf_is_array(ctx, obj))
        return pdf_array_len(ctx, obj);
    return -1;
}

pdf_obj* containerItem(fz_context* ctx, pdf_obj* obj, int i)
{
    return pdf_is_dict(ctx, obj) ? pdf_dict_get_val(ctx, obj, i) : pdf_array_get(ctx, obj, i);
}

size_t stackLeft()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    void* base = nullptr;
    size_t size = 0;
    const int got = pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    if (got != 0)
        return 0;
    // The stack grows downwards, so the room left is the distance from a local variable to the
    // lowest address.
    const char here = 0;
    const char* low = static_cast<const char*>(base);
    return &here > low ? size_t(&here - low) : 0;
}

} // namespace

int collectionDepth(fz_context* ctx, pdf_document* doc)
{
    // The walk keeps its own stack, in plain memory, so it can measure any depth.
    Level* levels = nullptr;
    unsigned char* seen = nullptr;
    int depth = 0;
    fz_var(levels);
    fz_var(seen);
    fz_var(depth);
    fz_try(ctx)
    {
        const int xrefLength = pdf_xref_len(ctx, doc);
        seen = static_cast<unsigned char*>(fz_calloc(ctx, size_t(xrefLength) + 1, 1));
        int capacity = 64;
        levels = static_cast<Level*>(fz_malloc(ctx, sizeof(Level) * size_t(capacity)));
        pdf_obj* trailer = pdf_trailer(ctx, doc);
        int used = 0;
        if (containerLength(ctx, trailer) >= 0) {
            levels[used++] = {trailer, 0, containerLength(ctx, trailer)};
            depth = 1;
        }
        while (used > 0) {
            Level& top = levels[used - 1];
            if (top.next >= top.length) {
                --used;
                continue;
            }
            pdf_obj* item = containerItem(ctx, top.container, top.next++);
            if (pdf_is_indirect(ctx, item)) {
                const int num = pdf_to_num(ctx, item);
                // The range is tested before `seen` is indexed. An object met before is skipped,
                // which ends cycles such as /Parent links.
                if (num <= 0 || num >= xrefLength || seen[num])
                    continue;
                seen[num] = 1;
                item = pdf_resolve_indirect(ctx, item);
            }
            const int length = containerLength(ctx, item);
            if (length < 0)
                continue;
            if (used == capacity) {
                capacity *= 2;
                // This may move the block and leave `top` dangling; the next round takes it
                // afresh.
                levels = static_cast<Level*>(fz_realloc(ctx, levels, sizeof(Level) * size_t(capacity)));
            }
            levels[used++] = {item, 0, length};
            if (used > depth)
                depth = used;
        }
    }
    fz_always(ctx)
    {
        fz_free(ctx, levels);
        fz_free(ctx, seen);
    }
    fz_catch(ctx) depth = -1;
    return depth;
}

bool collectionFitsStack(fz_context* ctx, pdf_document* doc)
{
    const int depth = collectionDepth(ctx, doc);
    if (depth < 0)
        return false;
    const size_t left = stackLeft();
    // The first test keeps the subtraction from wrapping round. With 8 MiB left, (8388608 -
    // 524288) / 512 allows 15360 levels.
    return left > kReserveBytes && size_t(depth) <= (left - kReserveBytes) / kBytesPerLevel;
}

} // namespace zvmu
