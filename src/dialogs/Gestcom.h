#pragma once
// TfrmGestionCommande: the command editor, where one command of a procedure (its source
// directory and its two options) is entered or changed.

#include "store/Procedure.h"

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

    // 1 add a command, 2 modify the command handed in by SetCommand.
    int EditMode = 1;

    // The command to modify, handed by its caller before the editor is shown in mode 2.
    void SetCommand(const TCommand& command);
    // The command as OK accepted it: the source without surrounding blanks, the two options
    // as ticked. Before any OK, the command handed in.
    TCommand Command() const;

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
    TCommand Cmd;

    void PlaceOptions();
};

extern TfrmGestionCommande* frmGestionCommande;
