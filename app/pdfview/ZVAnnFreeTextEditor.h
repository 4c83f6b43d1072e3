#pragma once

#include "pdfview/ZVAnnotationEditor.h"

#include <QPointer>

#include <QPlainTextEdit>
class ZVAnnotationFreeText;

// Edits a free text in place: a text field laid exactly over the box in the view, in the box's
// font, colours and alignment (scaled with the view), following the box when it is moved,
// restyled or zoomed, and writing every change of the text straight into the annotation. Return
// and Tab type a line break and a tab; Escape, a release of the left button anywhere outside the
// field and the view's own ending end the editing.
//
// A box left without text at the end is removed, as one undo step with the text change: a box
// whose text was cleared, and a box that never had any text and shows nothing else (no visible
// background). A box from a file that has a background but no text stays.
class ZVAnnFreeTextEditor : public ZVAnnotationEditor {
    Q_OBJECT
public:
    ZVAnnFreeTextEditor(const std::shared_ptr<ZVAnnotationFreeText>& ann, ZVPDFView* pdfView,
                        ZVAnnotationEditorDelegate* delegate);
    ~ZVAnnFreeTextEditor() override;

    void beginEditing() override;
    void commit() override;
    void discard() override;

    QPlainTextEdit* textField() const { return m_textField; }
    QPlainTextEdit* textView() const override { return m_textField; }
    // Whether the editor watches the left button's releases everywhere in the program.
    bool hasEventMonitor() const { return m_eventMonitor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<ZVAnnotationFreeText> freeText() const;
    void syncField();
    void fitFieldToText();
    void endEditing();
    void stopWatching();

    QPointer<QPlainTextEdit> m_textField;
    bool m_eventMonitor = false;
    bool m_watching = false;
};
