#include "shell/AuxiliaryWindows.h"

#include "shell/AboutWindowController.h"
#include "shell/PrefWindowController.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

QPointer<AboutWindowController>& aboutController()
{
    static QPointer<AboutWindowController> controller;
    return controller;
}

bool g_preferencesShown = false;

} // namespace

void showPreferencesWindow()
{
    g_preferencesShown = true;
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
    controller->show();
}

AboutWindowController* aboutWindowController() { return aboutController(); }

void closeAuxiliaryWindows()
{
    if (AboutWindowController* about = aboutController())
        about->close();
    if (g_preferencesShown)
        PrefWindowController::shared().close();
}
