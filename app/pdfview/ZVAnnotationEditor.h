#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class PDFAnnotation;
class QEvent;
class QPlainTextEdit;
class ZVAnnotationEditor;
class ZVPDFView;

// Told when an editor's editing ends, however it ends.
class ZVAnnotationEditorDelegate {
public:
    virtual ~ZVAnnotationEditorDelegate() = default;
    virtual void annEditorWillClose(ZVAnnotationEditor* editor) = 0;
};

// Edits the text of one annotation in place for one view. An editor is made for one annotation,
// begins once, ends once (telling its delegate first) and is then dropped; ending again does
// nothing. It refers to the annotation, the view and the delegate weakly; the view owns it through
// a shared pointer, and an editor keeps itself alive while it ends, since the delegate lets it go
// in the middle of that.
//
// The text is written into the annotation as it is typed, so everything that shows the annotation
// follows at once, but the whole edit becomes one undo step when the editing ends. Main thread
// only.
class ZVAnnotationEditor : public QObject, public std::enable_shared_from_this<ZVAnnotationEditor> {
    Q_OBJECT
public:
    ZVAnnotationEditor(const std::shared_ptr<PDFAnnotation>& ann, ZVPDFView* pdfView,
                       ZVAnnotationEditorDelegate* delegate);
    ~ZVAnnotationEditor() override;

    std::shared_ptr<PDFAnnotation> ann() const { return m_ann.lock(); }
    ZVPDFView* pdfView() const;
    ZVAnnotationEditorDelegate* delegate() const { return m_delegate; }
    void setDelegate(ZVAnnotationEditorDelegate* delegate) { m_delegate = delegate; }
    // Whether the annotation is one the user has just made and this is its first editing: only
    // then is it removed for being left as empty as it was made. Any editing removes an
    // annotation whose text the user emptied in it.
    bool editsNewAnnotation() const { return m_editsNewAnnotation; }
    void setEditsNewAnnotation(bool isNew) { m_editsNewAnnotation = isNew; }

    // Shows the editing control and starts editing.
    virtual void beginEditing() {}
    // Ends editing, keeping what was typed.
    virtual void commit() {}
    // Ends editing; the editors keep the typed text here too, as nothing the user typed may be
    // lost by a change of selection.
    virtual void discard() {}

    // The field the text is typed in while the editor is open; none before it opens.
    virtual QPlainTextEdit* textView() const { return nullptr; }
    // Whether Undo (or Redo) is the document's rather than the typed text's: when the text has
    // no edit of its own to undo or redo. The first editing of an annotation just made keeps
    // them: ending it would remove the annotation left empty, a step of its own. The keys and
    // Edit › Undo and Redo ask the same.
    bool passesStepToDocument(bool undo) const;
    // Ends the editing and undoes or redoes the document's last step.
    void runDocumentStep(bool undo);

protected:
    void clearReferences();
    // Tells the delegate once, and forgets it.
    void tellDelegateWillClose();

    // Remembers the text and date the edit starts from.
    void noteTextBeforeEditing();
    // The text the edit started from (null for none).
    QString textBeforeEditing() const { return m_contentsBefore.toString(); }
    // Puts typed text into the annotation without making an undo step of each keystroke; a free
    // text grows to show all of it.
    void writeTypedText(const QString& text);
    // Ends the text edit: when the text differs from what it was, the annotation gets a new
    // modification date and, with `asUndoStep`, the change (with the growth the text asked for)
    // becomes one undo step ("Edit Note").
    // Without it (the annotation is being removed, and the removal's undo brings it back as it
    // is now) the text simply stays.
    void finishTextEdit(bool asUndoStep);
    // Whether the view is removing this very annotation while the editing ends.
    bool isBeingRemovedByView() const;
    // For the editor's text field's key events: takes an undo or redo key (its shortcut check
    // and its press) when the step is the document's (passesStepToDocument): the press ends the
    // editing and undoes or redoes the document's last step. Without it the field would swallow
    // the key, doing nothing, and an editor that opened by itself (an undone deletion puts the
    // note or box back with its editor open) would cost the user a press for every step.
    // Answers whether it took the event.
    bool takeDocumentUndoKey(QEvent* event);

private:
    std::weak_ptr<PDFAnnotation> m_ann;
    QPointer<ZVPDFView> m_pdfView;
    ZVAnnotationEditorDelegate* m_delegate = nullptr;
    bool m_textNoted = false;
    bool m_editsNewAnnotation = false;
    QVariant m_contentsBefore;
    QVariant m_dateBefore;
    QVariant m_boundsBefore;
};
