// The check of a backup from the window: its options, the check as a run object, its
// progress, its differences and its totals.
#include "dialogs/Verifier.h"

#include "base/Format.h"
#include "base/Texts.h"
#include "controls/AccessibleNames.h"
#include "controls/DialogSetup.h"
#include "controls/FixedColours.h"
#include "controls/StdButtons.h"
#include "dialogs/StartStop.h"
#include "engine/FailText.h"
#include "engine/RunStart.h"
#include "engine/VerifyRun.h"
#include "engine/VerifyText.h"
#include "platform/DosPath.h"
#include "platform/Help.h"
#include "platform/MsgBox.h"
#include "store/ParFile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

// Runs a check of a procedure's copies as a TVerifyRun and shows its progress, differences and
// totals. btnStartClick tests whether the check can start, builds the run, connects it and starts
// it; the run then reports through the display methods and its Found signal, and CheckEnded takes
// the result and frees the controls again. Check is non-null exactly while a run is held, and
// Start, Cancel and closing the window decide by it what to do. SetProcedure must come before the
// window is shown, as FormActivate fills the fields from it.
TfrmVerifier* frmVerifier = nullptr;

namespace {
constexpr int HelpTopic = 6050;
constexpr int ClientWidth = 482;
constexpr int ClientHeight = 412;
constexpr int CaptionX = 8;
constexpr int ValueX = 160;
// The caption column is 160 - 8 - 2 = 150 wide and so ends at 158, two pixels before the values.
constexpr RowColumns Rows{CaptionX, ValueX - CaptionX - 2, ValueX};
// 482 less a margin of 8 on both sides leaves 466.
constexpr int Inner = ClientWidth - 2 * CaptionX; // the width of the window's parts

// The box of a check that cannot start, as a run's start shows it.
void ShowStartFault(const TStartCheck& check) {
    // These lines are common to the faults that stop a start. The owner is added here for
    // OtherOwner only; the extra line of a NotReady destination is added by ShowStartStop.
    QString text = InvalidDirectoryText(check.Dir);
    if (check.Fault == TStartFault::OtherOwner)
        text += "\r\n" + check.Owner;
    ShowStartStop(text, check);
}
} // namespace

TfrmVerifier::TfrmVerifier(QWidget* parent) : QDialog(parent) {
    setObjectName("frmVerifier");
    SetFixedDialogFrame(this, ClientWidth, ClientHeight, DialogFrame::WithSystemMenu);
    setWindowTitle(LangText("Vérifier", "Verify"));

    const CaptionValueRow procedure =
        NewCaptionValueRow(this, Rows, 12, "Label1", LangText("Procédure:", "Procedure:"), "lblProcedure");
    Label1 = procedure.Caption;
    lblProcedure = procedure.Value;
    const CaptionValueRow destination =
        NewCaptionValueRow(this, Rows, 34, "Label2",
                           LangText("Répertoire destination:", "Destination directory:"), "lblDestPath");
    Label2 = destination.Caption;
    lblDestPath = destination.Value;

    GroupBox1 = new QGroupBox(LangText("Vérification", "Check"), this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(CaptionX, 58, Inner, 74);
    rbFull = new QRadioButton(LangText("&Complète: contenu octet par octet", "&Full: content byte for byte"),
                              GroupBox1);
    rbFull->setObjectName("rbFull");
    rbFull->setGeometry(12, 22, Inner - 24, 20);
    rbQuick = new QRadioButton(
        LangText("&Rapide: taille et attribut archive", "&Quick: size and archive attribute"), GroupBox1);
    rbQuick->setObjectName("rbQuick");
    rbQuick->setGeometry(12, 46, Inner - 24, 20);
    chkExtra = new QCheckBox(LangText("Signaler aussi les copies de fichiers &supprimés",
                                      "Report the copies of &deleted files too"),
                             this);
    chkExtra->setObjectName("chkExtra");
    chkExtra->setGeometry(CaptionX + 12, 138, Inner - 24, 20);
    // The list's type is spelled out because the pointers are of two classes, from which a plain
    // braced list could not deduce one.
    for (QAbstractButton* option : std::initializer_list<QAbstractButton*>{rbFull, rbQuick, chkExtra}) {
        MakeAcceleratorImmediate(option);
        KeepIndicatorVisible(option);
    }

    Label3 = new QLabel(LangText("Di&fférences:", "Diff&erences:"), this);
    Label3->setObjectName("Label3");
    Label3->setGeometry(CaptionX, 166, Inner, 17);
    lstDifferences = new QListWidget(this);
    lstDifferences->setObjectName("lstDifferences");
    lstDifferences->setGeometry(CaptionX, 184, Inner, 120);
    lstDifferences->setSelectionMode(QAbstractItemView::SingleSelection);
    Label3->setBuddy(lstDifferences);
    NameAfterCaption(lstDifferences, Label3->text());

    // The folder being compared and the current command's counts, as a run's status line.
    lblFolder = NewPlainLabel(this, "lblFolder", QRect(CaptionX, 310, Inner, 17));
    lblStatus = NewPlainLabel(this, "lblStatus", QRect(CaptionX, 330, Inner, 17));
    ReadValueWithCaption(lblFolder, LangText("Dossier", "Folder"));
    ReadValueWithCaption(lblStatus, LangText("État", "Status"));
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName("pbProgress");
    pbProgress->setGeometry(CaptionX, 350, Inner, 16);
    pbProgress->setTextVisible(false);
    pbProgress->setAccessibleName(LangText("Progression", "Progress"));
    Bevel1 = NewHorizontalRule(this, "Bevel1", 372);

    btnStart = PlaceKindButton(this, BtnKind::Ok, "btnStart", QRect(94, 378, 88, 27));
    // The button is of the OK kind but has its own caption, and its click starts the check instead
    // of accepting the dialog, so the window stays open.
    btnStart->setText(LangText("&Démarrer", "&Start"));
    btnStart->setDefault(true);
    btnAnnuler = PlaceKindButton(this, BtnKind::Cancel, "btnAnnuler", QRect(197, 378, 88, 27));
    btnAide = PlaceKindButton(this, BtnKind::Help, "btnAide", QRect(300, 378, 88, 27));

    setTabOrder(btnStart, btnAnnuler);
    setTabOrder(btnAnnuler, rbFull);
    setTabOrder(rbFull, rbQuick);
    setTabOrder(rbQuick, chkExtra);
    setTabOrder(chkExtra, lstDifferences);
    setTabOrder(lstDifferences, btnAide);

    connect(btnStart, &QPushButton::clicked, this, &TfrmVerifier::btnStartClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &TfrmVerifier::btnAnnulerClick);
    connect(btnAide, &QPushButton::clicked, this, &TfrmVerifier::btnAideClick);
    HookHelpKey(this, [this] { btnAideClick(); });
}

TfrmVerifier::~TfrmVerifier() {
    // Without the cancel, destroying the window during a check would wait until the whole backup
    // had been compared.
    if (Check != nullptr)
        Check->Cancel(); // its destructor waits for it
}

void TfrmVerifier::SetProcedure(const TProcedure& procedure) {
    Procedure = procedure;
}

// Each showing starts afresh: a full check, deleted files not reported, and nothing left of an
// earlier check.
void TfrmVerifier::FormActivate() {
    lblProcedure->setText(Procedure.Name);
    lblDestPath->setText(DirForPaths(Procedure.DestDir));
    rbFull->setChecked(true);
    chkExtra->setChecked(false);
    lstDifferences->clear();
    lblFolder->clear();
    lblStatus->clear();
    // One step, not yet done, shows an empty bar.
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);
    Done = {};
    CloseAsked = false;
    // Comes before the focus is set, as a disabled Start button could not take it.
    SetChecking(false);
    btnStart->setFocus();
}

void TfrmVerifier::SetChecking(bool checking) {
    // The run gets its options when it is built, so changing them during a check would have no
    // effect on it. Cancel and Help stay enabled.
    for (QWidget* option : std::initializer_list<QWidget*>{rbFull, rbQuick, chkExtra, btnStart})
        option->setEnabled(!checking);
    // Busy while the check goes: how much it has left is not known before its walk ends.
    pbProgress->setRange(0, checking ? 0 : 1);
    // Start, which has usually just been pressed, is now disabled and cannot keep the focus;
    // Cancel is what the user may need next.
    if (checking)
        btnAnnuler->setFocus();
}

void TfrmVerifier::btnStartClick() {
    // Only one check at a time: storing a new run in Check would destroy the one under way.
    if (Check != nullptr)
        return;
    // A drive mapped since the program started is found, as a run's start finds it.
    DosReadDrivesAgain();
    // The drives must have been read again before this. The list, the status and Done are still
    // untouched, so a start that is refused leaves the previous check's outcome on view.
    const TStartCheck start = CheckVerifyStart(Procedure);
    if (start.Fault != TStartFault::None) {
        ShowStartFault(start);
        return;
    }
    // The two radio buttons exclude each other, so Quick left false means the full check.
    TVerifyOptions options;
    options.Quick = rbQuick->isChecked();
    options.Extra = chkExtra->isChecked();
    lstDifferences->clear();
    lblFolder->clear();
    lblStatus->clear();
    Done = {};
    // From here until CheckEnded, IsChecking is true, and Cancel and closing act on this run.
    Check = std::make_unique<TVerifyRun>(Procedure, options);
    Check->SetDisplay(this);
    // Connected before Start, so that no finding is missed. With the window as context, the slot
    // runs in the window's thread even if the signal comes from another.
    connect(Check.get(), &TVerifyRun::Found, this,
            [this](const TVerifyFinding& finding) { lstDifferences->addItem(VerifyFindingText(finding)); });
    connect(Check.get(), &TVerifyRun::Ended, this, &TfrmVerifier::CheckEnded);
    SetChecking(true);
    // Last, once the display, the connections and the controls are ready for what the run reports.
    Check->Start();
}

void TfrmVerifier::CheckEnded() {
    // Read, like the result, while Check still holds the run; after the release below the pointer
    // is null, and a new check can be started.
    const bool cancelled = Check->IsCancelled();
    Done = Check->Result();
    // Let go once this signal has returned: the object is what emits it.
    Check.release()->deleteLater();
    // Ends the busy state by setting the range back to 0 to 1, which the bar's value needs: 1 then
    // fills the bar, and 0, after a cancel, leaves it empty.
    SetChecking(false);
    lblFolder->clear();
    pbProgress->setValue(cancelled ? 0 : 1);
    if (cancelled) {
        lblStatus->setText(LangText("Vérification annulée.", "Check cancelled."));
    } else {
        // Totals are shown only for a check that ran to its end; the differences found stay listed
        // in both cases.
        lblStatus->setText(VerifyTotalsText(Done));
        // A folder named in Unlisted gets an error box besides the totals.
        if (!Done.Unlisted.isEmpty())
            ShowMessage(MsgKind::Error, InvalidDirectoryText(Done.Unlisted), MsgButtons::Ok);
    }
    btnStart->setFocus();
    // Carries out the close that closeEvent put off. Check is null by now, so nothing holds the
    // window back a second time.
    if (CloseAsked)
        QDialog::reject();
}

void TfrmVerifier::btnAnnulerClick() {
    // Only asks the run to stop; the controls come back in CheckEnded, when it has ended. With no
    // check the base class's reject is called by its full name, since the override below leads
    // back here and would never end.
    if (Check != nullptr)
        Check->Cancel(); // the window stays, with what was found so far
    else
        QDialog::reject();
}

void TfrmVerifier::btnAideClick() {
    ShowHelpTopic(HelpTopic);
}

// Escape arrives here, so during a check it stops the check and leaves the window open, as the
// Cancel button does.
void TfrmVerifier::reject() {
    btnAnnulerClick();
}

void TfrmVerifier::closeEvent(QCloseEvent* event) {
    // The check stops first; the window closes once it has ended.
    if (Check != nullptr) {
        // Ignoring the event keeps the window open for now. CloseAsked is what sets this apart
        // from a plain Cancel, and it is set before the run is cancelled so that CheckEnded finds
        // it however soon the check ends.
        event->ignore();
        CloseAsked = true;
        Check->Cancel();
        return;
    }
    // The base class answers a close by calling reject, which with no check under way goes through
    // btnAnnulerClick and closes the dialog.
    QDialog::closeEvent(event);
}

// Shows the command's source folder until FolderStarted names the folder being compared.
void TfrmVerifier::CommandStarted(const TCommand& command) {
    lblFolder->setText(command.SourceDir);
}

void TfrmVerifier::FolderStarted(const QString& dir) {
    lblFolder->setText(dir);
}

// Each call overwrites the last counts, and CheckEnded finally puts the totals or the cancel
// message in their place.
void TfrmVerifier::ShowProgress(qint64 count, qint64 size) {
    lblStatus->setText(ProgressText(count, size));
}

void TfrmVerifier::showEvent(QShowEvent* event) {
    // Only a show asked for by the program centres the window; one that comes from the window
    // system leaves it where it was.
    if (!event->spontaneous())
        CentreOnScreen(this);
    QDialog::showEvent(event);
    FormActivate();
}
