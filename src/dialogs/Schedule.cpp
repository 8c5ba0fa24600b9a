// The Schedule window: the choice of a procedure's times, its timer's state and its last run.
#include "dialogs/Schedule.h"

#include "base/Texts.h"
#include "controls/AccessibleNames.h"
#include "controls/DialogSetup.h"
#include "controls/FixedColours.h"
#include "controls/StdButtons.h"
#include "platform/Help.h"
#include "platform/MsgBox.h"
#include "store/RunRecord.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimeEdit>

// Shows when one procedure is saved unattended, lets the user change it, and has the change
// applied on OK. SetProcedure only keeps the names, so it must come before the window is shown;
// showEvent then runs FormActivate, which reads the timer into State and fills the controls from
// it. A change in a control goes through ChoiceChanged, which builds the schedule anew with
// ChosenSchedule, greys what it does not use and rewrites the crontab line. State stays as it was
// read, and btnOKClick compares the controls with it to decide whether ApplySchedule has to run.
TfrmSchedule* frmSchedule = nullptr;

namespace {

constexpr int HelpTopic = 6060;
// The caption starts at 8 and is 90 wide, so it ends at 98, two pixels before the value at 100.
constexpr RowColumns Rows{8, 90, 100};

// Days count from 1, Monday, to 7, Sunday. The number is not checked and both tables are read at
// day - 1, so the caller must keep to that range: 3 reads index 2, mercredi or Wednesday.
QString DayName(int day) {
    static const char* const french[] = {"lundi",    "mardi",  "mercredi", "jeudi",
                                         "vendredi", "samedi", "dimanche"};
    static const char* const english[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                          "Friday", "Saturday", "Sunday"};
    return LangText(french[day - 1], english[day - 1]);
}

QRadioButton* NewChoice(QWidget* parent, const QString& name, const QString& text, const QRect& box) {
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(box);
    MakeAcceleratorImmediate(button);
    KeepIndicatorVisible(button);
    return button;
}

QLabel* NewWrappedLabel(QWidget* parent, const QString& name, const QRect& box) {
    QLabel* label = NewPlainLabel(parent, name, box);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

TfrmSchedule::TfrmSchedule(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSchedule");
    SetFixedDialogFrame(this, 420, 326, DialogFrame::TitleAndCloseOnly);
    setWindowTitle(LangText("Planifier", "Schedule"));

    const CaptionValueRow procedure =
        NewCaptionValueRow(this, Rows, 14, "Label1", LangText("Procédure:", "Procedure:"), "lblProcedure");
    Label1 = procedure.Caption;
    lblProcedure = procedure.Value;

    GroupBox1 = new QGroupBox(LangText("Sauvegarde sans fenêtre", "Unattended backup"), this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(8, 40, 404, 104);
    rbOff = NewChoice(GroupBox1, "rbOff", LangText("&Désactivée", "O&ff"), QRect(12, 22, 180, 20));
    rbDaily = NewChoice(GroupBox1, "rbDaily", LangText("Chaque &jour", "&Daily"), QRect(12, 46, 180, 20));
    rbWeekly = NewChoice(GroupBox1, "rbWeekly", LangText("Chaque &semaine, le", "&Weekly, on"),
                         QRect(12, 72, 160, 20));
    cboDay = new QComboBox(GroupBox1);
    cboDay->setObjectName("cboDay");
    cboDay->setGeometry(176, 70, 120, 24);
    // Each item carries its day number as data, which is what ChosenSchedule reads back; the
    // item's index is one less, which ShowChoice relies on.
    for (int day = 1; day <= 7; ++day)
        cboDay->addItem(DayName(day), day);
    // The box has no label of its own: the radio button it completes names it, both for the closed
    // box and for the list it drops down.
    NameAfterCaption(cboDay, rbWeekly->text());
    NameAfterCaption(cboDay->view(), rbWeekly->text());
    Label2 = new QLabel(LangText("À l'&heure:", "A&t:"), GroupBox1);
    Label2->setObjectName("Label2");
    Label2->setGeometry(212, 24, 84, 17);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtTime = new QTimeEdit(GroupBox1);
    txtTime->setObjectName("txtTime");
    txtTime->setDisplayFormat("HH:mm");
    txtTime->setGeometry(304, 20, 88, 24);
    // A label takes no focus itself; with the time box as its buddy, the label's accelerator goes
    // there.
    Label2->setBuddy(txtTime);
    NameAfterCaption(txtTime, Label2->text());

    GroupBox2 = new QGroupBox(LangText("État", "State"), this);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->setGeometry(8, 152, 404, 124);
    lblState = NewWrappedLabel(GroupBox2, "lblState", QRect(12, 22, 380, 34));
    txtCron = new QLineEdit(GroupBox2);
    txtCron->setObjectName("txtCron");
    txtCron->setGeometry(12, 58, 380, 24);
    // The line can be selected and copied but not typed in; its text comes from ChoiceChanged.
    txtCron->setReadOnly(true);
    txtCron->setAccessibleName(LangText("Ligne de crontab", "Crontab line"));
    lblLastRun = NewWrappedLabel(GroupBox2, "lblLastRun", QRect(12, 86, 380, 34));

    btnOK = PlaceKindButton(this, BtnKind::Ok, "btnOK", QRect(50, 288, 90, 27));
    btnOK->setDefault(true);
    btnAnnuler = PlaceKindButton(this, BtnKind::Cancel, "btnAnnuler", QRect(165, 288, 90, 27));
    btnAide = PlaceKindButton(this, BtnKind::Help, "btnAide", QRect(280, 288, 90, 27));

    // Each call puts its second control right after its first, so the pairs have to follow the
    // chain from its start.
    setTabOrder(rbOff, rbDaily);
    setTabOrder(rbDaily, rbWeekly);
    setTabOrder(rbWeekly, cboDay);
    setTabOrder(cboDay, txtTime);
    setTabOrder(txtTime, txtCron);
    setTabOrder(txtCron, btnOK);
    setTabOrder(btnOK, btnAnnuler);
    setTabOrder(btnAnnuler, btnAide);

    // Connected only now, once every control exists: the first day added to the box already
    // changes its current index, and ChoiceChanged uses controls made after it. Switching from one
    // choice to another toggles two buttons and so runs ChoiceChanged twice, with the same result,
    // as it reads the controls afresh.
    for (QRadioButton* choice : {rbOff, rbDaily, rbWeekly})
        connect(choice, &QRadioButton::toggled, this, &TfrmSchedule::ChoiceChanged);
    connect(cboDay, &QComboBox::currentIndexChanged, this, &TfrmSchedule::ChoiceChanged);
    connect(txtTime, &QTimeEdit::timeChanged, this, &TfrmSchedule::ChoiceChanged);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSchedule::btnOKClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &TfrmSchedule::btnAnnulerClick);
    connect(btnAide, &QPushButton::clicked, this, &TfrmSchedule::btnAideClick);
    HookHelpKey(this, [this] { btnAideClick(); });
}

void TfrmSchedule::SetProcedure(const QString& procedure, const QString& programFolder) {
    Procedure = procedure;
    Folder = programFolder;
}

TSchedule TfrmSchedule::ChosenSchedule() const {
    TSchedule schedule;
    // The buttons exclude each other, so at most one test holds, and with neither Weekly nor Daily
    // checked the kind is Off.
    schedule.Kind = rbWeekly->isChecked()  ? TScheduleKind::Weekly
                    : rbDaily->isChecked() ? TScheduleKind::Daily
                                           : TScheduleKind::Off;
    // The day and the time are taken whatever the kind, even from greyed controls: Off with
    // Wednesday and 18:30 on show gives Off, 3 and 18:30.
    schedule.Weekday = cboDay->currentData().toInt();
    schedule.At = txtTime->time();
    return schedule;
}

// Checking one button is enough, since the others in the same group box uncheck themselves.
void TfrmSchedule::ShowChoice(const TSchedule& schedule) {
    (schedule.Kind == TScheduleKind::Weekly  ? rbWeekly
     : schedule.Kind == TScheduleKind::Daily ? rbDaily
                                             : rbOff)
        ->setChecked(true);
    // A weekday out of range is brought to the nearest end before it becomes an index: 0 gives
    // index 0, Monday, 4 gives index 3, Thursday, and 9 gives index 6, Sunday.
    cboDay->setCurrentIndex(qBound(1, schedule.Weekday, 7) - 1);
    txtTime->setTime(schedule.At);
}

void TfrmSchedule::ChoiceChanged() {
    const TSchedule chosen = ChosenSchedule();
    // Only a weekly schedule has a day, while the time serves daily and weekly alike.
    cboDay->setEnabled(chosen.Kind == TScheduleKind::Weekly);
    txtTime->setEnabled(chosen.Kind != TScheduleKind::Off);
    Label2->setEnabled(chosen.Kind != TScheduleKind::Off);
    txtCron->setText(CronLine(Procedure, Folder, chosen));
    // A line longer than the box shows its start, the time and the program.
    txtCron->setCursorPosition(0);
}

void TfrmSchedule::FormActivate() {
    lblProcedure->setText(Procedure);
    lblProcedure->adjustSize();
    // Kept until OK, where it is what the user's choice is compared with.
    State = ReadScheduleState(Procedure);
    ShowChoice(State.Schedule);
    if (!State.UserManager)
        lblState->setText(LangText("Aucun systemd utilisateur ne fonctionne ici: ajoutez cette ligne avec "
                                   "crontab -e.",
                                   "No user systemd runs here: add this line with crontab -e."));
    else if (State.On && State.Folder != Folder)
        // A timer of this name made from another copy of the program runs that copy's
        // procedure: OK makes it this folder's.
        lblState->setText(
            LangText("Activée pour un autre dossier du programme: ", "On for another program folder: ") +
            State.Folder);
    else if (State.On)
        lblState->setText(LangText("Activée, prochaine sauvegarde: ", "On, next run: ") + State.NextRun);
    else
        lblState->setText(LangText("Désactivée.", "Off."));
    // The crontab line is of use only where no user systemd can run the timer; its text is kept up
    // to date even while hidden.
    txtCron->setVisible(!State.UserManager);
    // The last run stands right below the state when no crontab line comes between them.
    lblLastRun->move(12, State.UserManager ? 58 : 86);
    // Looked up by procedure and program folder together, so a run of the same procedure from
    // another folder is not told here. Its end time and text are used only when Found is set.
    const TRunRecord last = ReadRunRecord(Procedure, Folder);
    lblLastRun->setText(LangText("Dernière sauvegarde: ", "Last run: ") +
                        (last.Found
                             ? last.Ended.toLocalTime().toString("yyyy-MM-dd hh:mm") + " - " + last.Text
                             : LangText("aucune connue", "none recorded")));
    // Called outright because the controls signal only values that change. If the last procedure
    // shown was daily at 18:00 and this one is too, ShowChoice sets off no signal, and the crontab
    // line would still be the other procedure's.
    ChoiceChanged();
    (State.Schedule.Kind == TScheduleKind::Weekly  ? rbWeekly
     : State.Schedule.Kind == TScheduleKind::Daily ? rbDaily
                                                   : rbOff)
        ->setFocus();
}

void TfrmSchedule::btnOKClick() {
    const TSchedule chosen = ChosenSchedule();
    // Without a user systemd nothing is written: the crontab line is the user's to add.
    const bool on = chosen.Kind != TScheduleKind::Off;
    // The schedule alone does not tell whether there is something to write. State may hold daily
    // at 18:00 with the timer off: OK on the untouched controls then makes on true against
    // State.On false, and the timer is turned on. The folder counts only for a schedule that is
    // on, as turning off another folder's timer already differs by State.On.
    const bool changed = chosen != State.Schedule || on != State.On || (on && State.Folder != Folder);
    QString error;
    // ApplySchedule comes last in the test, so it runs only with a user systemd and a real change.
    // When it fails, the window stays open with the choice as made, and the error it gave is
    // shown.
    if (State.UserManager && changed && !ApplySchedule(Procedure, Folder, chosen, error)) {
        ShowMessage(MsgKind::Error,
                    LangText("Impossible de planifier la procédure:", "Cannot schedule the procedure:") +
                        "\r\n" + error,
                    MsgButtons::OkHelp, HelpTopic);
        return;
    }
    // Reached too when nothing had to be written, so an accepted dialog does not mean that a timer
    // was changed.
    accept();
}

void TfrmSchedule::btnAnnulerClick() {
    reject();
}

void TfrmSchedule::btnAideClick() {
    ShowHelpTopic(HelpTopic);
}

void TfrmSchedule::showEvent(QShowEvent* event) {
    // A spontaneous show event comes from the window system, for instance when a minimised window
    // is restored; the window then stays where the user put it.
    if (!event->spontaneous())
        CentreOnScreen(this);
    QDialog::showEvent(event);
    FormActivate();
}
