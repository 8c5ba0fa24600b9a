#pragma once
// The run options dialog: shown before a procedure runs, it names the procedure and its
// destination and lets the user ask for a full save or a simulation.

#include "base/RunState.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TfrmStartSave : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStartSave(QWidget* parent = nullptr);

    // The run the window names, handed by its caller before it is shown: the procedure's
    // name and its destination directory, shown as they are.
    void SetProcedure(const QString& name, const QString& destDir);
    // The options as OK accepted them; both off before any OK.
    TRunOptions Options() const;

    QLabel *Label1, *lblProcedure, *Label2, *lblDestPath;
    QGroupBox* GroupBox1;
    QCheckBox* chkSaveAll;
    QCheckBox* chkSimule;
    QPushButton *btnOK, *btnAnnuler, *btnAide;

    void FormActivate();
    void btnOKClick();
    void btnAnnulerClick();
    void btnAideClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString ProcName;
    QString DestDir;
    TRunOptions Chosen;
};

extern TfrmStartSave* frmStartSave;
