// The restore window: the copies tree, where they go, the restore run with its progress and
// its Cancel, and the entries not restored.
#include "dialogs/RestoreWin.h"

#include "base/Format.h"
#include "base/Texts.h"
#include "controls/AccessibleNames.h"
#include "controls/DialogSetup.h"
#include "controls/FixedColours.h"
#include "controls/StdButtons.h"
#include "dialogs/CopiesTree.h"
#include "dialogs/GetPath.h"
#include "engine/RestoreChoice.h"
#include "platform/DosNames.h"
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
#include <QToolButton>
#include <QTreeWidget>

// Runs one restore at a time for the procedure handed to SetProcedure, which must come first
// because it fills the tree and resets the destination and the last results. A click on Restore
// takes a snapshot of the choices through Options, refuses a folder that clashes with the
// procedure, then creates and starts a TRestoreRun. The run reports back through ShowProgress,
// NotRestored and RestoreEnded, and SetRunning locks and unlocks the controls around it. ToDir
// holds the destination choice: empty means the entries go to their own places. Cancelling only
// asks the run to stop, so RestoreEnded is where a cancelled run is wound up as well.
TfrmRestore* frmRestore = nullptr;

namespace {
constexpr int HelpTopic = 345;
constexpr int ClientWidth = 520;
constexpr int ClientHeight = 540;
// 520 - 16 = 504, which leaves a margin of 8 on each side.
constexpr int Inner = ClientWidth - 16; // the width of the controls between the margins
constexpr RowColumns Rows{8, 156, 168};
constexpr int BrowseSize = 22;
} // namespace

// Differs gets its own wording because this window has an option that resolves it, and the text
// names that option. Every other fault keeps the shared text of RestoreFailText.
QString RestoreWindowFailText(const TRestoreFailure& failure) {
    if (failure.Fault == TRestoreFault::Differs)
        return LangText(
            "un fichier différent de la copie s'y trouve (« remplacer les fichiers différents » le "
            "remplace)",
            "a file that differs from the copy is there (\"replace files that differ\" replaces it)");
    return RestoreFailText(failure);
}

TfrmRestore::TfrmRestore(QWidget* parent) : QDialog(parent) {
    setObjectName("frmRestore");
    SetFixedDialogFrame(this, ClientWidth, ClientHeight, DialogFrame::TitleAndCloseOnly);
    setWindowTitle(LangText("Restaurer", "Restore"));

    const CaptionValueRow procedure =
        NewCaptionValueRow(this, Rows, 10, "Label1", LangText("Procédure:", "Procedure:"), "lblProcedure");
    Label1 = procedure.Caption;
    lblProcedure = procedure.Value;
    const CaptionValueRow destination =
        NewCaptionValueRow(this, Rows, 30, "Label2",
                           LangText("Répertoire destination:", "Destination directory:"), "lblDestPath");
    Label2 = destination.Caption;
    lblDestPath = destination.Value;

    Label3 = NewPlainLabel(this, "Label3", QRect(8, 54, Inner, 17), LangText("&Copies:", "C&opies:"));
    tvCopies = new QTreeWidget(this);
    tvCopies->setObjectName("tvCopies");
    tvCopies->setGeometry(8, 72, Inner, 184);
    Label3->setBuddy(tvCopies);
    NameAfterCaption(tvCopies, Label3->text());
    // Tree works on the tvCopies widget, which the window owns as its parent. As a member, Tree is
    // destroyed before the window's child widgets, so the widget outlives it.
    Tree = std::make_unique<TCopiesTree>(tvCopies);
    tvCopies->setColumnWidth(1, 90);
    tvCopies->setColumnWidth(2, 120);

    GroupBox1 = new QGroupBox(LangText("Restaurer les entrées cochées", "Restore the checked entries"), this);
    GroupBox1->setObjectName("GroupBox1");
    // The controls created with GroupBox1 as parent are placed relative to the box, not to the
    // window.
    GroupBox1->setGeometry(8, 264, Inner, 98);
    rbPlaces = new QRadioButton(LangText("à leur &place", "to &their places"), GroupBox1);
    rbPlaces->setObjectName("rbPlaces");
    rbPlaces->setGeometry(12, 22, Inner - 24, 20);
    rbFolder = new QRadioButton(LangText("dans un &dossier…", "to a &folder…"), GroupBox1);
    rbFolder->setObjectName("rbFolder");
    rbFolder->setGeometry(12, 46, 150, 20);
    // The label takes what the browse button leaves: 504 - 164 - 22 - 16 = 302 wide, so it ends at
    // 466 and the button starts at 472. ShowToFolder shortens the path to this width.
    lblToDir = NewPlainLabel(GroupBox1, "lblToDir", QRect(164, 47, Inner - 164 - BrowseSize - 16, 17));
    ReadValueWithCaption(lblToDir, LangText("Dossier", "Folder"));
    btnParcourir = new QToolButton(GroupBox1);
    btnParcourir->setObjectName("btnParcourir");
    btnParcourir->setIcon(ProgramIcon("ellipsis"));
    btnParcourir->setIconSize(QSize(BrowseSize - 6, BrowseSize - 6));
    btnParcourir->setGeometry(Inner - BrowseSize - 10, 45, BrowseSize, BrowseSize);
    btnParcourir->setAccessibleName(BrowseButtonName());
    chkReplace = new QCheckBox(LangText("re&mplacer les fichiers différents", "re&place files that differ"),
                               GroupBox1);
    chkReplace->setObjectName("chkReplace");
    chkReplace->setGeometry(12, 70, Inner - 24, 20);
    MakeAcceleratorImmediate(rbPlaces);
    MakeAcceleratorImmediate(rbFolder);
    MakeAcceleratorImmediate(chkReplace);
    // An unchecked box or option stays visible on a dark scheme.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{rbPlaces, rbFolder, chkReplace})
        KeepIndicatorVisible(button);

    pbRestore = new QProgressBar(this);
    pbRestore->setObjectName("pbRestore");
    pbRestore->setGeometry(8, 372, Inner, 18);
    pbRestore->setTextVisible(false);
    // A range of 0 to 1 at value 0 draws an empty bar. A range of 0 to 0 would show the moving
    // busy bar instead.
    pbRestore->setRange(0, 1);
    pbRestore->setValue(0);
    pbRestore->setAccessibleName(LangText("Progression", "Progress"));
    lblStatus = NewPlainLabel(this, "lblStatus", QRect(8, 394, Inner, 17));
    ReadValueWithCaption(lblStatus, LangText("Progression", "Progress"));

    Label4 = NewPlainLabel(this, "Label4", QRect(8, 416, Inner, 17),
                           LangText("&Entrées non restaurées:", "&Entries not restored:"));
    lstNotRestored = new QListWidget(this);
    lstNotRestored->setObjectName("lstNotRestored");
    lstNotRestored->setGeometry(8, 434, Inner, 62);
    // A path and its reason may be longer than a line: the line wraps.
    lstNotRestored->setWordWrap(true);
    // With no sideways scrolling, the wrapped lines and the tooltip set in NotRestored are how a
    // long entry can be read whole.
    lstNotRestored->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Label4->setBuddy(lstNotRestored);
    NameAfterCaption(lstNotRestored, Label4->text());

    const int buttonsY = ClientHeight - 36;
    // Three buttons of 88 share the width with four equal gaps: (520 - 264) / 4 = 64, so they
    // start at 64, 216 and 368. A change of button width must be made here and in the three
    // rectangles below.
    const int gap = (ClientWidth - 3 * 88) / 4;
    btnRestaurer = PlaceKindButton(this, BtnKind::Ok, "btnRestaurer", QRect(gap, buttonsY, 88, 27));
    btnRestaurer->setText(LangText("&Restaurer", "&Restore"));
    btnRestaurer->setDefault(true);
    btnAnnuler = PlaceKindButton(this, BtnKind::Cancel, "btnAnnuler", QRect(2 * gap + 88, buttonsY, 88, 27));
    btnAide = PlaceKindButton(this, BtnKind::Help, "btnAide", QRect(3 * gap + 176, buttonsY, 88, 27));

    // Tab goes down the window: the tree, where to, the list, then the buttons.
    setTabOrder(tvCopies, rbPlaces);
    setTabOrder(rbPlaces, rbFolder);
    setTabOrder(rbFolder, btnParcourir);
    setTabOrder(btnParcourir, chkReplace);
    setTabOrder(chkReplace, lstNotRestored);
    setTabOrder(lstNotRestored, btnRestaurer);
    setTabOrder(btnRestaurer, btnAnnuler);
    setTabOrder(btnAnnuler, btnAide);

    connect(btnRestaurer, &QPushButton::clicked, this, &TfrmRestore::btnRestaurerClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &TfrmRestore::btnAnnulerClick);
    connect(btnAide, &QPushButton::clicked, this, &TfrmRestore::btnAideClick);
    connect(btnParcourir, &QToolButton::clicked, this, &TfrmRestore::btnParcourirClick);
    // Choosing a folder with no folder picked yet opens the picker.
    connect(rbFolder, &QRadioButton::clicked, this, [this] {
        if (ToDir.isEmpty())
            btnParcourirClick();
    });
    // Going back to their places forgets the folder, so a later click on the folder choice opens
    // the picker again.
    connect(rbPlaces, &QRadioButton::clicked, this, [this] { SetToFolder(QString()); });
    // Each change of the checks in the tree re-evaluates whether Restore can be pressed.
    connect(Tree.get(), &TCopiesTree::CheckedChanged, this, &TfrmRestore::UpdateButtons);
    HookHelpKey(this, [this] { btnAideClick(); });
}

TfrmRestore::~TfrmRestore() {
    // A restore under way stops at its next step; the run's own destructor waits for it.
    if (Run)
        Run->Cancel();
}

// Prepares the window for a procedure and drops what an earlier one left: the folder, the replace
// option, the list, the status and the bar. DestDir is set before the tree is loaded because Load
// needs it.
void TfrmRestore::SetProcedure(const TProcedure& procedure) {
    Procedure = procedure;
    DestDir = DirForPaths(procedure.DestDir);
    lblProcedure->setText(procedure.Name);
    lblDestPath->setText(DestDir);
    Tree->Load(procedure, DestDir);
    SetToFolder(QString());
    chkReplace->setChecked(false);
    lstNotRestored->clear();
    lblStatus->clear();
    pbRestore->setRange(0, 1);
    pbRestore->setValue(0);
    Ended = false;
}

// Keeps ToDir either empty or ending in a backslash: "C:\DATA" becomes "C:\DATA\", while the root
// "C:\" and the empty string stay as they are. btnParcourirClick relies on this form when it takes
// the backslash off again.
void TfrmRestore::SetToFolder(const QString& dosDir) {
    ToDir = dosDir.isEmpty() || dosDir.endsWith('\\') ? dosDir : dosDir + '\\';
    ShowToFolder();
}

// Makes the two radio buttons and the label follow ToDir, also after a click that led to no
// folder. The buttons are connected through clicked, which setChecked does not emit, so this does
// not call the handlers again.
void TfrmRestore::ShowToFolder() {
    rbPlaces->setChecked(ToDir.isEmpty());
    rbFolder->setChecked(!ToDir.isEmpty());
    lblToDir->setText(ShortenPathForWidth(ToDir, lblToDir->fontMetrics(), lblToDir->width()));
    // The label may show a shortened path, so the tooltip carries the full one.
    lblToDir->setToolTip(ToDir);
}

// Collects the choices into a value of its own, which the click handler checks and then passes to
// the run.
TRestoreOptions TfrmRestore::Options() const {
    TRestoreOptions options;
    options.DestDir = DestDir;
    options.ToDir = ToDir;
    options.Paths = Tree->CheckedPaths();
    options.Replace = chkReplace->isChecked();
    return options;
}

// Run is kept after a restore has ended, so a non-null pointer alone does not mean that one is
// under way.
bool TfrmRestore::IsRestoring() const {
    return Run && Run->IsBusy();
}

void TfrmRestore::UpdateButtons() {
    btnRestaurer->setEnabled(!IsRestoring() && Tree->AnyChecked());
}

// Cancel is left out of the locked controls because it must stay usable during a run.
// UpdateButtons looks at the run itself rather than at this parameter, so the run has to be
// started before this is called with true.
void TfrmRestore::SetRunning(bool running) {
    for (QWidget* control : std::initializer_list<QWidget*>{tvCopies, GroupBox1, lstNotRestored, btnAide})
        control->setEnabled(!running);
    UpdateButtons();
    if (running) {
        pbRestore->setRange(0, 0); // busy: how much is to come is known only at the end
        btnAnnuler->setFocus();
    } else {
        pbRestore->setRange(0, 1);
        // Shows a full bar for a finished run. RestoreEnded empties it again after a cancelled
        // one, which is why it does so after calling this.
        pbRestore->setValue(1);
        btnRestaurer->setFocus();
    }
}

void TfrmRestore::btnParcourirClick() {
    // The picker is created on first use, without a parent, and kept in the global pointer, so
    // later calls reuse the same one.
    if (frmGetPath == nullptr)
        frmGetPath = new TfrmGetPath;
    // The picker takes a directory without its final backslash, except for a drive root:
    // "C:\DATA\" is passed as "C:\DATA", but "C:\" with its 3 characters is passed whole. With no
    // folder chosen yet, the picker is not told where to open.
    if (!ToDir.isEmpty())
        frmGetPath->OpenDirectory(ToDir.size() > 3 ? ToDir.chopped(1) : ToDir);
    if (frmGetPath->exec() == QDialog::Accepted)
        SetToFolder(frmGetPath->PickedDirectory());
    else
        ShowToFolder(); // a folder chosen with none picked goes back to their places
}

// All the checks come before the window is touched, so a refused start leaves the previous list
// and status on view.
void TfrmRestore::btnRestaurerClick() {
    if (IsRestoring())
        return;
    const TRestoreOptions options = Options();
    if (options.Paths.isEmpty())
        return;
    // Only a chosen folder is checked here; restoring to their places leaves ToDir empty and skips
    // this.
    if (!options.ToDir.isEmpty()) {
        const TRestoreToFault fault = RestoreToFault(Procedure, options.ToDir);
        if (fault != TRestoreToFault::None) {
            ShowMessage(MsgKind::Error,
                        fault == TRestoreToFault::InCopies
                            ? LangText("Le dossier choisi est dans les copies de la procédure: ",
                                       "The folder chosen lies in the procedure's copies: ") +
                                  options.ToDir
                            : LangText("Le dossier choisi est dans une source de la procédure: ",
                                       "The folder chosen lies in a source of the procedure: ") +
                                  options.ToDir,
                        MsgButtons::Ok, HelpTopic);
            return;
        }
    }
    lstNotRestored->clear();
    lblStatus->setText(ProgressText(0, 0));
    Ended = false;
    // Cleared for each run, or a close asked for during an earlier one would shut the window when
    // this one ends.
    CloseAsked = false;
    // Replaces and destroys the previous run, which is no longer busy thanks to the test at the
    // top. Its signal connections go with it, so the new run is connected afresh, before it
    // starts, so that no early report is missed.
    Run = std::make_unique<TRestoreRun>(Procedure, options);
    Run->SetDisplay(this);
    connect(Run.get(), &TRestoreRun::NotRestored, this, &TfrmRestore::NotRestored);
    connect(Run.get(), &TRunWork::Ended, this, &TfrmRestore::RestoreEnded);
    Run->Start();
    SetRunning(true);
}

void TfrmRestore::ShowProgress(qint64 count, qint64 size) {
    lblStatus->setText(ProgressText(count, size));
}

// Adds one line per failure while the run goes on. The list is disabled then, but it still takes
// new items.
void TfrmRestore::NotRestored(const TRestoreFailure& failure) {
    const QString line = DosReadablePath(failure.Target) + ": " + RestoreWindowFailText(failure);
    lstNotRestored->addItem(line);
    lstNotRestored->item(lstNotRestored->count() - 1)->setToolTip(line);
}

// Handles the end of every run, cancelled or not: it keeps the result, writes the totals, unlocks
// the controls and, if the window was asked to close meanwhile, closes it.
void TfrmRestore::RestoreEnded() {
    Last = Run->Result();
    Ended = true;
    const bool cancelled = Run->IsCancelled();
    QString text = LangText("Fichiers restaurés: ", "Restored files: ") + FormatThousands(Last.Files) +
                   " - " + FormatSize(Last.Bytes) + " - " + LangText("déjà en place: ", "already there: ") +
                   FormatThousands(Last.Identical) + " - " + LangText("non restaurés: ", "not restored: ") +
                   FormatThousands(Last.Failures);
    // A cancelled run is announced as such even if its files were not flushed; the disk message
    // appears only for a run that was not cancelled.
    if (cancelled)
        text = LangText("Restauration annulée. ", "Restore cancelled. ") + text;
    else if (!Last.Flushed)
        text = LangText("Les fichiers restaurés n'ont pas pu être écrits sur le disque. ",
                        "The restored files could not be put on the disk. ") +
               text;
    lblStatus->setText(text);
    lblStatus->setToolTip(text);
    SetRunning(false);
    if (cancelled)
        pbRestore->setValue(0);
    if (lstNotRestored->count() > 0)
        lstNotRestored->setCurrentRow(0);
    // The base class is called directly, as the window's own reject would first test for a run
    // under way.
    if (CloseAsked)
        QDialog::reject();
}

void TfrmRestore::btnAnnulerClick() {
    reject();
}

void TfrmRestore::reject() {
    // While restoring, Cancel (and Escape, and the close box) stops the restore at its next
    // step; the window stays until it has stopped, so that the list shows what was left.
    if (IsRestoring()) {
        Run->Cancel();
        return;
    }
    QDialog::reject();
}

// Differs from reject in remembering the request: the close box during a run stops it and then
// closes the window through RestoreEnded, whereas Cancel leaves the window open with the results.
// When idle, the base handler ends in reject, which then closes as usual.
void TfrmRestore::closeEvent(QCloseEvent* event) {
    if (IsRestoring()) {
        event->ignore();
        CloseAsked = true;
        Run->Cancel();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmRestore::btnAideClick() {
    ShowHelpTopic(HelpTopic);
}

void TfrmRestore::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, for instance when a minimized window is
    // restored; it must not move a window the user has placed.
    if (!event->spontaneous())
        CentreOnScreen(this);
    QDialog::showEvent(event);
    if (!IsRestoring())
        tvCopies->setFocus();
}
