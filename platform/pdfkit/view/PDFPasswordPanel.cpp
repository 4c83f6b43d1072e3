#include "pdfkit/view/PDFPasswordPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PDFPasswordPanel::PDFPasswordPanel(QWidget* parent)
    : QFrame(parent)
    , m_prompt(new QLabel(tr("This document is protected by a password. Enter it to open the document."), this))
    , m_field(new QLineEdit(this))
    , m_button(new QPushButton(tr("Unlock"), this))
    , m_wrongPassword(new QLabel(tr("Wrong password"), this))
{
    setObjectName(QStringLiteral("PDFPasswordPanel"));
    setAccessibleName(tr("Password required"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_prompt->setWordWrap(true);

    m_field->setEchoMode(QLineEdit::Password);
    m_field->setPlaceholderText(tr("Password"));
    m_field->setAccessibleName(tr("Password"));
    m_field->setAccessibleDescription(tr("The user or owner password of the document"));
    // Nothing of the password may leave the field: no completion, no input method history.
    m_field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_prompt->setBuddy(m_field);

    m_button->setAccessibleName(tr("Unlock document"));
    m_button->setToolTip(tr("Open the document with this password"));
    m_button->setAutoDefault(false);

    QPalette warning = m_wrongPassword->palette();
    warning.setColor(QPalette::WindowText, QColor(0xc0, 0x1c, 0x28));
    m_wrongPassword->setPalette(warning);
    m_wrongPassword->setAccessibleName(tr("Wrong password"));
    m_wrongPassword->hide();

    auto* row = new QHBoxLayout;
    row->addWidget(m_field, 1);
    row->addWidget(m_button);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->addWidget(m_prompt);
    column->addLayout(row);
    column->addWidget(m_wrongPassword);
    setFixedWidth(360);

    connect(m_field, &QLineEdit::returnPressed, this, &PDFPasswordPanel::submit);
    connect(m_button, &QPushButton::clicked, this, &PDFPasswordPanel::submit);
}

void PDFPasswordPanel::reset()
{
    m_field->clear();
    m_wrongPassword->hide();
    adjustSize();
}

void PDFPasswordPanel::rejectPassword()
{
    m_field->clear();
    m_wrongPassword->show();
    adjustSize();
    m_field->setFocus(Qt::OtherFocusReason);
}

bool PDFPasswordPanel::showsWrongPassword() const
{
    return !m_wrongPassword->isHidden();
}

void PDFPasswordPanel::submit()
{
    if (m_field->text().isEmpty())
        return;
    const QString password = m_field->text();
    m_field->clear();
    emit passwordEntered(password);
}
