// The main window: the procedure list page, where procedures are picked, edited and
// started, and the run page, on which a running backup shows its progress.
#include "shell/Main.h"

#include "dialogs/About.h"
#include "engine/Run.h"
#include "platform/Help.h"
#include "platform/HostFile.h"
#include "platform/Instance.h"
#include "platform/MsgBox.h"
#include "platform/ProgramEnd.h"
#include "shell/Format.h"
#include "shell/RunState.h"
#include "shell/StdButtons.h"
#include "shell/Texts.h"
#include "store/ParFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

TfrmMain* frmMain = nullptr;
QString TfrmMain::InstanceKey;

namespace {

constexpr int ClientWidth = 407;
constexpr int CreationHeight = 247;
constexpr int HelpTopicMain = 10;

QFrame* NewPanel(QWidget* parent, QFrame::Shadow shadow) {
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | shadow);
    return panel;
}

// A large button of the button bars: the picture above its caption.
QToolButton* NewLargeButton(const QString& picture, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIcon(ProgramIcon(picture));
    button->setIconSize(QSize(32, 32));
    button->setFixedSize(112, 58);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// A label that shows a value: a long value is cut at the window's edge instead of
// widening the window.
QLabel* NewValueLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* NewCaption(QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(parent);
    label->setAlignment(alignment);
    return label;
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmMain");
    // Single border with a system menu and a minimise box, no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    Notebook = new QStackedWidget(this);
    Notebook->setObjectName("Notebook");
    BuildProcedurePage();
    BuildRunPage();

    connect(btnQuitterMain, &QToolButton::clicked, this, &TfrmMain::btnQuitterEnCoursClick);
    connect(btnQuitterEnCours, &QToolButton::clicked, this, &TfrmMain::btnQuitterEnCoursClick);
    connect(btnGO, &QToolButton::clicked, this, &TfrmMain::btnGOClick);
    connect(btnAbout, &QToolButton::clicked, this, &TfrmMain::btnAboutClick);
    connect(btnMod, &QPushButton::clicked, this, &TfrmMain::btnModClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmMain::btnAddClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmMain::btnDelClick);
    // Mouse and keyboard both move the selection; the buttons and CurProcName follow it.
    connect(lstProcedure, &QListWidget::itemSelectionChanged, this, &TfrmMain::lstProcedureClick);

    SetProgressLabel(lblStatus);
    // F1 anywhere in the window, whatever control has the focus.
    qApp->installEventFilter(this);

    FormCreate();
}

TfrmMain::~TfrmMain() {
    SetProgressLabel(nullptr);
}

void TfrmMain::BuildProcedurePage() {
    auto* page = new QWidget(Notebook);
    page->setObjectName("PageProcedures");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    Panel1 = NewPanel(page, QFrame::Raised);
    Panel1->setObjectName("Panel1");
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 3, 4, 3);
    bar->setSpacing(6);
    btnQuitterMain = NewLargeButton("quit", Panel1);
    btnQuitterMain->setObjectName("btnQuitterMain");
    btnGO = NewLargeButton("go", Panel1);
    btnGO->setObjectName("btnGO");
    btnAbout = NewLargeButton("about", Panel1);
    btnAbout->setObjectName("btnAbout");
    bar->addWidget(btnQuitterMain);
    bar->addWidget(btnGO);
    bar->addWidget(btnAbout);
    bar->addStretch();
    layout->addWidget(Panel1);

    GroupBox4 = new QGroupBox(page);
    GroupBox4->setObjectName("GroupBox4");
    auto* group = new QHBoxLayout(GroupBox4);
    group->setContentsMargins(6, 2, 6, 6);
    lstProcedure = new QListWidget(GroupBox4);
    lstProcedure->setObjectName("lstProcedure");
    lstProcedure->setSelectionMode(QAbstractItemView::SingleSelection);
    lstProcedure->setUniformItemSizes(true);
    group->addWidget(lstProcedure, 1);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    btnMod = new QPushButton(GroupBox4);
    btnMod->setObjectName("btnMod");
    btnAdd = new QPushButton(GroupBox4);
    btnAdd->setObjectName("btnAdd");
    btnDel = new QPushButton(GroupBox4);
    btnDel->setObjectName("btnDel");
    for (QPushButton* button : {btnMod, btnAdd, btnDel}) {
        button->setFixedWidth(96);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    group->addLayout(buttons);
    layout->addWidget(GroupBox4, 1);

    Panel4 = NewPanel(page, QFrame::Raised);
    Panel4->setObjectName("Panel4");
    auto* bottom = new QHBoxLayout(Panel4);
    bottom->setContentsMargins(6, 1, 6, 1);
    Label1 = NewCaption(Panel4);
    Label1->setObjectName("Label1");
    bottom->addWidget(Label1);
    layout->addWidget(Panel4);

    Notebook->addWidget(page);
}

void TfrmMain::BuildRunPage() {
    auto* page = new QWidget(Notebook);
    page->setObjectName("PageRun");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    Panel3 = NewPanel(page, QFrame::Raised);
    Panel3->setObjectName("Panel3");
    auto* bar = new QHBoxLayout(Panel3);
    bar->setContentsMargins(4, 3, 4, 3);
    btnQuitterEnCours = NewLargeButton("quit", Panel3);
    btnQuitterEnCours->setObjectName("btnQuitterEnCours");
    bar->addWidget(btnQuitterEnCours);
    bar->addStretch();
    layout->addWidget(Panel3);

    GroupBox1 = new QGroupBox(page);
    GroupBox1->setObjectName("GroupBox1");
    auto* procedure = new QGridLayout(GroupBox1);
    procedure->setContentsMargins(8, 2, 8, 4);
    procedure->setVerticalSpacing(2);
    Label4 = NewCaption(GroupBox1);
    Label4->setObjectName("Label4");
    lblProc = NewValueLabel(GroupBox1);
    lblProc->setObjectName("lblProc");
    Label5 = NewCaption(GroupBox1);
    Label5->setObjectName("Label5");
    lblDest = NewValueLabel(GroupBox1);
    lblDest->setObjectName("lblDest");
    procedure->addWidget(Label4, 0, 0);
    procedure->addWidget(lblProc, 0, 1);
    procedure->addWidget(Label5, 1, 0);
    procedure->addWidget(lblDest, 1, 1);
    procedure->setColumnStretch(1, 1);
    layout->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox(page);
    GroupBox2->setObjectName("GroupBox2");
    auto* options = new QVBoxLayout(GroupBox2);
    options->setContentsMargins(8, 2, 8, 4);
    lblOptions = NewValueLabel(GroupBox2);
    lblOptions->setObjectName("lblOptions");
    // Room for the two option lines, whichever are shown.
    lblOptions->setMinimumHeight(2 * lblOptions->fontMetrics().lineSpacing());
    lblOptions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    options->addWidget(lblOptions);
    layout->addWidget(GroupBox2);

    GroupBox3 = new QGroupBox(page);
    GroupBox3->setObjectName("GroupBox3");
    auto* command = new QVBoxLayout(GroupBox3);
    command->setContentsMargins(8, 2, 8, 4);
    command->setSpacing(2);
    Label2 = NewCaption(GroupBox3);
    Label2->setObjectName("Label2");
    lblSourcePath = NewValueLabel(GroupBox3);
    lblSourcePath->setObjectName("lblSourcePath");
    auto* source = new QHBoxLayout;
    source->addWidget(Label2);
    source->addWidget(lblSourcePath, 1);
    command->addLayout(source);
    // The option captions are right-aligned against their values at the right edge.
    Label10 = NewCaption(GroupBox3, Qt::AlignRight | Qt::AlignVCenter);
    Label10->setObjectName("Label10");
    lblIncludeSubDir = NewCaption(GroupBox3);
    lblIncludeSubDir->setObjectName("lblIncludeSubDir");
    Label14 = NewCaption(GroupBox3, Qt::AlignRight | Qt::AlignVCenter);
    Label14->setObjectName("Label14");
    lblArcFilesOnly = NewCaption(GroupBox3);
    lblArcFilesOnly->setObjectName("lblArcFilesOnly");
    // Room for the longer of the yes/no words.
    const QFontMetrics metrics = lblIncludeSubDir->fontMetrics();
    const int flagWidth =
        qMax(metrics.horizontalAdvance(YesNoText(true)), metrics.horizontalAdvance(YesNoText(false))) + 8;
    for (auto [caption, value] :
         {std::pair{Label10, lblIncludeSubDir}, std::pair{Label14, lblArcFilesOnly}}) {
        value->setFixedWidth(flagWidth);
        auto* row = new QHBoxLayout;
        row->addWidget(caption, 1);
        row->addWidget(value);
        command->addLayout(row);
    }
    layout->addWidget(GroupBox3);

    layout->addStretch(1);

    Panel2 = NewPanel(page, QFrame::Raised);
    Panel2->setObjectName("Panel2");
    auto* status = new QHBoxLayout(Panel2);
    status->setContentsMargins(3, 3, 3, 3);
    panel9 = NewPanel(Panel2, QFrame::Sunken);
    panel9->setObjectName("panel9");
    auto* sunken = new QHBoxLayout(panel9);
    sunken->setContentsMargins(4, 1, 4, 1);
    lblStatus = NewValueLabel(panel9);
    lblStatus->setObjectName("lblStatus");
    sunken->addWidget(lblStatus);
    status->addWidget(panel9);
    layout->addWidget(Panel2);

    Notebook->addWidget(page);
}

void TfrmMain::SetTexts() {
    setWindowTitle("Pelkano");
    btnQuitterMain->setText(LangText("&Quitter", "&Quit"));
    btnGO->setText(LangText("&Sauvegarder", "&Save now"));
    btnAbout->setText(LangText("&A propos", "&About"));
    GroupBox4->setTitle(LangText("Procédures défines", "Defined procedures"));
    btnMod->setText(LangText("&Modifier", "&Modify"));
    btnAdd->setText(LangText("Ajo&uter", "A&dd"));
    btnDel->setText(LangText("Su&pprimer", "D&elete"));
    Label1->setText(LangText("F1 = Aide", "F1 = Help"));
    btnQuitterEnCours->setText(LangText("&Quitter", "&Quit"));
    GroupBox1->setTitle(LangText("Procédure", "Procedure"));
    Label4->setText(LangText("Nom:", "Name:"));
    Label5->setText(LangText("Répertoire destination:", "Destination directory:"));
    GroupBox2->setTitle(LangText("Options particulières", "Temporary options"));
    GroupBox3->setTitle(LangText("Commande en cours", "Current command"));
    Label2->setText(LangText("Répertoire source:", "Source directory:"));
    Label10->setText(LangText("Sauver les sous-répertoires:", "Save all sub-directories:"));
    Label14->setText(LangText("Sauver les fichiers modifiés seulement:", "Save only modified files:"));
}

void TfrmMain::FormCreate() {
    SetTexts();
    SetOuterHeight(CreationHeight);
    if (ExeDir.isEmpty())
        ExeDir = HostExeDir();
    if (ParFileName.isEmpty())
        ParFileName = ExeDir + "PELKANO.PAR";
    CheckPrevInstance();
    Notebook->setCurrentIndex(0);

    QStringList names;
    LoadParFile(ParFileName, lstParms, names);
    lstProcedure->clear();
    lstProcedure->addItems(names);
    if (lstProcedure->count() > 0)
        lstProcedure->setCurrentRow(0);
    lstProcedureClick();
    // The arrow keys move through the procedures as soon as the window appears.
    lstProcedure->setFocus();
}

void TfrmMain::SetOuterHeight(int height) {
    OuterHeight = height;
    ApplyOuterHeight();
}

// The frame is known only once the window is shown (and, on a desktop, framed by the
// window manager); until then the outer height is taken as the client height.
void TfrmMain::ApplyOuterHeight() {
    const int frame = isVisible() ? frameGeometry().height() - height() : 0;
    const QSize client(ClientWidth, OuterHeight - qMax(frame, 0));
    if (size() != client || minimumSize() != client || maximumSize() != client)
        setFixedSize(client);
    Notebook->setGeometry(rect());
}

void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ApplyOuterHeight();
}

void TfrmMain::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The window manager may frame the window after it is shown.
    ApplyOuterHeight();
}

int TfrmMain::SelectedIndex() const {
    const QList<QListWidgetItem*> selected = lstProcedure->selectedItems();
    return selected.isEmpty() ? -1 : lstProcedure->row(selected.first());
}

QStringList TfrmMain::ProcedureNames() const {
    QStringList names;
    names.reserve(lstProcedure->count());
    for (int i = 0; i < lstProcedure->count(); ++i)
        names << lstProcedure->item(i)->text();
    return names;
}

void TfrmMain::UpdateButtons() {
    const bool selected = SelectedIndex() >= 0;
    btnGO->setEnabled(selected);
    btnMod->setEnabled(selected);
    btnDel->setEnabled(selected);
}

void TfrmMain::lstProcedureClick() {
    UpdateButtons();
    const int index = SelectedIndex();
    RunState.CurProcName = index >= 0 ? lstProcedure->item(index)->text() : QString();
}

void TfrmMain::CheckPrevInstance() {
    const QString key = InstanceKey.isEmpty() ? HostExePath() : InstanceKey;
    if (!PreviousInstanceRunning(key))
        return;
    ShowMessage(MsgKind::Error, "Pelkano" + LangText(" est déjà en exécution.", " is already running."),
                MsgButtons::Ok);
    ProgramEnd();
}

void TfrmMain::btnGOClick() {
    RunProcedure();
}

void TfrmMain::btnAboutClick() {
    frmAbout->exec();
}

void TfrmMain::btnQuitterEnCoursClick() {
    if (Notebook->currentIndex() == 0) {
        close();
        return;
    }
    const MsgAnswer answer =
        ShowMessage(MsgKind::Confirmation,
                    LangText("Confirmez-vous l'arrêt de la procédure de sauvegarde en cours?",
                             "Do you realy want to quit Pelkano now?"),
                    MsgButtons::YesNo);
    if (answer == MsgAnswer::No)
        return;
    ProgramEnd();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    event->ignore();
    ProgramEnd();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window() == this) {
            ShowHelpTopic(HelpTopicMain);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::keyPressEvent(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
}
