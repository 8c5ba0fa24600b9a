// The review of the files a run could not save, and its retry pass.
#include "dialogs/Discard.h"

#include "base/Format.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "controls/AccessibleNames.h"
#include "controls/DialogSetup.h"
#include "controls/FixedColours.h"
#include "controls/StdButtons.h"
#include "engine/FailText.h"
#include "engine/FileOps.h"
#include "platform/DosNames.h"
#include "platform/MsgBox.h"
#include "platform/ProgramEnd.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TfrmDiscard* frmDiscard = nullptr;

namespace {
constexpr int ExplanationMinPixels = 9;

// The saved files' counters: captions in the right half, values from just after them.
constexpr RowColumns Rows{156, 64, 224};

// A counter's value stands out from its caption: bold and navy.
void ShowAsValue(QLabel* label) {
    SetBoldText(label);
    SetFixedColour(label, QPalette::WindowText, QColor(0, 0, 128)); // navy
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
    SetFixedDialogFrame(this, 482, 386, DialogFrame::WithSystemMenu);
    setWindowTitle(LangText("Bilan de sauvegarde", "Save review"));

    Label2 =
        NewPlainLabel(this, "Label2", QRect(8, 20, 136, 17), LangText("Fichiers sauvegardés", "Saved files"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const CaptionValueRow count =
        NewCaptionValueRow(this, Rows, 10, "Label3", LangText("Nombre:", "Number:"), "lblNombre");
    Label3 = count.Caption;
    lblNombre = count.Value;
    ShowAsValue(lblNombre);
    const CaptionValueRow size =
        NewCaptionValueRow(this, Rows, 30, "Label4", LangText("Taille:", "Size:"), "lblTaille");
    Label4 = size.Caption;
    lblTaille = size.Value;
    ShowAsValue(lblTaille);
    NewHorizontalRule(this, "Bevel1", 56);

    Label1 = NewPlainLabel(this, "Label1", QRect(12, 66, 457, 17),
                           LangText("Les fichiers suivants n'ont pas pu être sauvegardés:",
                                    "The following files have not been saved:"));
    lstDiscardIn = new QListWidget(this);
    lstDiscardIn->setObjectName("lstDiscardIn");
    lstDiscardIn->setGeometry(12, 86, 457, 153);
    lstDiscardIn->setFocusPolicy(Qt::ClickFocus); // Tab goes from Retry to Abort only
    lstDiscardIn->setSelectionMode(QAbstractItemView::SingleSelection);
    NameAfterCaption(lstDiscardIn, Label1->text());

    Label5 =
        NewPlainLabel(this, "Label5", QRect(12, 246, 457, 33),
                      LangText("Ils sont peut être accédés par une autre application. Dans ce cas, fermez "
                               "l'application et cliquez sur Retenter pour sauvegarder les fichiers restant.",
                               "They may be used by another application. If so, you must close this "
                               "application, and click on Retry to save the remaining files."));
    FitWrappedText(Label5);
    Label6 = NewPlainLabel(this, "Label6", QRect(12, 286, 457, 17),
                           LangText("Choisissez Abandon pour terminer maintenant la sauvegarde.",
                                    "Click on Abort to quit the programm now."));
    NewHorizontalRule(this, "Bevel2", 314);

    btnRetenter =
        PlaceKindButton(this, BtnKind::Retry, "btnRetenter", QRect(width() / 2 - 88 - 14, 338, 88, 27));
    btnAbandon = PlaceKindButton(this, BtnKind::Abort, "btnAbandon", QRect(width() / 2 + 14, 338, 88, 27));
    // Neither is the default: Enter presses the focused one.
    btnRetenter->setDefault(false);
    btnAbandon->setDefault(false);
    setTabOrder(btnRetenter, btnAbandon);
    MakeEscapeDoNothing(this); // no cancel button

    connect(btnRetenter, &QPushButton::clicked, this, &TfrmDiscard::btnRetenterClick);
    connect(btnAbandon, &QPushButton::clicked, this, &TfrmDiscard::btnAbandonClick);
}

namespace {

// The list's line for an entry: its path as a person reads it, then why it was not saved,
// so that the user knows what to do before pressing Retry.
QString EntryLine(const QString& source, const std::optional<TFailReason>& reason) {
    QString path = DosReadablePath(source);
    if (!reason)
        return path;
    return path + QStringLiteral(" \u2014 ") + FailReasonText(*reason, source.endsWith('\\'));
}

} // namespace

void TfrmDiscard::AddEntry(const QString& source, const std::optional<TFailReason>& reason) {
    const QString line = EntryLine(source, reason);
    auto* item = new QListWidgetItem(line, lstDiscardIn);
    item->setData(Qt::UserRole, source);
    item->setToolTip(line); // a long line is read whole there
    Reasons.append(reason);
}

void TfrmDiscard::LoadRun(TBackupRun& run) {
    OwnRun.reset();
    Run = &run;
    lstDiscardIn->clear();
    lstDiscardOut.Clear();
    Reasons.clear();
    for (const TDiscarded& entry : run.Result().Discarded) {
        AddEntry(entry.Source, entry.Reason);
        lstDiscardOut.Add(entry.Destination);
    }
    SeenCount = run.Result().FileCount;
    SeenBytes = run.Result().TotalBytes;
}

void TfrmDiscard::LoadLists(const TextList& in, const TextList& out, const QList<TCommand>& origins,
                            const QList<TFailReason>& reasons) {
    lstDiscardIn->clear();
    Reasons.clear();
    QList<TDiscarded> entries;
    for (qsizetype i = 0; i < in.Count(); ++i) {
        AddEntry(in[i], i < reasons.size() ? std::optional(reasons[i]) : std::nullopt);
        // An entry of no known command is retried as a file of its own folder.
        entries.append({in[i], out.Count() > i ? out[i] : QString(),
                        i < origins.size() ? origins[i] : TCommand{DirPartOf(in[i]), false, false},
                        reasons.value(i)});
    }
    lstDiscardOut.Assign(out);
    OwnRun = std::make_unique<TBackupRun>(TProcedure{}, RunState);
    OwnRun->SetDiscarded(entries);
    Run = OwnRun.get();
    SeenCount = SeenBytes = 0;
}

QString TfrmDiscard::SourceAt(int i) const {
    return lstDiscardIn->item(i)->data(Qt::UserRole).toString();
}

void TfrmDiscard::ShowCounters() {
    // The run's totals grow with the files its retries save.
    if (Run != nullptr) {
        RunState.RunFileCount += Run->Result().FileCount - SeenCount;
        RunState.RunTotalBytes += Run->Result().TotalBytes - SeenBytes;
        SeenCount = Run->Result().FileCount;
        SeenBytes = Run->Result().TotalBytes;
    }
    lblNombre->setText(FormatThousands(RunState.RunFileCount));
    lblTaille->setText(FormatSize(RunState.RunTotalBytes));
}

void TfrmDiscard::FormActivate() {
    ShowCounters();
    btnRetenter->setFocus();
}

void TfrmDiscard::EntryTried(int i, bool done, const TFailReason& why) {
    if (i < 0 || i >= lstDiscardIn->count())
        return;
    if (done) {
        // The source keeps its archive attribute: a later run of modified files saves it again.
        delete lstDiscardIn->takeItem(i);
        lstDiscardOut.Delete(i);
        Reasons.removeAt(i);
    } else {
        // Shown with why it failed this time.
        Reasons[i] = why;
        QListWidgetItem* item = lstDiscardIn->item(i);
        item->setText(EntryLine(SourceAt(i), why));
        item->setToolTip(item->text());
    }
    ShowCounters();
}

void TfrmDiscard::btnRetenterClick() {
    // Events are handled while the run retries, so Retry can be pressed again meanwhile:
    // that press is ignored, since a second pass would copy and remove the same entries twice.
    if (RetryRunning)
        return;
    if (Run == nullptr) {
        // Nothing was loaded: an empty review is done.
        if (lstDiscardIn->count() == 0)
            accept();
        return;
    }
    RetryRunning = true;
    CloseAsked = false;
    // Each entry is tried by the run, which tells how it went; the copy goes to the
    // destination path itself, so a file standing where its folder should be makes it fail.
    const QMetaObject::Connection tried =
        connect(Run, &TBackupRun::EntryTried, this, [this](int i, bool done, int cause, int error) {
            EntryTried(i, done, TFailReason{TFailCause(cause), error});
        });
    Run->StartRetry();
    Run->WaitForEnd();
    disconnect(tried);
    // What failed inside a folder walked again joined the end of the run's entries.
    const QList<TDiscarded>& entries = Run->Result().Discarded;
    for (qsizetype k = lstDiscardIn->count(); k < entries.size(); ++k) {
        AddEntry(entries[k].Source, entries[k].Reason);
        lstDiscardOut.Add(entries[k].Destination);
    }
    ShowCounters();
    RetryRunning = false;
    if (Run->Result().Fatal)
        FatalStop(*Run->Result().Fatal);
    // A window closed during the pass has already given its result (Cancel).
    if (!CloseAsked && lstDiscardIn->count() == 0)
        accept();
}

void TfrmDiscard::btnAbandonClick() {
    ProgramEnd();
}

void TfrmDiscard::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        CentreOnScreen(this);
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmDiscard::closeEvent(QCloseEvent* event) {
    // Closing during a pass ends the pass after the file being copied.
    if (RetryRunning) {
        CloseAsked = true;
        Run->StopRetry();
    }
    QDialog::closeEvent(event);
}
