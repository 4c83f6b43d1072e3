#include "shell/bars/PDFContentsBar.h"

#include "shell/PDFContents.h"

#include <QEvent>

PDFContentsBar::PDFContentsBar(QObject* parent)
    : QObject(parent)
{
}

PDFContentsBar::~PDFContentsBar()
{
    if (m_view)
        m_view->removeEventFilter(this);
    delete m_view.data();
}

ZVPDFView* PDFContentsBar::selectedPDFView() const
{
    return m_contents ? m_contents->selectedPDFView() : nullptr;
}

QWidget* PDFContentsBar::view()
{
    if (!m_view) {
        QWidget* view = loadView();
        m_view = view ? view : new QWidget;
        m_view->installEventFilter(this);
        viewDidLoad();
    }
    return m_view;
}

QWidget* PDFContentsBar::loadView()
{
    return new QWidget;
}

bool PDFContentsBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::Show && !m_appeared) {
            m_appeared = true;
            viewWillAppear();
        } else if (event->type() == QEvent::Hide && m_appeared) {
            m_appeared = false;
            viewWillDisappear();
        }
    }
    return QObject::eventFilter(watched, event);
}
