#pragma once
// The check of a backup from the window: the procedure's copies compared with their
// sources, fully or quickly, its progress shown as it goes and its differences listed as
// pelkano-run lists them; Cancel stops a check under way. Nothing is written anywhere.

#include "engine/RunDisplay.h"
#include "engine/Verify.h"
#include "store/Procedure.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TVerifyRun;

class TfrmVerifier : public QDialog, public TRunDisplay {
    Q_OBJECT
public:
    explicit TfrmVerifier(QWidget* parent = nullptr);
    // Waits for a check under way, cancelled.
    ~TfrmVerifier() override;
    TfrmVerifier(const TfrmVerifier&) = delete;
    TfrmVerifier& operator=(const TfrmVerifier&) = delete;

    // The procedure whose backup is checked, handed by the caller before the window is shown.
    void SetProcedure(const TProcedure& procedure);
    // Whether a check is under way.
    bool IsChecking() const { return Check != nullptr; }
    // The totals of the check that ended last (empty before any, or after a cancel).
    const TVerifyResult& Result() const { return Done; }

    QLabel *Label1, *lblProcedure, *Label2, *lblDestPath;
    QGroupBox* GroupBox1;
    QRadioButton *rbFull, *rbQuick;
    QCheckBox* chkExtra;
    QLabel* Label3;
    QListWidget* lstDifferences;
    QLabel *lblFolder, *lblStatus;
    QProgressBar* pbProgress;
    QFrame* Bevel1;
    QPushButton *btnStart, *btnAnnuler, *btnAide;

    void FormActivate();
    void btnStartClick();
    void btnAnnulerClick();
    void btnAideClick();

    // What the check tells as it goes.
    void CommandStarted(const TCommand& command) override;
    void FolderStarted(const QString& dir) override;
    void ShowProgress(qint64 count, qint64 size) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape: as Cancel.
    void reject() override;

private:
    void SetChecking(bool checking);
    void CheckEnded();
    TProcedure Procedure;
    std::unique_ptr<TVerifyRun> Check; // the check under way
    TVerifyResult Done;
    bool CloseAsked = false; // the window was closed while a check was under way
};

extern TfrmVerifier* frmVerifier;
