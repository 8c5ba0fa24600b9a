#pragma once
// The summary shown at the end of a run: how many files were saved and their total size.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TfrmOkSave : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOkSave(QWidget* parent = nullptr);

    QLabel *Label1, *Label2, *lblNbFichiers, *Label3, *lblSizeFichiers;
    QFrame *Bevel1, *Bevel2;
    QPushButton* BitBtn1;

    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TfrmOkSave* frmOkSave;
