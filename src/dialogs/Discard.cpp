// The review of the files a run could not save, and its retry pass.
#include "dialogs/Discard.h"

#include "base/Format.h"
#include "base/Texts.h"
#include "controls/AccessibleNames.h"
#include "controls/DialogSetup.h"
#include "controls/FixedColours.h"
#include "controls/StdButtons.h"
#include "engine/FailText.h"
#include "engine/FileOps.h"
#include "engine/RunSession.h"
#include "platform/DosNames.h"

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

void TfrmDiscard::LoadSession(TRunSession& session) {
    Session = &session;
    Aborted = false;
    lstDiscardIn->clear();
    lstDiscardOut.Clear();
    Reasons.clear();
    for (const TDiscarded& entry : session.Outcome().Discarded) {
        // An entry whose failure was not told shows its path alone.
        AddEntry(entry.Source, entry.Reason == TFailReason{} ? std::nullopt : std::optional(entry.Reason));
        lstDiscardOut.Add(entry.Destination);
    }
}

QString TfrmDiscard::SourceAt(int i) const {
    return lstDiscardIn->item(i)->data(Qt::UserRole).toString();
}

void TfrmDiscard::ShowCounters() {
    // The run's totals grow with the files its retries save.
    const qint64 files = Session != nullptr ? Session->Outcome().FileCount : 0;
    const qint64 bytes = Session != nullptr ? Session->Outcome().TotalBytes : 0;
    lblNombre->setText(FormatThousands(files));
    lblTaille->setText(FormatSize(bytes));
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
    if (Session == nullptr) {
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
        connect(Session, &TRunSession::EntryTried, this,
                [this](int i, bool done, const TFailReason& why) { EntryTried(i, done, why); });
    const TRunOutcome& outcome = Session->Retry();
    disconnect(tried);
    RetryRunning = false;
    // Abort during the pass: the run stopped at its step, and the program ends.
    if (Aborted)
        return;
    // What failed inside a folder walked again joined the end of the run's entries.
    const QList<TDiscarded>& entries = outcome.Discarded;
    for (qsizetype k = lstDiscardIn->count(); k < entries.size(); ++k) {
        AddEntry(entries[k].Source, entries[k].Reason);
        lstDiscardOut.Add(entries[k].Destination);
    }
    ShowCounters();
    // A pass that could not go on ends the review; its caller shows why.
    if (outcome.Stop.Kind != TStopKind::None) {
        reject();
        return;
    }
    // A window closed during the pass has already given its result (Cancel).
    if (!CloseAsked && lstDiscardIn->count() == 0)
        accept();
}

void TfrmDiscard::btnAbandonClick() {
    Aborted = true;
    // A pass under way stops at the run's next step, the copy in flight left to the
    // program's end, which follows.
    if (RetryRunning)
        Session->Cancel();
    reject();
}

void TfrmDiscard::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        CentreOnScreen(this);
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmDiscard::closeEvent(QCloseEvent* event) {
    // Closing during a pass ends the pass after the file being copied.
    if (RetryRunning && !Aborted) {
        CloseAsked = true;
        Session->StopRetry();
    }
    QDialog::closeEvent(event);
}
