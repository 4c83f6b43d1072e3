#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class PDFPagesEditor;
#include <QAbstractButton>

// The bar the pages editor shows in place of the tab's main toolbar: copy, paste, rotate, delete
// and extract the selected pages, add pages from files, leave the editor ("Done"), share the
// document's file and open the page layout picker. It has the shape of the tab's other bars (a
// view built on first use, the tab held weakly as `contents`); the buttons follow the selected
// grid's selection, the tab's selected view, the documents of its views, a swap of the views and
// the clipboard.
class PDFPagesEditorToolbar : public QObject {
    Q_OBJECT
public:
    explicit PDFPagesEditorToolbar(QObject* parent = nullptr);
    ~PDFPagesEditorToolbar() override;

    QObject* contents() const { return m_contents; }
    void setContents(QObject* contents);
    PDFPagesEditor* editor() const { return m_editor; }
    void setEditor(PDFPagesEditor* editor) { m_editor = editor; }

    QWidget* view();

    QAbstractButton* copyButton() const { return m_copyButton; }
    QAbstractButton* pasteButton() const { return m_pasteButton; }
    QAbstractButton* rotateButton() const { return m_rotateButton; }
    QAbstractButton* removeButton() const { return m_removeButton; }
    QAbstractButton* extractButton() const { return m_extractButton; }
    QAbstractButton* addButton() const { return m_addButton; }
    QAbstractButton* cancelButton() const { return m_cancelButton; }
    QAbstractButton* shareButton() const { return m_shareButton; }
    QAbstractButton* layoutButton() const { return m_layoutButton; }

    void updateButtons();

    // Shows the page layout picker at a button. The picker lives beside this layer, so the
    // program installs how it is shown; without it the layout button does nothing.
    using LayoutPickerPresenter = std::function<void(QWidget* button)>;
    static void setLayoutPickerPresenter(LayoutPickerPresenter presenter);

private:
    void observe();
    void onCancel();
    void onShare();
    void onLayout();

    QPointer<QObject> m_contents;
    QPointer<PDFPagesEditor> m_editor;
    QPointer<QWidget> m_view;
    QPointer<QAbstractButton> m_copyButton;
    QPointer<QAbstractButton> m_pasteButton;
    QPointer<QAbstractButton> m_rotateButton;
    QPointer<QAbstractButton> m_removeButton;
    QPointer<QAbstractButton> m_extractButton;
    QPointer<QAbstractButton> m_addButton;
    QPointer<QAbstractButton> m_cancelButton;
    QPointer<QAbstractButton> m_shareButton;
    QPointer<QAbstractButton> m_layoutButton;
};
