#include "sidebar/PDFDestinationEditor.h"

#include "controls/OnlyIntegerValueFormatter.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <utility>

PDFDestinationEditor* PDFDestinationEditor::shared()
{
    // A top-level widget: the application deletes it when it ends, which clears the pointer.
    static QPointer<PDFDestinationEditor> instance;
    if (!instance)
        instance = new PDFDestinationEditor;
    return instance;
}

PDFDestinationEditor::PDFDestinationEditor()
    : QWidget(nullptr, Qt::Popup)
{
    setObjectName(QStringLiteral("DestinationEditor"));
    setAccessibleName(tr("Outline Item Destination"));
    m_labelField = new QLineEdit(this);
    m_labelField->setObjectName(QStringLiteral("DestinationEditorLabel"));
    m_labelField->setAccessibleName(tr("Title"));
    m_labelField->setMinimumWidth(200);
    m_pageIndexField = new QLineEdit(this);
    m_pageIndexField->setObjectName(QStringLiteral("DestinationEditorPage"));
    m_pageIndexField->setAccessibleName(tr("Page"));
    m_pageIndexField->setMaximumWidth(64);
    m_numberOfPagesLabel = new QLabel(this);
    m_numberOfPagesLabel->setObjectName(QStringLiteral("DestinationEditorPageCount"));
    // Read as the "of N" it shows.
    m_numberOfPagesLabel->setAccessibleDescription(tr("Page count"));

    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(m_pageIndexField);
    pageRow->addWidget(m_numberOfPagesLabel);
    pageRow->addStretch();
    auto* titleCaption = new QLabel(tr("Title:"), this);
    titleCaption->setBuddy(m_labelField);
    auto* pageCaption = new QLabel(tr("Page:"), this);
    pageCaption->setBuddy(m_pageIndexField);
    auto* layout = new QFormLayout(this);
    layout->addRow(titleCaption, m_labelField);
    layout->addRow(pageCaption, pageRow);

    connect(m_labelField, &QLineEdit::returnPressed, this, &PDFDestinationEditor::onFieldEnter);
    connect(m_pageIndexField, &QLineEdit::returnPressed, this, &PDFDestinationEditor::onFieldEnter);
    // Only a whole number reaches the page; an emptied field keeps the last one.
    connect(m_pageIndexField, &QLineEdit::textChanged, this, [this](const QString& text) {
        bool ok = false;
        const int number = text.trimmed().toInt(&ok);
        if (ok)
            m_pageIndex = number;
    });
}

QString PDFDestinationEditor::label() const
{
    return m_labelField->text();
}

void PDFDestinationEditor::setLabel(const QString& label)
{
    m_labelField->setText(label);
}

int PDFDestinationEditor::pageIndex() const
{
    return m_pageIndex;
}

void PDFDestinationEditor::setPageIndex(int pageIndex)
{
    m_pageIndex = pageIndex;
    m_pageIndexField->setText(QString::number(pageIndex));
}

QString PDFDestinationEditor::numberOfPages() const
{
    return m_numberOfPagesLabel->text();
}

void PDFDestinationEditor::setNumberOfPages(const QString& text)
{
    m_numberOfPagesLabel->setText(text);
}

void PDFDestinationEditor::showOf(QWidget* view, const QRect& rect, const QString& label, int numberOfPages,
                                  int pageIndex, const std::weak_ptr<void>& object, CompletionHandler completion)
{
    if (isVisible())
        close();
    setLabel(label);
    setPageIndex(pageIndex + 1);
    setNumberOfPages(tr("of %1").arg(QString::number(numberOfPages)));
    // A fresh validator on every show, as the field may have been handed another meanwhile.
    delete m_pageIndexField->validator();
    m_pageIndexField->setValidator(new OnlyIntegerValueFormatter(m_pageIndexField));
    m_reprentedObject = object;
    m_completionHandler = std::move(completion);
    adjustSize();
    placeBeside(view, rect);
    show();
    m_pageIndexField->setFocus();
    m_pageIndexField->selectAll();
}

void PDFDestinationEditor::onFieldEnter()
{
    close();
}

void PDFDestinationEditor::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    onWillClose();
}

void PDFDestinationEditor::onWillClose()
{
    // Taken first: the handler may show the editor again.
    CompletionHandler handler = std::exchange(m_completionHandler, nullptr);
    const std::shared_ptr<void> object = std::exchange(m_reprentedObject, {}).lock();
    if (handler && object)
        handler(label(), pageIndex() - 1, object);
}

void PDFDestinationEditor::placeBeside(QWidget* view, const QRect& rect)
{
    if (!view)
        return;
    constexpr int gap = 4;
    const QPoint topRight = view->mapToGlobal(rect.topRight());
    const QPoint topLeft = view->mapToGlobal(rect.topLeft());
    QPoint position(topRight.x() + gap, topRight.y() + (rect.height() - height()) / 2);
    const QScreen* screen = view->screen();
    if (!screen)
        return move(position);
    const QRect available = screen->availableGeometry();
    // No room on the right: the left side of the rectangle.
    if (position.x() + width() > available.right())
        position.setX(topLeft.x() - gap - width());
    position.setX(std::clamp(position.x(), available.left(), std::max(available.left(), available.right() - width())));
    position.setY(std::clamp(position.y(), available.top(), std::max(available.top(), available.bottom() - height())));
    move(position);
}
