// The application's name, set once at start-up.
#include "shell/AppTitle.h"

#include <QGuiApplication>

void SetApplicationTitle() {
    QGuiApplication::setApplicationName(QStringLiteral("Pelkano"));
}
