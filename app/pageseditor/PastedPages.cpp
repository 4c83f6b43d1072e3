#include "pageseditor/PastedPages.h"

#include "document/ZVPage.h"
#include "pdfkit/core/PDFDocument.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

// Makes the program's page objects on the worker. Annotations are made later, once the pages are
// in a document a view shows, by that view.
class PastedPageClasses : public PDFDocumentDelegate {
public:
    std::shared_ptr<PDFPage> makePage() override { return std::make_shared<ZVPage>(); }
};

PastedPageClasses& pastedPageClasses()
{
    // Stateless and never destroyed: a pasted document may outlive any editor.
    static auto* classes = new PastedPageClasses;
    return *classes;
}

} // namespace

PastedPages PastedPages::read(const QByteArray& pdf)
{
    PastedPages pasted;
    pasted.source = PDFDocument::documentWithData(pdf);
    if (!pasted.source)
        return pasted;
    // Each page is taken out of this document and copied on the main thread, which would parse
    // its annotations and resources there, a step at a time, and leave their many small blocks
    // to the main thread's heap to tidy when they are freed.
    pasted.source->parseEveryObject();
    // Taking its first page out is this document's first change.
    pasted.source->prepareForChanges();
    pasted.source->setDelegate(&pastedPageClasses());
    const int count = pasted.source->pageCount();
    pasted.pages.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        if (auto page = pasted.source->pageAtIndex(i))
            pasted.pages.push_back(std::move(page));
    // The pages are taken out here, last first, so that none moves up: inserting a page that is
    // still in this document takes it out first, from the front, which moves and renumbers all
    // the pages behind it, one step of the main thread's after another.
    for (int i = count - 1; i >= 0; --i)
        pasted.source->removePageAtIndex(i);
    if (QCoreApplication* application = QCoreApplication::instance())
        pasted.source->moveToThread(application->thread());
    return pasted;
}

void PastedPages::letGoOn(QThreadPool& worker)
{
    if (source) {
        source->setDelegate(nullptr);
        // Let go on the worker: no thread of its own, no events.
        source->moveToThread(nullptr);
    }
    worker.start([source = std::move(source), pages = std::move(pages)]() mutable {
        pages.clear();
        source.reset();
    });
    source.reset();
    pages.clear();
}
