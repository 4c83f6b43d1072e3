#include "shell/AuxiliaryWindows.h"

#include "shell/AboutWindowController.h"
#include "shell/PDFWindowController.h"
#include "shell/PrefWindowController.h"

#include <QCoreApplication>
#include <QPointer>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

namespace {

QPointer<AboutWindowController>& aboutController()
{
    static QPointer<AboutWindowController> controller;
    return controller;
}

bool g_preferencesShown = false;

// A window that is about to appear opens over the middle of the document window in front (kept
// on that window's screen), not wherever the window system puts new windows: without a window
// manager that is the screen's top-left corner. One already showing stays where the user put it.
void centreOnFrontWindow(QWidget* window)
{
    const PDFWindowController* front = PDFWindowController::main();
    const QWidget* over = front ? front->window() : nullptr;
    if (!window || window->isVisible() || !over || !over->isVisible())
        return;
    // Laid out first: a window's layout may still grow it to its contents when it shows.
    window->ensurePolished();
    if (QLayout* layout = window->layout())
        layout->activate();
    QRect frame(QPoint(), window->size());
    frame.moveCenter(over->frameGeometry().center());
    if (const QScreen* screen = over->screen()) {
        const QRect available = screen->availableGeometry();
        frame.moveLeft(
            qBound(available.left(), frame.left(), qMax(available.left(), available.right() - frame.width())));
        frame.moveTop(qBound(available.top(), frame.top(), qMax(available.top(), available.bottom() - frame.height())));
    }
    window->move(frame.topLeft());
}

} // namespace

void showPreferencesWindow()
{
    g_preferencesShown = true;
    centreOnFrontWindow(PrefWindowController::shared().window());
    PrefWindowController::shared().showWindow();
}

void showAboutWindow()
{
    QPointer<AboutWindowController>& controller = aboutController();
    if (!controller) {
        // Kept for the run; its window must go while the application object still stands.
        controller = new AboutWindowController;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, controller.data(),
                         [c = controller.data()] { delete c; });
    }
    controller->loadWindow();
    centreOnFrontWindow(controller->window());
    controller->show();
}

AboutWindowController* aboutWindowController()
{
    return aboutController();
}

void closeAuxiliaryWindows()
{
    if (AboutWindowController* about = aboutController())
        about->close();
    if (g_preferencesShown)
        PrefWindowController::shared().close();
}
