#pragma once
// The run options dialog: shown before a procedure runs, it names the procedure and its
// destination and lets the user ask for a full save or a simulation.

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TfrmStartSave : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStartSave(QWidget* parent = nullptr);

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
};

extern TfrmStartSave* frmStartSave;
