// The command editor: one command's source directory and its two options, in add mode
// empty with both options on, in modify mode the command its caller hands it.
#include "dialogs/Gestcom.h"

#include "base/Texts.h"
#include "controls/AccessibleNames.h"
#include "controls/DialogSetup.h"
#include "controls/FixedColours.h"
#include "controls/StdButtons.h"
#include "dialogs/EditBoxes.h"
#include "dialogs/GetPath.h"
#include "platform/Help.h"
#include "platform/MsgBox.h"

#include <algorithm>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

// Edits one command: each new showing fills the boxes from Cmd or with the defaults of an added
// command, and OK checks the directory, writes the boxes back to Cmd and accepts. EditMode, and in
// modify mode Cmd through SetCommand, must be set before the window is shown, because FormActivate
// reads them then. The result is read through Command once the dialog is accepted; a cancel or a
// refused directory leaves Cmd as it was. The directory can be typed or chosen in the picker
// window, and both ways end in txtDir.
TfrmGestionCommande* frmGestionCommande = nullptr;

namespace {

constexpr int ClientWidth = 502;
constexpr int ClientHeight = 155;
// The box enforces this on typing; btnParcourirClick compares picked paths with it through
// maxLength.
constexpr int SourceMaxLength = 80;
constexpr int HelpTopic = 6010;

} // namespace

TfrmGestionCommande::TfrmGestionCommande(QWidget* parent) : QDialog(parent) {
    setObjectName("frmGestionCommande");
    SetFixedDialogFrame(this, ClientWidth, ClientHeight, DialogFrame::TitleAndCloseOnly);
    SetBoldText(this); // as in the program's other dialogs

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 14, 128, 18);
    txtDir = new QLineEdit(this);
    txtDir->setObjectName("txtDir");
    txtDir->setGeometry(138, 12, 322, 22);
    // Also installs the validator that SetBoxText looks for when it puts a text in unchanged.
    SetDirBoxRules(txtDir, SourceMaxLength);
    // Lets the accelerator in the label's caption move the focus to the box.
    Label1->setBuddy(txtDir);
    btnParcourir = new QToolButton(this);
    btnParcourir->setObjectName("btnParcourir");
    btnParcourir->setGeometry(466, 13, 25, 20);
    btnParcourir->setIcon(ProgramIcon("ellipsis"));
    // In the Tab order right after the box it fills, so that the keyboard reaches the picker.
    btnParcourir->setFocusPolicy(Qt::TabFocus);
    btnParcourir->setAccessibleName(BrowseButtonName());
    setTabOrder(txtDir, btnParcourir);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(6, 44, 490, 56);
    chkIncludeSubDir = new QCheckBox(GroupBox1);
    chkIncludeSubDir->setObjectName("chkIncludeSubDir");
    chkArcOnly = new QCheckBox(GroupBox1);
    chkArcOnly->setObjectName("chkArcOnly");
    MakeAcceleratorImmediate(chkIncludeSubDir);
    KeepIndicatorVisible(chkIncludeSubDir);
    MakeAcceleratorImmediate(chkArcOnly);
    KeepIndicatorVisible(chkArcOnly);

    // Three buttons 92 wide with gaps of 8 run from 105 to 397, leaving 105 on each side of the
    // 502.
    btnOK = PlaceKindButton(this, BtnKind::Ok, "btnOK", QRect(105, 114, 92, 30));
    btnOK->setDefault(true);
    btnAnnuler = PlaceKindButton(this, BtnKind::Cancel, "btnAnnuler", QRect(205, 114, 92, 30));
    btnAide = PlaceKindButton(this, BtnKind::Help, "btnAide", QRect(305, 114, 92, 30));
    // Focus on Help does not make it the default button, so Enter still means OK.
    btnAide->setAutoDefault(false);

    connect(btnParcourir, &QToolButton::clicked, this, [this] { btnParcourirClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAide, &QPushButton::clicked, this, [this] { btnAideClick(); });
    HookHelpKey(this, [this] { btnAideClick(); });

    // Comes last because it puts texts on the controls made above and measures them.
    FormCreate();
}

void TfrmGestionCommande::FormCreate() {
    Label1->setText(LangText("&Répertoire source:", "Source &directory:"));
    // Reads the caption back from the label, so the label's text must be set first.
    NameAfterCaption(txtDir, Label1->text());
    GroupBox1->setTitle(LangText("Options", "Options"));
    chkIncludeSubDir->setText(LangText("&Sauver les sous-répertoires", "&Save sub-directories"));
    chkArcOnly->setText(LangText("Sauver les fichiers &modifiés seulement", "Save only &modified files"));
    // The widths depend on the option texts, so placing follows setting them.
    PlaceOptions();
}

// The two options side by side, each as wide as its text. When the bold texts of the
// language are too wide for the group box together, they are shown in regular weight.
void TfrmGestionCommande::PlaceOptions() {
    constexpr int Margin = 10;
    constexpr int Gap = 16;
    constexpr int Top = 24;
    // 490 - 2 * 10 - 16 leaves 454 for the two texts together.
    const int room = GroupBox1->width() - 2 * Margin - Gap;
    // Bold is tried first and kept if it fits. Regular is the last try and stays whatever its
    // width.
    for (bool bold : {true, false}) {
        for (QCheckBox* box : {chkIncludeSubDir, chkArcOnly}) {
            QFont boxFont = font();
            boxFont.setBold(bold);
            box->setFont(boxFont);
        }
        if (chkIncludeSubDir->sizeHint().width() + chkArcOnly->sizeHint().width() <= room)
            break;
    }
    const int left = chkIncludeSubDir->sizeHint().width();
    // At least half the room, 227, so a short text starts at 490 - 10 - 227 = 253. A text needing
    // 240 starts at 240 instead.
    const int right = std::max(chkArcOnly->sizeHint().width(), room / 2);
    chkIncludeSubDir->setGeometry(Margin, Top, left, 22);
    chkArcOnly->setGeometry(GroupBox1->width() - Margin - right, Top, right, 22);
}

// Only stores the command; the boxes show it at the next showing.
void TfrmGestionCommande::SetCommand(const TCommand& command) {
    Cmd = command;
}

TCommand TfrmGestionCommande::Command() const {
    return Cmd;
}

void TfrmGestionCommande::FormActivate() {
    // 2 is modify mode, any other value add mode. Adding does not read Cmd, which keeps its
    // earlier value until OK.
    if (EditMode == 2) {
        setWindowTitle(LangText("Modifier une commande", "Modify command"));
        chkIncludeSubDir->setChecked(Cmd.SubDirs);
        chkArcOnly->setChecked(Cmd.ModifiedOnly);
        // Goes round the upper-casing of typed letters, so a stored directory keeps its case.
        SetBoxText(txtDir, Cmd.SourceDir);
    } else {
        setWindowTitle(LangText("Ajouter une commande", "Add command"));
        chkIncludeSubDir->setChecked(true);
        chkArcOnly->setChecked(true);
        txtDir->clear();
    }
}

void TfrmGestionCommande::btnParcourirClick() {
    // The picker is made at first need, then kept in the global and used again.
    if (frmGetPath == nullptr)
        frmGetPath = new TfrmGetPath;
    if (frmGetPath->exec() != QDialog::Accepted)
        return;
    const QString picked = frmGetPath->PickedDirectory();
    // The box would cut a longer path to its limit, naming another directory: refuse it.
    if (picked.size() > txtDir->maxLength()) {
        // An 81-character path stops here and an 80-character one passes. The box keeps what it
        // held before.
        ShowMessage(MsgKind::Warning,
                    LangText("Le répertoire de départ est invalide.", "Invalid source directory."),
                    MsgButtons::Ok);
        txtDir->setFocus();
        return;
    }
    SetBoxText(txtDir, picked);
}

void TfrmGestionCommande::btnOKClick() {
    // The trimmed text is both what is checked and what is stored.
    const QString source = TrimBlanks(txtDir->text());
    QString failure;
    if (source.isEmpty())
        failure = LangText("Le répertoire de départ doit être renseigné.", "Missing source directory.");
    else if (!IsAcceptedDir(source))
        failure = LangText("Le répertoire de départ est invalide.", "Invalid source directory.");
    if (!failure.isEmpty()) {
        // Records the result without closing, so the window stays open for a correction.
        setResult(QDialog::Rejected);
        ShowMessage(MsgKind::Warning, failure, MsgButtons::Ok);
        txtDir->setFocus();
        return;
    }
    // Filled by position: directory, sub-directories, modified only. Swapping the two options
    // would still compile. This must precede accept, after which the caller reads Command.
    Cmd = {source, chkIncludeSubDir->isChecked(), chkArcOnly->isChecked()};
    accept();
}

void TfrmGestionCommande::btnAideClick() {
    ShowHelpTopic(HelpTopic);
}

void TfrmGestionCommande::showEvent(QShowEvent* event) {
    // One activation per showing; a window coming back from being minimised is no new showing.
    if (!event->spontaneous()) {
        // Runs at each new showing, so what was typed before a cancel does not come back.
        FormActivate();
        CentreOnScreen(this);
    }
    QDialog::showEvent(event);
}
