#pragma once
// The review of the files a run could not save: it lists them, lets the user retry the
// copies through the run's session, or abort. The dialog accepts itself once every file is
// saved; closing it or Abort rejects it (AbortPressed tells which).

#include "base/TextList.h"
#include "engine/FileOps.h"

#include <QDialog>

#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class TRunSession;

class TfrmDiscard : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDiscard(QWidget* parent = nullptr);

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    QLabel *lblNombre, *lblTaille;
    QListWidget* lstDiscardIn; // the sources that could not be saved, shown
    TextList lstDiscardOut;    // their destinations, same order, not shown
    QPushButton *btnRetenter, *btnAbandon;

    // Shows what the session's run could not save, each entry with its reason after its
    // path (an entry without one shows its path alone), and the run's totals; Retry tries
    // those entries again through the session, as their commands did, and the run's
    // display is told what the retries save.
    void LoadSession(TRunSession& session);
    // Whether the dialog was left by Abort, after which no summary is shown.
    bool AbortPressed() const { return Aborted; }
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
    TRunSession* Session = nullptr;            // the session whose entries are shown
    bool RetryRunning = false;                 // a pass is under way: a second press is ignored
    bool CloseAsked = false;                   // the window was closed while a pass was under way
    bool Aborted = false;                      // left by Abort
};

extern TfrmDiscard* frmDiscard;
