/*
 * Runs one edit at a time in a shared popover. showOf fills the fields, shows the popover and then
 * stores the object and the handler; onWillClose takes both out again and calls the handler with
 * the edited values. The fields exist only once the view is built, so the accessors ask for the
 * view first. Page numbers count from 1 inside the editor and are converted in showOf and
 * onWillClose alone.
 */
#include "sidebar/PDFDestinationEditor.h"

#include "controls/OnlyIntegerValueFormatter.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <utility>

PDFDestinationEditor* PDFDestinationEditor::shared()
{
    return &ZVPopoverController::shared<PDFDestinationEditor>();
}

PDFDestinationEditor::PDFDestinationEditor()
{
    setTitle(tr("Outline Item Destination"));
}

QWidget* PDFDestinationEditor::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("DestinationEditor"));
    m_labelField = new QLineEdit(view);
    m_labelField->setObjectName(QStringLiteral("DestinationEditorLabel"));
    m_labelField->setAccessibleName(tr("Title"));
    m_labelField->setMinimumWidth(200);
    m_pageIndexField = new QLineEdit(view);
    m_pageIndexField->setObjectName(QStringLiteral("DestinationEditorPage"));
    m_pageIndexField->setAccessibleName(tr("Page"));
    m_pageIndexField->setMaximumWidth(64);
    m_numberOfPagesLabel = new QLabel(view);
    m_numberOfPagesLabel->setObjectName(QStringLiteral("DestinationEditorPageCount"));
    // Read as the "of N" it shows.
    m_numberOfPagesLabel->setAccessibleDescription(tr("Page count"));

    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(m_pageIndexField);
    pageRow->addWidget(m_numberOfPagesLabel);
    pageRow->addStretch();
    auto* titleCaption = new QLabel(tr("Title:"), view);
    titleCaption->setBuddy(m_labelField);
    auto* pageCaption = new QLabel(tr("Page:"), view);
    pageCaption->setBuddy(m_pageIndexField);
    auto* layout = new QFormLayout(view);
    layout->addRow(titleCaption, m_labelField);
    layout->addRow(pageCaption, pageRow);

    // Once onWillShow has set a validator, Qt emits this signal from the page field only while the
    // validator accepts its text.
    connect(m_labelField, &QLineEdit::returnPressed, this, &PDFDestinationEditor::onFieldEnter);
    connect(m_pageIndexField, &QLineEdit::returnPressed, this, &PDFDestinationEditor::onFieldEnter);
    // Only a whole number reaches the page; an emptied field keeps the last one.
    connect(m_pageIndexField, &QLineEdit::textChanged, this, [this](const QString& text) {
        bool ok = false;
        // Text that is no number, or one too large for an int, fails to parse and leaves
        // m_pageIndex unchanged.
        const int number = text.trimmed().toInt(&ok);
        if (ok)
            m_pageIndex = number;
    });
    return view;
}

QLineEdit* PDFDestinationEditor::labelField()
{
    // Asking for the view gets it built if need be; before that the field pointer is null.
    view();
    return m_labelField;
}

QLineEdit* PDFDestinationEditor::pageIndexField()
{
    view();
    return m_pageIndexField;
}

QString PDFDestinationEditor::label()
{
    return labelField()->text();
}

void PDFDestinationEditor::setLabel(const QString& label)
{
    labelField()->setText(label);
}

int PDFDestinationEditor::pageIndex() const
{
    return m_pageIndex;
}

void PDFDestinationEditor::setPageIndex(int pageIndex)
{
    pageIndexField()->setText(QString::number(pageIndex));
    // Set directly as well, because Qt emits no textChanged when the new text equals the old.
    m_pageIndex = pageIndex;
}

QString PDFDestinationEditor::numberOfPages()
{
    view();
    return m_numberOfPagesLabel->text();
}

void PDFDestinationEditor::setNumberOfPages(const QString& text)
{
    view();
    m_numberOfPagesLabel->setText(text);
}

void PDFDestinationEditor::showOf(QWidget* view, const QRect& rect, PopoverEdge preferredEdge, const QString& label,
                                  int numberOfPages, int pageIndex, const std::weak_ptr<void>& object,
                                  CompletionHandler completion)
{
    // Returns before an open edit is touched; the completion passed in is dropped without a call.
    if (!view)
        return;
    // The earlier edit completes with its own values before this one's appear.
    if (isShown())
        close();
    setLabel(label);
    // A caller's index of 4 is shown as 5, and onWillClose turns it back into 4.
    setPageIndex(pageIndex + 1);
    setNumberOfPages(tr("of %1").arg(QString::number(numberOfPages)));
    showPopoverRelativeToRect(rect, view, preferredEdge);
    // Stored after the close above, since onWillClose empties both members and would otherwise
    // take this edit's handler for the earlier one's.
    m_reprentedObject = object;
    m_completionHandler = std::move(completion);
    // The page is what is edited most: it takes the keyboard, ready to be typed over.
    m_pageIndexField->setFocus(Qt::PopupFocusReason);
    m_pageIndexField->selectAll();
}

void PDFDestinationEditor::onWillShow()
{
    // A fresh validator on every show, as the field may have been handed another meanwhile.
    delete m_pageIndexField->validator();
    // Uses the field without asking for the view, which showOf has had built through its setters.
    // The field owns the validator as its parent.
    m_pageIndexField->setValidator(new OnlyIntegerValueFormatter(m_pageIndexField));
}

void PDFDestinationEditor::onFieldEnter()
{
    close();
}

void PDFDestinationEditor::onWillClose()
{
    // Taken first: the handler may show the editor again.
    CompletionHandler handler = std::exchange(m_completionHandler, nullptr);
    // Locking yields a strong reference that keeps the object alive during the handler. With both
    // members emptied, a further close hands nothing back.
    const std::shared_ptr<void> object = std::exchange(m_reprentedObject, {}).lock();
    if (handler && object)
        handler(label(), pageIndex() - 1, object);
}
