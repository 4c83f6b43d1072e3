// A page's annotations: read from the page object on first use, added and removed.
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/internal/AnnotationPrivate.h"
#include "pdfkit/core/internal/PageParts.h"
#include "pdfkit/core/internal/Private.h"

#include <algorithm>

using zvpage::mutableSelf;

// The list is filled from the page object on demand, and adding or removing keeps it in step with
// each annotation's page pointer, then invalidates the display.
const std::vector<std::shared_ptr<PDFAnnotation>>& PDFPage::annotations() const
{
    zvannot::ensureLoaded(this);
    return d->annotations;
}

void PDFPage::addAnnotation(const std::shared_ptr<PDFAnnotation>& annotation)
{
    if (!annotation)
        return;
    zvannot::ensureLoaded(this);
    // Leaving the old page takes a popup there along too; the popup step below then brings it
    // here.
    if (auto old = annotation->page(); old && old.get() != this)
        old->removeAnnotation(annotation);
    if (std::find(d->annotations.begin(), d->annotations.end(), annotation) != d->annotations.end())
        return;
    annotation->m_page = mutableSelf(this);
    d->annotations.push_back(annotation);
    // Without an area the whole page counts as changed, so displayChangeSince gives none for older
    // generations.
    if (const auto area = zvannot::attached(this, annotation.get()))
        invalidateDisplay(*area);
    else
        invalidateDisplay();
    // The page pointer is set before this call, so a popup already here is not added again.
    if (auto popup = annotation->popup(); popup && popup->page().get() != this)
        addAnnotation(popup);
}

void PDFPage::removeAnnotation(const std::shared_ptr<PDFAnnotation>& removed)
{
    // A copy: the caller may pass an element of annotations(), which the erase below moves.
    const std::shared_ptr<PDFAnnotation> annotation = removed;
    zvannot::ensureLoaded(this);
    auto it = std::find(d->annotations.begin(), d->annotations.end(), annotation);
    if (it == d->annotations.end())
        return;
    // Runs while the annotation is still listed and still points to this page.
    const auto area = zvannot::detached(this, annotation.get());
    (*it)->m_page.reset();
    d->annotations.erase(it);
    if (area)
        invalidateDisplay(*area);
    else
        invalidateDisplay();
    if (auto popup = annotation->popup(); popup && popup->page().get() == this)
        removeAnnotation(popup);
}
