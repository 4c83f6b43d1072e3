#include "tabwin/ContentsToolbarController.h"

#include <QVBoxLayout>

ContentsToolbarController::ContentsToolbarController(QObject* parent)
    : QObject(parent)
{
}

ContentsToolbarController::~ContentsToolbarController()
{
    // A view that never joined a window is still ours.
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
}

QString ContentsToolbarController::nibName() const
{
    return QString();
}

QWidget* ContentsToolbarController::view()
{
    if (!m_view) {
        QWidget* view = loadView();
        m_view = view ? view : ContentsToolbarController::loadView();
    }
    return m_view.data();
}

QWidget* ContentsToolbarController::loadView()
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return view;
}

void ContentsToolbarController::updateToolbarWithContents(TabContents*, bool) {}
