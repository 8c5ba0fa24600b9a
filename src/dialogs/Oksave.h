#pragma once
// The summary shown at the end of a run: how many files were saved and their total size.

#include <QDialog>
#include <QtGlobal>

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

    // The run's totals the summary shows: files saved (or counted) and their bytes.
    void SetTotals(qint64 files, qint64 bytes);
    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    qint64 Files = 0, Bytes = 0;
};

extern TfrmOkSave* frmOkSave;
