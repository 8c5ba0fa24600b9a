// The main window: the procedure list page and the run page.
#include "shell/Main.h"

#include <QCloseEvent>
#include <QKeyEvent>

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent) {}

QStringList TfrmMain::ProcedureNames() const { return {}; }

void TfrmMain::FormCreate() {}
void TfrmMain::UpdateButtons() {}
void TfrmMain::lstProcedureClick() {}
void TfrmMain::CheckPrevInstance() {}
void TfrmMain::btnGOClick() {}
void TfrmMain::btnAboutClick() {}
void TfrmMain::btnQuitterEnCoursClick() {}

void TfrmMain::closeEvent(QCloseEvent* event) { QWidget::closeEvent(event); }
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }
void TfrmMain::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }
