#include "shell/Application.h"

#include "VQView.h"
#include "engine/ZVStartupImages.h"

#include <QApplication>
#include <QMainWindow>

int zelvadoMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zelvado");
    QApplication::setOrganizationName("Zelvado");

    // Note icons and cursors are looked up by name from the first window on.
    ZVRegisterStartupImages();

    QMainWindow window;
    window.setWindowTitle("Zelvado");
    window.setCentralWidget(new VQView);
    window.resize(1000, 760);
    window.show();
    return app.exec();
}
