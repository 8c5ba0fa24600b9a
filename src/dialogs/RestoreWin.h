#pragma once
// TfrmRestore: the restore of a procedure's copies from the window. The copies as a tree
// with check boxes; the checked entries go back to their places or below a folder picked
// with the directory picker, files that differ kept or replaced; the restore runs on the
// run pool (TRestoreRun) with a progress bar and a Cancel, and lists at its end the entries
// it did not restore, each with its reason. Closing the window returns to its caller.

#include "engine/RestoreRun.h"
#include "engine/RunDisplay.h"
#include "store/Procedure.h"

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class TCopiesTree;

class TfrmRestore : public QDialog, private TRunDisplay {
    Q_OBJECT
public:
    explicit TfrmRestore(QWidget* parent = nullptr);
    ~TfrmRestore() override;
    TfrmRestore(const TfrmRestore&) = delete;
    TfrmRestore& operator=(const TfrmRestore&) = delete;

    // The procedure whose copies are shown, handed by the caller before the window is shown:
    // everything checked, to their places, nothing replaced.
    void SetProcedure(const TProcedure& procedure);
    // The folder restored into (DOS form, ending with a backslash); empty: their places.
    QString ToFolder() const { return ToDir; }
    // Sets the folder restored into as the picker would (empty: their places).
    void SetToFolder(const QString& dosDir);
    // The options the Restore button starts the restore with.
    TRestoreOptions Options() const;
    // The outcome of the last restore; none before one has ended.
    const TRestoreResult* LastResult() const { return Ended ? &Last : nullptr; }
    bool IsRestoring() const;
    TCopiesTree* Copies() const { return Tree.get(); }

    QLabel *Label1, *lblProcedure, *Label2, *lblDestPath, *Label3;
    QTreeWidget* tvCopies;
    QGroupBox* GroupBox1;
    QRadioButton* rbPlaces;
    QRadioButton* rbFolder;
    QLabel* lblToDir;
    QToolButton* btnParcourir;
    QCheckBox* chkReplace;
    QProgressBar* pbRestore;
    QLabel* lblStatus;
    QLabel* Label4;
    QListWidget* lstNotRestored;
    QPushButton *btnRestaurer, *btnAnnuler, *btnAide;

    void btnRestaurerClick();
    void btnAnnulerClick();
    void btnParcourirClick();
    void btnAideClick();
    // While restoring, stops the restore (the window stays); otherwise closes the window.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CommandStarted(const TCommand& /*command*/) override {}
    void ShowProgress(qint64 count, qint64 size) override;
    void RestoreEnded();
    void NotRestored(const TRestoreFailure& failure);
    void ShowToFolder();
    void SetRunning(bool running);
    void UpdateButtons();

    TProcedure Procedure;
    QString DestDir;
    QString ToDir;
    std::unique_ptr<TCopiesTree> Tree;
    std::unique_ptr<TRestoreRun> Run;
    TRestoreResult Last;
    bool Ended = false;
    bool CloseAsked = false; // closed while restoring: closes once the restore has stopped
};

extern TfrmRestore* frmRestore;

// Why an entry was not restored, as the window says it (its own option named where the
// command line's would be).
QString RestoreWindowFailText(const TRestoreFailure& failure);
