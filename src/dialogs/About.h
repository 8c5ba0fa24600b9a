#pragma once
// The about box: the program's picture, its name and its version.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    QFrame* Panel1;
    QLabel* Image1;
    QLabel *Label1, *lblVersion;
    QPushButton* OKButton;

    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TfrmAbout* frmAbout;
