#pragma once
// The review of the files a run could not save: it lists them, lets the user retry the
// copies, or end the program. The dialog accepts itself once every file is saved.

#include "base/TextList.h"
#include "engine/BackupRun.h"

#include <QDialog>

#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;

class TfrmDiscard : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDiscard(QWidget* parent = nullptr);

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    QLabel *lblNombre, *lblTaille;
    QListWidget* lstDiscardIn; // the sources that could not be saved, shown
    TextList lstDiscardOut;    // their destinations, same order, not shown
    QPushButton *btnRetenter, *btnAbandon;

    // Shows what the run could not save; Retry tries those entries again through the run,
    // as their commands did, and the run's display is told what the retries save.
    void LoadRun(TBackupRun& run);
    // Replaces both lists with entries found elsewhere: in[i] is the source whose copy to
    // out[i] failed, for the reason reasons[i], which the list shows after its path (an
    // entry without a reason shows its path alone), tried again as a file of the command of
    // origins[i] (of its own folder when none is given).
    void LoadLists(const TextList& in, const TextList& out, const QList<TCommand>& origins = {},
                   const QList<TFailReason>& reasons = {});
    // The source path of entry i (the list shows it readably, with its reason).
    QString SourceAt(int i) const;

    void FormActivate();
    void btnRetenterClick();
    void btnAbandonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowCounters();
    // Appends an entry to the shown list.
    void AddEntry(const QString& source, const std::optional<TFailReason>& reason);
    // A retry of entry i is over: gone from the lists when done, else shown with why.
    void EntryTried(int i, bool done, const TFailReason& why);
    QList<std::optional<TFailReason>> Reasons; // paired with the lists: why each was not saved
    TBackupRun* Run = nullptr;                 // the run whose entries are shown
    std::unique_ptr<TBackupRun> OwnRun;        // the run of entries found elsewhere
    qint64 SeenCount = 0, SeenBytes = 0;       // the run's totals the counters last took
    bool RetryRunning = false;                 // a pass is under way: a second press is ignored
    bool CloseAsked = false;                   // the window was closed while a pass was under way
};

extern TfrmDiscard* frmDiscard;
