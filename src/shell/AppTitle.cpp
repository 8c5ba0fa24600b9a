// The application's name, set once at start-up, and the desktop entry its windows
// belong to (the window's application id where the desktop asks for one).
#include "shell/AppTitle.h"

#include <QGuiApplication>

void SetApplicationTitle() {
    QGuiApplication::setApplicationName(QStringLiteral("Pelkano"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pelkano.pelkano"));
}
