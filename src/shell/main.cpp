#include "shell/Main.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("Pelkano");
    frmMain = new TfrmMain;
    frmMain->show();
    return app.exec();
}
