#pragma once

#include "pdfview/ZVAnnotationEditor.h"
#include "pdfview/ZVNotePopover.h"

#include <QColor>

class ZVAnnotationText;

// Edits a note's text in a popover beside the note: a note-coloured text view whose text goes
// into the note as it is typed, and a control that removes the note. The popover closes when the
// view ends the editing, when the user works elsewhere, or through that control; on closing the
// note keeps the text (with a new modification date when it changed), and a note left with no
// text at all is removed, as one undo step with the text change. White space counts as text. A
// note that already had no text when the editing began (only possible for one read from a file)
// is kept.
class ZVAnnTextEditor : public ZVAnnotationEditor, public PopoverAnnTextEditorDelegate {
    Q_OBJECT
public:
    ZVAnnTextEditor(const std::shared_ptr<ZVAnnotationText>& ann, ZVPDFView* pdfView,
                    ZVAnnotationEditorDelegate* delegate);
    ~ZVAnnTextEditor() override;

    // The colour of the popover and its text view: (252, 243, 188).
    static QColor noteColor();

    // Null when no popover maker is installed.
    ZVNotePopover* popover() const { return m_popover; }

    void beginEditing() override;
    void commit() override;
    void discard() override;
    // Closes the popover exactly as commit does.
    void close();
    // The popover's text view while it is open.
    QPlainTextEdit* textView() const override;

    // PopoverAnnTextEditorDelegate.
    void willClose() override;
    void removeAnn() override;

protected:
    // Hands the undo and redo keys of the popover's text view on to the document when the text
    // has nothing of its own to undo or redo.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<ZVAnnotationText> note() const;

    ZVNotePopover* m_popover = nullptr; // owned; disposed of later
    QString m_textBefore;
    bool m_shown = false;
    bool m_closed = false;
};
