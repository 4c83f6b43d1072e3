// The view's side of the in-place editors: which editor an annotation gets, and the one editor
// the view keeps open.

#include "pdfview/ZVPDFView.h"

#include "annotations/ZVAnnotationClasses.h"
#include "annotations/ZVAnnotationKinds.h"
#include "engine/ZVAnnotationInView.h"
#include "pdfview/ZVAnnFreeTextEditor.h"
#include "pdfview/ZVAnnTextEditor.h"

void ZVPDFView::editSelectedAnnotation()
{
    const auto selected = selectedAnn();
    if (!selected || YExtensions::isLink(*selected))
        return;
    // Changes of selection end editing before this can run again; this is for callers that
    // ask twice for the same annotation.
    commitEditing();
    // An editor opens beside what it edits, inside the window, and takes the keys: an annotation
    // out of sight is brought into view first, and one that still cannot be seen (the view
    // hidden or too small for it) gets no editor.
    if (YExtensions::shownRectOfAnnotation(*this, selected).isEmpty())
        scrollAnnotationToVisible(selected);
    if (YExtensions::shownRectOfAnnotation(*this, selected).isEmpty())
        return;
    std::shared_ptr<ZVAnnotationEditor> editor;
    if (auto freeText = std::dynamic_pointer_cast<ZVAnnotationFreeText>(selected))
        editor = std::make_shared<ZVAnnFreeTextEditor>(freeText, this, this);
    else if (auto note = std::dynamic_pointer_cast<ZVAnnotationText>(selected))
        editor = std::make_shared<ZVAnnTextEditor>(note, this, this);
    if (!editor)
        return;
    editor->setEditsNewAnnotation(takeNewlyMadeAnn(selected));
    m_annEditor = editor;
    editor->beginEditing();
}

void ZVPDFView::commitEditing()
{
    // The editor tells this view it closes, which lets it go, while it is still ending.
    if (const auto editor = m_annEditor)
        editor->commit();
}

void ZVPDFView::discardEditing()
{
    if (const auto editor = m_annEditor)
        editor->discard();
}

void ZVPDFView::annEditorWillClose(ZVAnnotationEditor*)
{
    if (m_annEditor)
        m_annEditor->setDelegate(nullptr);
    m_annEditor.reset();
    if (isInWindow())
        setFocus(Qt::OtherFocusReason);
}
