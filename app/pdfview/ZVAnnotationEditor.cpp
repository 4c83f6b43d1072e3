#include "pdfview/ZVAnnotationEditor.h"

#include "pdfview/ZVPDFView.h"

#include "annotations/ZVAnnotationKindDrawing.h"

#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFAnnotationFreeText.h"

#include <QCoreApplication>
#include <QDateTime>

#include <utility>

namespace {

const QString kContents = QStringLiteral("contents");
const QString kModificationDate = QStringLiteral("modificationDate");
const QString kBounds = QStringLiteral("bounds");

// Runs `change` with undo registration off, so the view's watch of the annotation announces and
// counts it without recording a step.
template <class Change>
void unrecorded(UndoManager* undo, Change&& change)
{
    if (undo)
        undo->disableUndoRegistration();
    change();
    if (undo)
        undo->enableUndoRegistration();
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
    const auto annotation = ann();
    if (!annotation || annotation->contents() == text)
        return;
    unrecorded(m_pdfView ? m_pdfView->undoManager() : nullptr, [&] {
        annotation->setContents(text);
        if (auto* freeText = dynamic_cast<PDFAnnotationFreeText*>(annotation.get()))
            YExtensions::growToFitText(*freeText);
    });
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
    ZVPDFView* view = m_pdfView;
    UndoManager* undo = view ? view->undoManager() : nullptr;
    unrecorded(undo, [&] { annotation->setModificationDate(QDateTime::currentDateTime()); });
    if (!asUndoStep || !undo || !undo->isUndoRegistrationEnabled())
        return;
    auto values = std::make_shared<YPDFViewOldProperties>();
    QVariantMap& old = values->valuesFor(annotation);
    old.insert(kContents, m_contentsBefore);
    old.insert(kModificationDate, m_dateBefore);
    if (grown)
        old.insert(kBounds, m_boundsBefore);
    undo->registerUndo(view, [view, values] { view->setAnnotationProperties(values); });
    if (!undo->isUndoing() && !undo->isRedoing())
        undo->setActionName(QCoreApplication::translate("YPDFView", "Edit Note"));
}

bool ZVAnnotationEditor::isBeingRemovedByView() const
{
    const auto annotation = ann();
    return annotation && m_pdfView && m_pdfView->annotationBeingRemoved() == annotation;
}
