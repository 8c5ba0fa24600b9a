// The run options window: the run its caller names, and the two options OK gives back.
#include "dialogs/Strtsave.h"

#include "base/Texts.h"
#include "controls/DialogSetup.h"
#include "controls/FixedColours.h"
#include "controls/StdButtons.h"
#include "platform/Help.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>

TfrmStartSave* frmStartSave = nullptr;

namespace {
constexpr int HelpTopic = 6000;
// Captions start close to the edge: the longest one needs nearly all the room left of the values.
constexpr int CaptionX = 4;
constexpr int ValueX = 144;
constexpr RowColumns Rows{CaptionX, ValueX - CaptionX - 2, ValueX};
// The least room between a caption's text and its value.
constexpr int ValueGap = 6;

// Moves the values of the rows right where a caption's text, in the desktop's font and the
// build's language, would reach them ("Destination directory:F:\BACKUP\" read as one).
void KeepValuesClearOfCaptions(const QList<CaptionValueRow>& rows) {
    int captionEnd = 0;
    for (const CaptionValueRow& row : rows)
        captionEnd = std::max(
            captionEnd, row.Caption->x() + row.Caption->fontMetrics().horizontalAdvance(row.Caption->text()));
    const int valueX = std::max(ValueX, captionEnd + ValueGap);
    for (const CaptionValueRow& row : rows) {
        row.Caption->resize(valueX - row.Caption->x() - 2, row.Caption->height());
        const QRect value = row.Value->geometry();
        row.Value->setGeometry(QRect(QPoint(valueX, value.top()), value.bottomRight()));
    }
}
} // namespace

TfrmStartSave::TfrmStartSave(QWidget* parent) : QDialog(parent) {
    setObjectName("frmStartSave");
    SetFixedDialogFrame(this, 381, 190, DialogFrame::WithSystemMenu);
    setWindowTitle(LangText("Sauvegarde", "Save"));

    // The values are a procedure name and a path, shown as they are (never as markup).
    const CaptionValueRow procedure =
        NewCaptionValueRow(this, Rows, 14, "Label1", LangText("Procédure:", "Procedure:"), "lblProcedure");
    Label1 = procedure.Caption;
    lblProcedure = procedure.Value;
    const CaptionValueRow destination =
        NewCaptionValueRow(this, Rows, 38, "Label2",
                           LangText("Répertoire destination:", "Destination directory:"), "lblDestPath");
    Label2 = destination.Caption;
    lblDestPath = destination.Value;
    KeepValuesClearOfCaptions({procedure, destination});

    GroupBox1 = new QGroupBox(LangText("Options particulières", "Save options"), this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(8, 66, 365, 74);
    chkSaveAll = new QCheckBox(
        LangText("&Sauvegarder tous les fichiers (modifiés ou non)", "&Save all files (even not modified)"),
        GroupBox1);
    chkSaveAll->setObjectName("chkSaveAll");
    chkSaveAll->setGeometry(12, 22, 345, 20);
    chkSimule = new QCheckBox(
        LangText("Si&muler la sauvegarde (pas de copie de fichiers)", "&Do not copy files (simulation)"),
        GroupBox1);
    chkSimule->setObjectName("chkSimule");
    chkSimule->setGeometry(12, 46, 345, 20);
    MakeAcceleratorImmediate(chkSaveAll);
    KeepIndicatorVisible(chkSaveAll);
    MakeAcceleratorImmediate(chkSimule);
    KeepIndicatorVisible(chkSimule);

    btnOK = PlaceKindButton(this, BtnKind::Ok, "btnOK", QRect(38, 152, 80, 27));
    btnOK->setDefault(true);
    btnAnnuler = PlaceKindButton(this, BtnKind::Cancel, "btnAnnuler", QRect(150, 152, 80, 27));
    btnAide = PlaceKindButton(this, BtnKind::Help, "btnAide", QRect(262, 152, 80, 27));

    setTabOrder(btnOK, btnAnnuler);
    setTabOrder(btnAnnuler, chkSaveAll);
    setTabOrder(chkSaveAll, chkSimule);
    setTabOrder(chkSimule, btnAide);

    connect(btnOK, &QPushButton::clicked, this, &TfrmStartSave::btnOKClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &TfrmStartSave::btnAnnulerClick);
    connect(btnAide, &QPushButton::clicked, this, &TfrmStartSave::btnAideClick);
    HookHelpKey(this, [this] { btnAideClick(); });
}

void TfrmStartSave::SetProcedure(const QString& name, const QString& destDir) {
    ProcName = name;
    DestDir = destDir;
}

TRunOptions TfrmStartSave::Options() const {
    return Chosen;
}

void TfrmStartSave::FormActivate() {
    lblProcedure->setText(ProcName);
    lblProcedure->adjustSize();
    lblDestPath->setText(DestDir);
    lblDestPath->adjustSize();
    chkSaveAll->setChecked(false);
    chkSimule->setChecked(false);
    btnOK->setFocus();
}

void TfrmStartSave::btnOKClick() {
    Chosen = {chkSaveAll->isChecked(), chkSimule->isChecked()};
    accept();
}

void TfrmStartSave::btnAnnulerClick() {
    reject();
}

void TfrmStartSave::btnAideClick() {
    ShowHelpTopic(HelpTopic);
}

void TfrmStartSave::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        CentreOnScreen(this);
    QDialog::showEvent(event);
    // Comes after the base class's handling, so that the focus given to OK is set last.
    FormActivate();
}
