#pragma once
// The summary shown at the end of a run: how many files were saved and their total size,
// and, when the review ended with files still not saved, how many.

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
    // The number of files the run left unsaved, its review over: the headline says so
    // instead of telling a normal end (0, the default: every file was saved).
    void SetNotSaved(qint64 count);
    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    qint64 Files = 0, Bytes = 0;
    qint64 NotSaved = 0;
};

extern TfrmOkSave* frmOkSave;
