/*
 * Builds a bar of text buttons on the first call to view() and passes their clicks to the pages
 * editor, the document tab or the shared layout picker. setContents() stores the tab and registers
 * updateButtons() for its notifications, while clipboard changes reach the same method through the
 * constructor's connection. updateButtons() then asks the editor for its present state rather than
 * reading anything from the notification. Tab, editor and widgets are held through QPointer, so
 * handlers test for null when they run, and the editor may be set before or after the bar is
 * built.
 */
#include "pageseditor/PDFPagesEditorToolbar.h"

#include "VQNotificationCenter.h"
#include "controls/ZVSharingService.h"
#include "document/ZVDocument.h"
#include "pageseditor/PDFPagesEditor.h"
#include "pageseditor/PagesEditorConstants.h"
#include "pdfview/ZVDocumentTabNotifications.h"
#include "pdfkit/view/PDFViewTypes.h"
#include "pdfview/ZVDocumentTab.h"
#include "pdfview/ZVPDFView.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace {

// One presenter serves all toolbars of the program. As a local static it is constructed on the
// first call, so it can be installed before a toolbar exists.
PDFPagesEditorToolbar::LayoutPickerPresenter& layoutPickerPresenter()
{
    static PDFPagesEditorToolbar::LayoutPickerPresenter presenter;
    return presenter;
}

QToolButton* makeButton(QWidget* bar, const char* name, const QString& title, const QString& toolTip)
{
    // The bar is the parent and so owns the button; deleting the bar deletes its buttons too.
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(title);
    button->setAccessibleName(title);
    button->setToolTip(toolTip);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    return button;
}

} // namespace

PDFPagesEditorToolbar::PDFPagesEditorToolbar(QObject* parent)
    : QObject(parent)
{
    // Copying in this or another program changes what can be pasted. Queued: what the editor
    // knows of the clipboard is brought up to date by this same signal, perhaps after this.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &PDFPagesEditorToolbar::updateButtons,
            Qt::QueuedConnection);
}

PDFPagesEditorToolbar::~PDFPagesEditorToolbar()
{
    VQNotificationCenter::removeObserver(this);
    // The bar is made without a parent, so it is deleted here. If a widget it was later placed in
    // has already destroyed it, the QPointer is null and the delete does nothing.
    delete m_view.data();
}

void PDFPagesEditorToolbar::setLayoutPickerPresenter(LayoutPickerPresenter presenter)
{
    layoutPickerPresenter() = std::move(presenter);
}

void PDFPagesEditorToolbar::setContents(QObject* contents)
{
    m_contents = contents;
    observe();
}

void PDFPagesEditorToolbar::observe()
{
    // Earlier registrations go first, so that changing the contents does not leave the former tab
    // driving these buttons. With null contents the method stops after this.
    VQNotificationCenter::removeObserver(this);
    if (!m_contents)
        return;
    // Null when the contents are some other kind of object. The three notifications below need
    // just the object itself; the cast serves to reach the tab's views.
    auto* tab = dynamic_cast<ZVDocumentTab*>(m_contents.data());
    VQNotificationCenter::addObserver(this, &PDFPagesEditorToolbar::updateButtons, PagesEditor::kPageSelectionDidChange,
                                      m_contents);
    VQNotificationCenter::addObserver(this, &PDFPagesEditorToolbar::updateButtons, PDFContents_SelectedPDFViewDidChange,
                                      m_contents);
    VQNotificationCenter::addObserver(this, &PDFPagesEditorToolbar::updateButtons, PDFContents_PDFViewsDidSwap,
                                      m_contents);
    if (tab) {
        // Document changes are posted with the view as object, not the tab, so the views are
        // registered one by one. Either may be null.
        for (ZVPDFView* view : {tab->primaryPDFView(), tab->secondaryPDFView()})
            if (view)
                VQNotificationCenter::addObserver(this, &PDFPagesEditorToolbar::updateButtons,
                                                  QString::fromLatin1(PDFViewDocumentChangedNotification), view);
    }
}

// Returns the existing bar if there is one. Should its owner have destroyed it, m_view has become
// null and a new bar is built, with the button pointers set again to the new buttons.
QWidget* PDFPagesEditorToolbar::view()
{
    if (m_view)
        return m_view;
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("pagesEditorToolbar"));
    bar->setAccessibleName(tr("Pages editor toolbar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 3, 10, 3);
    row->setSpacing(6);

    auto* add = makeButton(bar, "addPagesButton", tr("Add Pages"), tr("Add pages from PDF or image files"));
    // A click opens the menu at once, which is why this button gets no command below: its work is
    // done by the two menu actions.
    add->setPopupMode(QToolButton::InstantPopup);
    auto* addMenu = new QMenu(add);
    // Passing this as context ends the connection with the toolbar, and the editor is looked up
    // when the action is triggered, not when the menu is made.
    addMenu->addAction(tr("From PDF Files…"), this, [this] {
        if (m_editor)
            m_editor->onAddPagesWithPDF();
    });
    addMenu->addAction(tr("From Image Files…"), this, [this] {
        if (m_editor)
            m_editor->onAddPagesWithImages();
    });
    add->setMenu(addMenu);
    m_addButton = add;
    m_copyButton = makeButton(bar, "copyPagesButton", tr("Copy"), tr("Copy the selected pages"));
    m_pasteButton = makeButton(bar, "pastePagesButton", tr("Paste"), tr("Paste pages after the selected ones"));
    m_rotateButton = makeButton(bar, "rotatePagesButton", tr("Rotate"), tr("Turn the selected pages a quarter turn"));
    m_removeButton = makeButton(bar, "removePagesButton", tr("Delete"), tr("Delete the selected pages"));
    m_extractButton =
        makeButton(bar, "extractPagesButton", tr("Extract"), tr("Save the selected pages as a new PDF file"));
    m_layoutButton = makeButton(bar, "layoutButton", tr("Layout"), tr("Page layout and split view"));
    m_shareButton = makeButton(bar, "shareButton", tr("Share"), tr("Share the document's file"));
    m_cancelButton =
        makeButton(bar, "closePagesEditor", tr("Done"), tr("Leave the pages editor and show the document"));

    for (QAbstractButton* button : {m_addButton.data(), m_copyButton.data(), m_pasteButton.data(),
                                    m_rotateButton.data(), m_removeButton.data(), m_extractButton.data()})
        row->addWidget(button);
    // The stretch takes up the spare width, keeping the page commands at one end of the bar and
    // Layout, Share and Done at the other.
    row->addStretch(1);
    for (QAbstractButton* button : {m_layoutButton.data(), m_shareButton.data(), m_cancelButton.data()})
        row->addWidget(button);

    // Connects a button to an editor method without arguments. The lambda keeps the method pointer
    // but reads m_editor at each click, so a click goes to the editor set at that time and does
    // nothing when there is none.
    auto command = [this](QAbstractButton* button, void (PDFPagesEditor::*method)()) {
        connect(button, &QAbstractButton::clicked, this, [this, method] {
            if (m_editor)
                (m_editor->*method)();
        });
    };
    command(m_copyButton, &PDFPagesEditor::copy);
    command(m_pasteButton, &PDFPagesEditor::paste);
    command(m_rotateButton, &PDFPagesEditor::onRotate);
    command(m_removeButton, &PDFPagesEditor::deletePages);
    command(m_extractButton, &PDFPagesEditor::onExtract);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &PDFPagesEditorToolbar::onCancel);
    connect(m_shareButton, &QAbstractButton::clicked, this, &PDFPagesEditorToolbar::onShare);
    connect(m_layoutButton, &QAbstractButton::clicked, this, &PDFPagesEditorToolbar::onLayout);
    // Must be set before updateButtons(), which returns early while m_view is null and would leave
    // the new buttons in their default enabled state.
    m_view = bar;
    updateButtons();
    return bar;
}

// Copy, Rotate, Delete and Extract need a selection; Paste depends on canPaste() alone, so it can
// be enabled with nothing selected. The other buttons are not touched here.
void PDFPagesEditorToolbar::updateButtons()
{
    // The button pointers are null until view() has run, so this test also guards the uses of them
    // below. Without an editor the buttons stay as they were.
    if (!m_editor || !m_view)
        return;
    const bool hasSelection = !m_editor->isPageSelectionEmpty();
    for (QAbstractButton* button :
         {m_copyButton.data(), m_rotateButton.data(), m_removeButton.data(), m_extractButton.data()})
        button->setEnabled(hasSelection);
    m_pasteButton->setEnabled(m_editor->canPaste());
}

// Leaving is the tab's work, not the editor's, so this goes through the contents and does nothing
// if they are not a tab.
void PDFPagesEditorToolbar::onCancel()
{
    if (auto* tab = dynamic_cast<ZVDocumentTab*>(m_contents.data()))
        tab->leavePagesEditingMode();
}

// Follows the tab to its selected view and that view's document, where a missing link ends in
// null. A document without a file URL has no file to share, so no menu is opened.
void PDFPagesEditorToolbar::onShare()
{
    auto* tab = dynamic_cast<ZVDocumentTab*>(m_contents.data());
    ZVPDFView* view = tab ? tab->selectedPDFView() : nullptr;
    auto document = view ? view->zvDocument() : nullptr;
    if (!document || document->fileURL().isEmpty())
        return;
    ZVSharingService::shared().showMenuWithRelativeTo(m_shareButton->rect(), m_shareButton, document->fileURL());
}

void PDFPagesEditorToolbar::onLayout()
{
    // Calling an empty std::function throws, hence the test before the call.
    if (layoutPickerPresenter())
        layoutPickerPresenter()(m_layoutButton);
}
