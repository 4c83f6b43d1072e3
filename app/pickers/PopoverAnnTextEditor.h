#pragma once

#include "pdfview/ZVNotePopover.h"
#include "popover/ZVPopoverController.h"

#include <QPointer>
#include <QWidget>

#include <QAbstractButton>
#include <QPlainTextEdit>

// The root of the note popover's view: the whole popover takes the note colour.
class AnnTextEditorRootView : public QWidget {
    Q_OBJECT
public:
    explicit AnnTextEditorRootView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The popover the note editor (ZVAnnTextEditor, in the view layer) shows a note's text in: a
// note-coloured text view over a control that removes the note. Each editor makes its own through
// the maker installed by installAsNotePopover().
class PopoverAnnTextEditor : public ZVPopoverController, public ZVNotePopover {
    Q_OBJECT
public:
    PopoverAnnTextEditor();
    ~PopoverAnnTextEditor() override;

    // Makes the view layer's note editors use this popover.
    static void installAsNotePopover();

    PopoverAnnTextEditorDelegate* delegate() const { return m_delegate; }
    QPlainTextEdit* textView();
    QAbstractButton* removeButton();

    // The remove control's action: the delegate removes the note, then the popover closes.
    void onRemoveAnn();

    // ZVNotePopover.
    void setNoteDelegate(PopoverAnnTextEditorDelegate* delegate) override { m_delegate = delegate; }
    QPlainTextEdit* noteTextView() override { return textView(); }
    void showBesideRect(const QRect& rect, QWidget* view) override;
    void closeNotePopover() override { close(); }
    bool isNotePopoverShown() const override { return isShown(); }
    void disposeLater() override { deleteLater(); }

protected:
    QWidget* loadView() override;
    void onWillShow() override {}
    void onWillClose() override;

private:
    PopoverAnnTextEditorDelegate* m_delegate = nullptr;
    QPointer<QPlainTextEdit> m_textView;
    QPointer<QAbstractButton> m_removeButton;
};
