#include "pdfview/ZVAnnTextEditor.h"

#include "annotations/ZVAnnotationClasses.h"
#include "annotations/ZVAnnotationKinds.h"
#include "engine/ZVAnnotationInView.h"
#include "pdfview/ZVPDFView.h"

#include "pdfkit/core/PDFPage.h"

#include <QPlainTextEdit>

ZVAnnTextEditor::ZVAnnTextEditor(const std::shared_ptr<ZVAnnotationText>& ann, ZVPDFView* pdfView,
                                 ZVAnnotationEditorDelegate* delegate)
    : ZVAnnotationEditor(ann, pdfView, delegate)
    , m_popover(ZVNotePopover::make())
{
}

ZVAnnTextEditor::~ZVAnnTextEditor()
{
    if (!m_popover)
        return;
    // The view ends the editing before it lets an editor go; a popover still open closes
    // without reporting to an editor that is gone.
    m_closed = true;
    m_popover->setNoteDelegate(nullptr);
    // Not while it is closing already (it may be what let this editor go).
    if (m_popover->isNotePopoverShown())
        m_popover->closeNotePopover();
    if (const auto annotation = note())
        YExtensions::setIsEditing(*annotation, false);
    m_popover->disposeLater();
}

QColor ZVAnnTextEditor::noteColor()
{
    static const QColor color(252, 243, 188);
    return color;
}

std::shared_ptr<ZVAnnotationText> ZVAnnTextEditor::note() const
{
    return std::dynamic_pointer_cast<ZVAnnotationText>(ann());
}

void ZVAnnTextEditor::beginEditing()
{
    if (!m_popover)
        return;
    m_popover->setNoteDelegate(this);
    const auto annotation = note();
    ZVPDFView* view = pdfView();
    const auto page = annotation ? annotation->page() : nullptr;
    if (!page || !view)
        return;

    QPlainTextEdit* textView = m_popover->noteTextView();
    m_textBefore = annotation->contents();
    textView->setPlainText(m_textBefore);
    QPalette palette = textView->palette();
    palette.setColor(QPalette::Base, noteColor());
    // Dark themes would give light text on the light note colour.
    palette.setColor(QPalette::Text, Qt::black);
    textView->setPalette(palette);
    noteTextBeforeEditing();
    connect(textView, &QPlainTextEdit::textChanged, this,
            [this, textView] { writeTypedText(textView->toPlainText()); });
    textView->installEventFilter(this);

    // The popover goes beside the part of the note that shows, never beside a part scrolled out
    // of the window.
    const QRect shown = YExtensions::shownRectOfAnnotation(*view, annotation);
    const QRect rect = shown.isEmpty() ? YExtensions::rectOfAnnotationInView(*view, annotation) : shown;
    m_popover->showBesideRect(rect, view->viewport());
    m_shown = true;
    YExtensions::setIsEditing(*annotation, true);
    textView->setFocus(Qt::OtherFocusReason);
    textView->moveCursor(QTextCursor::End);
}

void ZVAnnTextEditor::commit()
{
    close();
}

void ZVAnnTextEditor::discard()
{
    close();
}

void ZVAnnTextEditor::close()
{
    const auto self = shared_from_this();
    if (m_popover && m_popover->isNotePopoverShown())
        m_popover->closeNotePopover();
    // A popover that never showed (no page, no view, no popover at all) sends no closing of its
    // own; the editing still ends, or the view would keep this editor for ever.
    if (!m_closed)
        willClose();
}

void ZVAnnTextEditor::willClose()
{
    if (m_closed)
        return;
    m_closed = true;
    // The delegate lets this editor go; it is needed until the end.
    const auto self = shared_from_this();
    tellDelegateWillClose();
    const auto annotation = note();
    if (!annotation || !m_shown) {
        clearReferences();
        return;
    }
    ZVPDFView* view = pdfView();
    const bool removing = isBeingRemovedByView();
    if (m_popover) {
        QPlainTextEdit* textView = m_popover->noteTextView();
        disconnect(textView, nullptr, this, nullptr);
        textView->removeEventFilter(this);
        writeTypedText(textView->toPlainText());
    }
    finishTextEdit(!removing);
    YExtensions::setIsEditing(*annotation, false);
    // Only an edit that leaves the note without text removes it: one the user emptied here, or a
    // note just made that the user gave no text. A note that came empty from a file, or that an
    // undo or redo put back on its way to its text, stays as it was.
    const bool leftEmpty = annotation->contents().isEmpty() && (!m_textBefore.isEmpty() || editsNewAnnotation());
    if (leftEmpty && !removing && view)
        view->removeAnnotation(annotation);
    clearReferences();
}

QPlainTextEdit* ZVAnnTextEditor::textView() const
{
    return m_popover && !m_closed ? m_popover->noteTextView() : nullptr;
}

bool ZVAnnTextEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (m_popover && watched == m_popover->noteTextView() && !m_closed)
        return takeDocumentUndoKey(event);
    return false;
}

void ZVAnnTextEditor::removeAnn()
{
    const auto self = shared_from_this();
    const auto annotation = note();
    // Removing ends the editing first, which closes the popover and keeps the typed text in the
    // note, so its undo brings the note back as it is now.
    if (ZVPDFView* view = pdfView(); view && annotation)
        view->removeAnnotation(annotation);
}
