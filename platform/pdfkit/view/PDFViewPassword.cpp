// The password field a locked document shows instead of its pages, and what follows when a
// password opens the document.

#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/view/PDFPasswordPanel.h"
#include "pdfkit/view/PDFView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>

#include <algorithm>

void PDFView::updatePasswordPanel()
{
    const bool locked = m_document && m_document->isLocked();
    if (!locked) {
        if (m_passwordPanel) {
            m_passwordPanel->reset();
            m_passwordPanel->hide();
        }
        return;
    }
    if (!m_passwordPanel) {
        m_passwordPanel = new PDFPasswordPanel(viewport());
        connect(m_passwordPanel, &PDFPasswordPanel::passwordEntered, this, &PDFView::tryPassword);
    }
    m_passwordPanel->reset();
    placePasswordPanel();
    m_passwordPanel->show();
    m_passwordPanel->raise();
    // Typing goes straight into the field, also when the window is activated later.
    m_passwordPanel->passwordField()->setFocus(Qt::OtherFocusReason);
}

void PDFView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The window, its tab or a click hands the focus to the view: there is only one thing
    // to type while the document is locked.
    if (m_passwordPanel && m_passwordPanel->isVisibleTo(this))
        m_passwordPanel->passwordField()->setFocus(event->reason());
}

void PDFView::placePasswordPanel()
{
    if (!m_passwordPanel)
        return;
    m_passwordPanel->adjustSize();
    const QSize size = m_passwordPanel->size();
    const QRect port = viewport()->rect();
    // Centred, a little above the middle where the eye looks first; never off the top.
    const int x = std::max(0, (port.width() - size.width()) / 2);
    const int y = std::max(0, (port.height() - size.height()) / 3);
    m_passwordPanel->move(x, y);
}

void PDFView::tryPassword(const QString& password)
{
    if (!m_document || !m_document->isLocked())
        return;
    // Success is handled where the document announces that it is unlocked.
    if (!m_document->unlockWithPassword(password) && m_passwordPanel)
        m_passwordPanel->rejectPassword();
}

void PDFView::onDocumentUnlocked()
{
    const int oldPage = m_currentPage;
    const bool hadFocus = m_passwordPanel && m_passwordPanel->isAncestorOf(QApplication::focusWidget());
    relayout(false);
    updatePasswordPanel();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    documentDidUnlock();
    if (m_currentPage != oldPage)
        NotificationCenter::defaultCenter().post(PDFViewPageChangedNotification, this);
    NotificationCenter::defaultCenter().post(PDFViewDocumentChangedNotification, this);
}
