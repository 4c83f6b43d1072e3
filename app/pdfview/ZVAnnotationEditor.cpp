/*
 * Holds the part of an in-place text edit that does not depend on the control used for typing. A
 * subclass takes a snapshot with noteTextBeforeEditing, sends each change through writeTypedText,
 * and on ending calls finishTextEdit, which compares the annotation with the snapshot.
 * clearReferences must come last, since the closing steps still need the annotation and the view.
 * Undo and redo keys take a separate path, which ends the edit before it touches the document's
 * history.
 */
#include "pdfview/ZVAnnotationEditor.h"
#include "pdfkit/core/PDFAnnotationKeyPaths.h"

#include "pdfview/ZVPDFView.h"

#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFAnnotation.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QKeySequence>
#include <QTextDocument>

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
    // The pointer is emptied before the call, so a delegate that ends the editing again from
    // inside it is not told twice.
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
    // Spends the snapshot: a second call returns early until noteTextBeforeEditing runs again.
    m_textNoted = false;
    // None and the empty text are the same to the user.
    const bool grown = annotation->valueForKeyPath(kBounds) != m_boundsBefore;
    if (annotation->contents() == m_contentsBefore.toString() && !grown)
        return;
    QVariantMap old{{kContents, m_contentsBefore}, {kModificationDate, m_dateBefore}};
    // Changed bounds count even when the text is back where it began: typing a line that grows the
    // box and deleting it still gets this far, with the old bounds included.
    if (grown)
        old.insert(kBounds, m_boundsBefore);
    propertyEditsOf(m_pdfView).finishTypedText(annotation, old, asUndoStep);
}

bool ZVAnnotationEditor::isBeingRemovedByView() const
{
    const auto annotation = ann();
    return annotation && m_pdfView && m_pdfView->annotationBeingRemoved() == annotation;
}

bool ZVAnnotationEditor::passesStepToDocument(bool undo) const
{
    const QPlainTextEdit* field = textView();
    const QTextDocument* text = field ? field->document() : nullptr;
    if (editsNewAnnotation() || !text || (undo ? text->isUndoAvailable() : text->isRedoAvailable()))
        return false;
    const UndoManager* manager = m_pdfView ? m_pdfView->undoManager() : nullptr;
    return manager && (undo ? manager->canUndo() : manager->canRedo());
}

void ZVAnnotationEditor::runDocumentStep(bool undo)
{
    // Ending lets this editor go; it is needed until the end.
    const auto self = shared_from_this();
    // Copied because commit may clear m_pdfView; as a QPointer it also turns null if the view is
    // destroyed meanwhile.
    const QPointer<ZVPDFView> view = m_pdfView;
    commit();
    if (!view || !view->undoManager())
        return;
    if (undo)
        view->undoManager()->undo();
    else
        view->undoManager()->redo();
}

bool ZVAnnotationEditor::takeDocumentUndoKey(QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const bool undo = key->matches(QKeySequence::Undo);
    if (!undo && !key->matches(QKeySequence::Redo))
        return false;
    if (!passesStepToDocument(undo))
        return false;
    // Accepting the ShortcutOverride makes Qt deliver the key as a KeyPress instead of firing a
    // shortcut. The step runs only on that press, so one keystroke moves the history once.
    event->accept();
    if (event->type() == QEvent::KeyPress)
        runDocumentStep(undo);
    // The editor may already be destroyed here, so no member may be used after the step.
    return true;
}
