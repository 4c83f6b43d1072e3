#include "pdfview/ZVAnnotationEditor.h"
#include "pdfkit/core/PDFAnnotationKeyPaths.h"

#include "pdfview/ZVPDFView.h"

#include "pdfkit/core/PDFAnnotation.h"

#include <utility>

namespace {

const QString& kContents = PDFAnnotationContentsKeyPath;
const QString& kModificationDate = PDFAnnotationModificationDateKeyPath;
const QString& kBounds = PDFAnnotationBoundsKeyPath;

// The view's property edits; without a view (it has gone) the text is still written, undone by
// nothing.
ZVAnnotationPropertyEdits propertyEditsOf(ZVPDFView* view)
{
    return view ? view->propertyEdits() : ZVAnnotationPropertyEdits(nullptr, nullptr, nullptr);
}

} // namespace

ZVAnnotationEditor::ZVAnnotationEditor(const std::shared_ptr<PDFAnnotation>& ann, ZVPDFView* pdfView,
                                       ZVAnnotationEditorDelegate* delegate)
    : m_ann(ann)
    , m_pdfView(pdfView)
    , m_delegate(delegate)
{
}

ZVAnnotationEditor::~ZVAnnotationEditor() = default;

ZVPDFView* ZVAnnotationEditor::pdfView() const
{
    return m_pdfView;
}

void ZVAnnotationEditor::clearReferences()
{
    m_ann.reset();
    m_pdfView = nullptr;
}

void ZVAnnotationEditor::tellDelegateWillClose()
{
    if (ZVAnnotationEditorDelegate* delegate = std::exchange(m_delegate, nullptr))
        delegate->annEditorWillClose(this);
}

void ZVAnnotationEditor::noteTextBeforeEditing()
{
    const auto annotation = ann();
    if (!annotation)
        return;
    m_contentsBefore = annotation->valueForKeyPath(kContents);
    m_dateBefore = annotation->valueForKeyPath(kModificationDate);
    m_boundsBefore = annotation->valueForKeyPath(kBounds);
    m_textNoted = true;
}

void ZVAnnotationEditor::writeTypedText(const QString& text)
{
    propertyEditsOf(m_pdfView).writeTypedText(ann(), text);
}

void ZVAnnotationEditor::finishTextEdit(bool asUndoStep)
{
    const auto annotation = ann();
    if (!annotation || !m_textNoted)
        return;
    m_textNoted = false;
    // None and the empty text are the same to the user.
    const bool grown = annotation->valueForKeyPath(kBounds) != m_boundsBefore;
    if (annotation->contents() == m_contentsBefore.toString() && !grown)
        return;
    QVariantMap old{{kContents, m_contentsBefore}, {kModificationDate, m_dateBefore}};
    if (grown)
        old.insert(kBounds, m_boundsBefore);
    propertyEditsOf(m_pdfView).finishTypedText(annotation, old, asUndoStep);
}

bool ZVAnnotationEditor::isBeingRemovedByView() const
{
    const auto annotation = ann();
    return annotation && m_pdfView && m_pdfView->annotationBeingRemoved() == annotation;
}
