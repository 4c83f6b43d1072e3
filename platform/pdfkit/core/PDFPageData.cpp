// A page's PDF bytes, alone or with other pages, as a new document.
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/PageCopy.h"
#include "pdfkit/core/internal/Private.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

using namespace zvmu;

namespace {

// PDF bytes of a new document holding the pages in order. Each run of pages of one document is
// copied in one go, so what they share there (fonts, images, a form field with a widget on
// each) is shared in the copy too.
QByteArray dataOfPages(const std::vector<const PDFPage*>& pages)
{
    std::vector<std::unique_ptr<PageSnapshot>> snapshots;
    for (const PDFPage* page : pages) {
        auto s = std::make_unique<PageSnapshot>();
        if (page && zvpage::snapshot(page, s.get()))
            snapshots.push_back(std::move(s));
    }
    if (snapshots.empty())
        return {};
    MuError e;
    fz_context* c = ctx();
    DocCorePtr out = createEmptyDocument(&e);
    if (!out)
        return {};
    std::vector<pdf_obj*> run;
    std::vector<pdf_obj*> copies;
    for (size_t start = 0; start < snapshots.size();) {
        run.clear();
        size_t end = start;
        // A page that repeats starts a run of its own: one copy cannot hold it twice.
        std::unordered_set<pdf_obj*> inRun;
        while (end < snapshots.size() && snapshots[end]->core == snapshots[start]->core
               && inRun.insert(snapshots[end]->obj).second)
            run.push_back(snapshots[end++]->obj);
        copies.assign(run.size(), nullptr);
        bool copied = false;
        {
            std::lock_guard lock(snapshots[start]->core->mutex);
            copied =
                copyPagesInto(c, out->doc, snapshots[start]->core->doc, run.data(), int(run.size()), copies.data(), &e);
        }
        if (!copied)
            return {};
        const bool inserted = appendPagesToRoot(c, out->doc, copies.data(), int(copies.size()), &e);
        for (pdf_obj* copy : copies)
            pdf_drop_obj(c, copy);
        if (!inserted)
            return {};
        start = end;
    }
    fz_buffer* buf = writeDocument(c, out->doc, &e);
    if (!buf)
        return {};
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(c, buf, &data);
    QByteArray result(reinterpret_cast<const char*>(data), qsizetype(len));
    fz_drop_buffer(c, buf);
    return result;
}

} // namespace

QByteArray PDFPage::dataRepresentation() const
{
    return dataOfPages({this});
}

QByteArray PDFPage::dataRepresentationOfPages(const std::vector<std::shared_ptr<PDFPage>>& pages)
{
    std::vector<const PDFPage*> list;
    for (const auto& page : pages)
        list.push_back(page.get());
    return dataOfPages(list);
}
