// The summary of a run: its headline, its totals and the OK that closes it.
#include "dialogs/Oksave.h"

#include "base/Format.h"
#include "base/Texts.h"
#include "controls/DialogSetup.h"
#include "controls/StdButtons.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

TfrmOkSave* frmOkSave = nullptr;

namespace {
// Captions start close to the edge: the longest one needs nearly all the room left of the values.
constexpr int CaptionX = 4;
constexpr int ValueX = 208;
constexpr RowColumns Rows{CaptionX, ValueX - CaptionX - 2, ValueX};

QString NormalEndText() {
    return LangText("La sauvegarde s'est terminée normalement.", "Save: Normal termination.");
}
} // namespace

TfrmOkSave::TfrmOkSave(QWidget* parent) : QDialog(parent) {
    setObjectName("frmOkSave");
    SetFixedDialogFrame(this, 312, 145, DialogFrame::WithSystemMenu);
    setWindowTitle("Pelkano");

    Label1 = NewPlainLabel(this, "Label1", QRect(0, 12, width(), 18), NormalEndText());
    Label1->setAlignment(Qt::AlignCenter);
    SetBoldText(Label1);
    Bevel1 = NewHorizontalRule(this, "Bevel1", 38);

    const CaptionValueRow count = NewCaptionValueRow(
        this, Rows, 50, "Label2", LangText("Nombre de fichiers sauvegardés:", "Number of saved files:"),
        "lblNbFichiers");
    Label2 = count.Caption;
    lblNbFichiers = count.Value;
    const CaptionValueRow size = NewCaptionValueRow(
        this, Rows, 74, "Label3", LangText("Taille des fichiers sauvegardés:", "Total size of saved files:"),
        "lblSizeFichiers");
    Label3 = size.Caption;
    lblSizeFichiers = size.Value;
    Bevel2 = NewHorizontalRule(this, "Bevel2", 100);

    BitBtn1 = PlaceKindButton(this, BtnKind::Ok, "BitBtn1", QRect((width() - 80) / 2, 110, 80, 27));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    MakeEscapeDoNothing(this); // no cancel button
}

void TfrmOkSave::SetTotals(qint64 files, qint64 bytes) {
    Files = files;
    Bytes = bytes;
}

void TfrmOkSave::SetNotSaved(qint64 count) {
    NotSaved = count;
}

void TfrmOkSave::FormActivate() {
    // A run that left files unsaved did not end normally: its headline gives their count.
    Label1->setText(NotSaved == 0
                        ? NormalEndText()
                        : LangText("%1 fichier(s) non sauvegardé(s).", "Save: %1 file(s) not saved.")
                              .arg(FormatThousands(NotSaved)));
    lblNbFichiers->setText(FormatThousands(Files));
    lblSizeFichiers->setText(FormatSize(Bytes));
    BitBtn1->setFocus();
}

void TfrmOkSave::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, such as a restore after minimising, and
    // leaves the window where the user put it.
    if (!event->spontaneous())
        CentreOnScreen(this);
    QDialog::showEvent(event);
    FormActivate();
}
