#include "engine/Discard.h"

#include "engine/FileOps.h"
#include "platform/ProgramEnd.h"
#include "shell/Format.h"
#include "shell/RunState.h"
#include "shell/StdButtons.h"
#include "shell/Texts.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TfrmDiscard* frmDiscard = nullptr;

namespace {
constexpr int ExplanationMinPixels = 9;

QLabel* NewLabel(QWidget* parent, const QString& name, const QRect& box, const QString& text = QString()) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(box);
    return label;
}

QLabel* NewValueLabel(QWidget* parent, const QString& name, const QRect& box) {
    QLabel* label = NewLabel(parent, name, box);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128)); // navy
    label->setPalette(palette);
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

// Wraps a label's text inside its fixed box, shrinking the font only if the wrapped text
// would still be taller than the box.
void FitWrappedText(QLabel* label) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = label->font();
    int pixels = QFontMetrics(font).height();
    while (label->heightForWidth(label->width()) > label->height() && pixels > ExplanationMinPixels) {
        font.setPixelSize(--pixels);
        label->setFont(font);
    }
}
} // namespace

TfrmDiscard::TfrmDiscard(QWidget* parent) : QDialog(parent) {
    setObjectName("frmDiscard");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(482, 386);
    setWindowTitle(LangText("Bilan de sauvegarde", "Save review"));

    Label2 = NewLabel(this, "Label2", QRect(8, 20, 136, 17), LangText("Fichiers sauvegardés", "Saved files"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label3 = NewLabel(this, "Label3", QRect(156, 10, 64, 17), LangText("Nombre:", "Number:"));
    lblNombre = NewValueLabel(this, "lblNombre", QRect(224, 10, 250, 17));
    Label4 = NewLabel(this, "Label4", QRect(156, 30, 64, 17), LangText("Taille:", "Size:"));
    lblTaille = NewValueLabel(this, "lblTaille", QRect(224, 30, 250, 17));
    NewRule(this, "Bevel1", 56);

    Label1 = NewLabel(this, "Label1", QRect(12, 66, 457, 17),
                      LangText("Les fichiers suivants n'ont pas pu être sauvegardés:",
                               "The following files have not been saved:"));
    lstDiscardIn = new QListWidget(this);
    lstDiscardIn->setObjectName("lstDiscardIn");
    lstDiscardIn->setGeometry(12, 86, 457, 153);
    lstDiscardIn->setFocusPolicy(Qt::ClickFocus); // Tab goes from Retry to Abort only
    lstDiscardIn->setSelectionMode(QAbstractItemView::SingleSelection);

    Label5 = NewLabel(this, "Label5", QRect(12, 246, 457, 33),
                      LangText("Ils sont peut être accédés par une autre application. Dans ce cas, fermez "
                               "l'application et cliquez sur Retenter pour sauvegarder les fichiers restant.",
                               "They may be used by another application. If so, you must close this "
                               "application, and click on Retry to save the remaining files."));
    FitWrappedText(Label5);
    Label6 = NewLabel(this, "Label6", QRect(12, 286, 457, 17),
                      LangText("Choisissez Abandon pour terminer maintenant la sauvegarde.",
                               "Click on Abort to quit the programm now."));
    NewRule(this, "Bevel2", 314);

    btnRetenter = NewKindButton(BtnKind::Retry, LangText("&Retenter", "&Retry"), this);
    btnRetenter->setObjectName("btnRetenter");
    btnRetenter->setGeometry(width() / 2 - 88 - 14, 338, 88, 27);
    btnAbandon = NewKindButton(BtnKind::Abort, LangText("&Abandon", "&Abort"), this);
    btnAbandon->setObjectName("btnAbandon");
    btnAbandon->setGeometry(width() / 2 + 14, 338, 88, 27);
    // Neither is the default: Enter presses the focused one.
    btnRetenter->setDefault(false);
    btnAbandon->setDefault(false);
    setTabOrder(btnRetenter, btnAbandon);

    connect(btnRetenter, &QPushButton::clicked, this, &TfrmDiscard::btnRetenterClick);
    connect(btnAbandon, &QPushButton::clicked, this, &TfrmDiscard::btnAbandonClick);
}

void TfrmDiscard::LoadLists(const TextList& in, const TextList& out) {
    lstDiscardIn->clear();
    lstDiscardIn->addItems(in.Strings());
    lstDiscardOut.Assign(out);
}

void TfrmDiscard::ShowCounters() {
    lblNombre->setText(FormatThousands(RunState.FileCount));
    lblTaille->setText(FormatSize(RunState.TotalBytes));
}

void TfrmDiscard::FormActivate() {
    ShowCounters();
    btnRetenter->setFocus();
}

void TfrmDiscard::btnRetenterClick() {
    // Events are processed during the pass, so Retry can be pressed again meanwhile: that
    // press is ignored, since a second pass would copy and remove the same entries twice.
    if (RetryRunning)
        return;
    RetryRunning = true;
    CloseAsked = false;
    qsizetype i = 0;
    while (i < lstDiscardIn->count() && i < lstDiscardOut.Count() && !CloseAsked) {
        const QString source = lstDiscardIn->item(i)->text();
        const QString destination = lstDiscardOut[i];
        const qint64 size = FileSizeOf(source);
        ForceDirs(DirPartOf(destination));
        // The copy goes to the destination path itself: a file standing where its folder
        // should be makes the copy fail instead of being overwritten with this file.
        DosFileStamp copied;
        if (CopyFileExact(source, destination, copied)) {
            // The source keeps its archive attribute: a later run of modified files saves it again.
            RunState.FileCount += 1;
            RunState.TotalBytes += size;
            ShowProgress(RunState.FileCount, RunState.TotalBytes);
            ShowCounters();
            ProcessEvents();
            delete lstDiscardIn->takeItem(i);
            lstDiscardOut.Delete(i);
        } else {
            ++i;
        }
    }
    RetryRunning = false;
    // A window closed during the pass has already given its result (Cancel).
    if (!CloseAsked && lstDiscardIn->count() == 0)
        accept();
}

void TfrmDiscard::btnAbandonClick() {
    ProgramEnd();
}

void TfrmDiscard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmDiscard::keyPressEvent(QKeyEvent* event) {
    // No cancel button: Escape does nothing here.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmDiscard::closeEvent(QCloseEvent* event) {
    // Closing during a pass ends the pass after the file being copied.
    if (RetryRunning)
        CloseAsked = true;
    QDialog::closeEvent(event);
}
