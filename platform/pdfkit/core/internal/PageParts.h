#pragma once

// What the files of PDFPage share: reaching a page's object loaded in its document.
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/Private.h"

#include <memory>
#include <mutex>

namespace zvpage {

inline bool sameBacking(PDFPagePrivate* d, const PageSnapshot& s)
{
    return d->core == s.core && d->obj == s.obj;
}

// Moves a page that is in no page tree into a private one-page document so MuPDF can load it.
// Caller holds s.core's lock.
void relocate(const PDFPage* page, const PageSnapshot& s);

// Runs `work(core, number, snapshot)` with the page's core locked and the page loadable.
template <class Work>
bool withLoadedPage(const PDFPage* page, Work work)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        PageSnapshot s;
        if (!snapshot(page, &s))
            return false;
        std::lock_guard lock(s.core->mutex);
        const int n = zvmu::pageNumber(zvmu::ctx(), s.core.get(), s.obj);
        if (n < 0) {
            relocate(page, s);
            continue;
        }
        work(n, s);
        return true;
    }
    return false;
}

// Puts the page on a new one-page document showing the encoded image at `width` x `height`
// points; at 0 x 0, MuPDF decodes the image and its own resolution sets the size.
bool backWithImage(PDFPage* page, const QByteArray& encoded, float width, float height);

inline std::shared_ptr<PDFPage> mutableSelf(const PDFPage* page)
{
    // Null for a page not held by a shared_ptr (selections on it are then empty).
    return std::const_pointer_cast<PDFPage>(page->weak_from_this().lock());
}

} // namespace zvpage
