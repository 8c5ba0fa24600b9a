#pragma once
// The review of the files a run could not save: it lists them, lets the user retry the
// copies, or end the program. The dialog accepts itself once every file is saved.

#include "base/TextList.h"
#include "engine/Backup.h"

#include <QDialog>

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

    // Replaces both lists: in[i] is the source whose copy to out[i] failed, for the reason
    // reasons[i], which the list shows after its path (an entry without a reason shows its
    // path alone). With the command of each entry and the run's copies, a retry tries them
    // as the run did, and tells the run's display (when given) what it saves.
    void LoadLists(const TextList& in, const TextList& out, const QList<TDiscardOrigin>& origins = {},
                   const QList<TFailReason>& reasons = {}, std::shared_ptr<TRunCopies> copies = {},
                   TRunDisplay* display = nullptr);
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
    QList<TDiscardOrigin> Origins;             // paired with the lists
    QList<std::optional<TFailReason>> Reasons; // paired with the lists: why each was not saved
    std::shared_ptr<TRunCopies> Copies;        // the copies the run made
    TRunDisplay* Display = nullptr;            // the run's, told of the retries
    bool RetryRunning = false;                 // a pass is under way: a second press is ignored
    bool CloseAsked = false;                   // the window was closed while a pass was under way
};

extern TfrmDiscard* frmDiscard;
