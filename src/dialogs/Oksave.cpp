#include "dialogs/Oksave.h"

#include "shell/Format.h"
#include "shell/RunState.h"
#include "shell/StdButtons.h"
#include "shell/Texts.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TfrmOkSave* frmOkSave = nullptr;

namespace {
constexpr int ValueX = 208;
// Captions start close to the edge: the longest one needs nearly all the room left of the values.
constexpr int CaptionX = 4;

QLabel* NewLabel(QWidget* parent, const QString& name, const QRect& box) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(box);
    return label;
}

QFrame* NewRule(QWidget* parent, const QString& name, int y) {
    auto* rule = new QFrame(parent);
    rule->setObjectName(name);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(8, y, parent->width() - 16, 2);
    return rule;
}
} // namespace

TfrmOkSave::TfrmOkSave(QWidget* parent) : QDialog(parent) {
    setObjectName("frmOkSave");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(312, 145);
    setWindowTitle("Pelkano");

    Label1 = NewLabel(this, "Label1", QRect(0, 12, width(), 18));
    Label1->setText(LangText("La sauvegarde s'est terminée normalement.", "Save: Normal termination."));
    Label1->setAlignment(Qt::AlignCenter);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Bevel1 = NewRule(this, "Bevel1", 38);

    Label2 = NewLabel(this, "Label2", QRect(CaptionX, 50, ValueX - CaptionX - 2, 17));
    Label2->setText(LangText("Nombre de fichiers sauvegardés:", "Number of saved files:"));
    lblNbFichiers = NewLabel(this, "lblNbFichiers", QRect(ValueX, 50, width() - ValueX - 8, 17));
    Label3 = NewLabel(this, "Label3", QRect(CaptionX, 74, ValueX - CaptionX - 2, 17));
    Label3->setText(LangText("Taille des fichiers sauvegardés:", "Total size of saved files:"));
    lblSizeFichiers = NewLabel(this, "lblSizeFichiers", QRect(ValueX, 74, width() - ValueX - 8, 17));
    Bevel2 = NewRule(this, "Bevel2", 100);

    BitBtn1 = NewKindButton(BtnKind::Ok, "&OK", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry((width() - 80) / 2, 110, 80, 27);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmOkSave::FormActivate() {
    lblNbFichiers->setText(FormatThousands(RunState.FileCount));
    lblSizeFichiers->setText(FormatSize(RunState.TotalBytes));
    BitBtn1->setFocus();
}

void TfrmOkSave::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmOkSave::keyPressEvent(QKeyEvent* event) {
    // No cancel button: Escape does nothing here (the window's close command still closes).
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
