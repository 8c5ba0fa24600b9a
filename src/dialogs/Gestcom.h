#pragma once
// TfrmGestionCommande: the command editor, where one command of a procedure (its source
// directory and its two options) is entered or changed.

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfrmGestionCommande : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGestionCommande(QWidget* parent = nullptr);

    // 1 add a command, 2 modify the command in the current row of the procedure editor's grid.
    int EditMode = 1;

    QLabel* Label1 = nullptr;
    QLineEdit* txtDir = nullptr;
    QToolButton* btnParcourir = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* chkIncludeSubDir = nullptr;
    QCheckBox* chkArcOnly = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAnnuler = nullptr;
    QPushButton* btnAide = nullptr;

    void FormCreate();
    void FormActivate();
    void btnParcourirClick();
    void btnOKClick();
    void btnAideClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PlaceOptions();
};

extern TfrmGestionCommande* frmGestionCommande;
