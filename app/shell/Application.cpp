#include "shell/Application.h"

#include "VQView.h"

#include <QApplication>
#include <QMainWindow>

int zelvadoMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zelvado");
    QApplication::setOrganizationName("Zelvado");

    QMainWindow window;
    window.setWindowTitle("Zelvado");
    window.setCentralWidget(new VQView);
    window.resize(1000, 760);
    window.show();
    return app.exec();
}
