// The main window at start-up, its selection, its quit and close paths and its help key.
#include "MainFixture.h"

#include "base/Texts.h"
#include "platform/Help.h"
#include "shell/StartUp.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <gmock/gmock.h>

#include <functional>

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

namespace {

// Drives a TfrmMain built by the fixture and checks what happens to its widgets, to the global
// RunState and to the message log. A test writes its parameter file, or leaves it out, before
// Create() builds the window. Tests that send keys or clicks call ShowActive() first, and those
// about a run in progress then switch with EnterRunPage(). Answers to questions are queued before
// the action that may ask, so that no box waits for a user.
struct ButtonStates {
    bool Go, Mod, Del;
};

// EXPECT checks go on after a failure, so one call reports all the buttons that are wrong. The
// line reported is the one in here, not the caller's.
void ExpectButtons(TfrmMain* w, ButtonStates expected) {
    EXPECT_EQ(w->btnGO->isEnabled(), expected.Go);
    EXPECT_EQ(w->btnMod->isEnabled(), expected.Mod);
    EXPECT_EQ(w->btnDel->isEnabled(), expected.Del);
    // Add, About and the quit buttons never follow the selection.
    EXPECT_TRUE(w->btnAdd->isEnabled());
    EXPECT_TRUE(w->btnAbout->isEnabled());
    EXPECT_TRUE(w->btnQuitterMain->isEnabled());
    EXPECT_TRUE(w->btnQuitterEnCours->isEnabled());
}

} // namespace

TEST_F(MainWindowTest, StartsWithTheProceduresOfTheFileAndTheFirstSelected) {
    WriteParFile(TwoProcedures());
    TfrmMain* w = Create();

    EXPECT_EQ(w->ProcedureNames(), QStringList({"Daily", "Weekly"}));
    // lstParms holds more than the names: five entries here, against two procedures in the list.
    EXPECT_EQ(w->lstParms.Count(), 5);
    EXPECT_EQ(w->SelectedIndex(), 0);
    // Nothing was clicked: the selection made at start-up must already have set the current name.
    EXPECT_EQ(RunState.CurProcName, "Daily");
    EXPECT_EQ(w->Notebook->currentIndex(), 0);
    ExpectButtons(w, {true, true, true});
    EXPECT_TRUE(MsgLog().isEmpty());
}

TEST_F(MainWindowTest, StartsWithoutParameterFileEmptyAndSilent) {
    TfrmMain* w = Create();

    EXPECT_EQ(w->lstProcedure->count(), 0);
    EXPECT_TRUE(w->lstParms.IsEmpty());
    // With nothing to select, the index is -1 rather than 0, and the three buttons that need a
    // procedure are off.
    EXPECT_EQ(w->SelectedIndex(), -1);
    EXPECT_TRUE(RunState.CurProcName.isEmpty());
    ExpectButtons(w, {false, false, false});
    EXPECT_TRUE(MsgLog().isEmpty());
}

// Parameter files the program did not write: it starts, lists what it can and says nothing.
TEST_F(MainWindowTest, StartsOnOddParameterFiles) {
    QByteArray garbage;
    // 37 and 128 share no factor, so the bytes run through all of 0x80 to 0xFF before they repeat:
    // 0x80, 0xA5, 0xCA and so on. No CR or LF is among them.
    for (int i = 0; i < 4096; ++i)
        garbage += char(0x80 + (i * 37) % 0x80);
    garbage.replace('@', '#');
    // The lengths are passed because a QByteArray made from a plain literal would stop at the
    // first NUL. The six bytes of the name and the 34 spaces put the destination at offset 40, the
    // '@' included.
    const QByteArray withNul = QByteArray("@Da\0ly", 6) + QByteArray(34, ' ') + "F:\\BACKUP\r\n" +
                               QByteArray("&C:\\\0DATA\0\0\r\n", 13);
    // Each line is its mark and 299 letters, 300 characters before the line end. The case below
    // expects the name cut to 40.
    QByteArray longLines = "@" + QByteArray(299, 'N') + "\r\n&" + QByteArray(299, 'S') + "\r\n";
    QByteArray manyLines;
    // Two lines a round make 100 000 lines and 50 000 procedures, P0 to P49999.
    for (int i = 0; i < 50000; ++i)
        manyLines += "@P" + QByteArray::number(i) + "\r\n&C:\\DATA" + QByteArray::number(i) + "\r\n";

    struct Case {
        const char* Label;
        // Run only when the case's turn comes: the cases share one path, which must be cleared of
        // the case before.
        std::function<void()> Prepare;
        int Procedures;
        // An empty First means that the names are not compared, as for the NUL bytes, where only
        // the count and the selection are checked.
        QString First;
        QString Last;
    };
    const QList<Case> cases = {
        {"empty file", [&] { WriteParFile(""); }, 0, "", ""},
        {"directory in place of the file", [&] { QDir().mkpath(ParPath()); }, 0, "", ""},
        {"binary garbage", [&] { WriteParFile(garbage); }, 0, "", ""},
        {"NUL bytes", [&] { WriteParFile(withNul); }, 1, "", ""},
        {"300-character lines", [&] { WriteParFile(longLines); }, 1, QString(40, 'N'), QString(40, 'N')},
        {"100 000 lines", [&] { WriteParFile(manyLines); }, 50000, "P0", "P49999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // The case before may have left a file or a directory. Each of the two calls fails on the
        // other kind, so both are made and their results are ignored.
        QFile::remove(ParPath());
        QDir().rmdir(ParPath());
        c.Prepare();
        TfrmMain* w = Create();

        // ASSERT, because item() gives null for a row that is not there and the checks below would
        // follow it.
        ASSERT_EQ(w->lstProcedure->count(), c.Procedures);
        EXPECT_TRUE(MsgLog().isEmpty());
        if (c.Procedures == 0) {
            EXPECT_TRUE(RunState.CurProcName.isEmpty());
            ExpectButtons(w, {false, false, false});
            continue;
        }
        EXPECT_EQ(w->SelectedIndex(), 0);
        // Compared with the list's own text, so this also holds for a name whose exact form the
        // case leaves open.
        EXPECT_EQ(RunState.CurProcName, w->lstProcedure->item(0)->text());
        ExpectButtons(w, {true, true, true});
        if (!c.First.isEmpty()) {
            EXPECT_EQ(w->lstProcedure->item(0)->text(), c.First);
            EXPECT_EQ(w->lstProcedure->item(c.Procedures - 1)->text(), c.Last);
        }
    }
}

TEST_F(MainWindowTest, SelectionFollowsKeyboardAndMouse) {
    WriteParFile(TwoProcedures());
    TfrmMain* w = Create();
    // Without an active window QApplication::focusWidget() is null and the focus check below would
    // fail.
    ShowActive();
    QListWidget* list = w->lstProcedure;
    // The list has the focus from the start: the arrow keys work at once.
    ASSERT_EQ(QApplication::focusWidget(), list);

    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(w->SelectedIndex(), 1);
    EXPECT_EQ(RunState.CurProcName, "Weekly");

    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(RunState.CurProcName, "Daily");

    // An item view takes its mouse events in the viewport, and visualItemRect() is in the
    // viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(w->SelectedIndex(), 1);
    EXPECT_EQ(RunState.CurProcName, "Weekly");
    ExpectButtons(w, {true, true, true});

    // Control-click on the selected entry keeps it selected: the list is not empty.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(w->SelectedIndex(), 1);
    EXPECT_EQ(RunState.CurProcName, "Weekly");
    ExpectButtons(w, {true, true, true});
}

TEST_F(MainWindowTest, WindowHasTheFixedSizesOfBothPages) {
    WriteParFile(TwoProcedures());
    TfrmMain* w = Create();
    ShowActive();

    EXPECT_EQ(w->width(), 407);
    // The height is measured with the window frame, the width above without it.
    EXPECT_EQ(w->frameGeometry().height(), 247);
    // Equal minimum and maximum sizes keep the user from resizing the window. SetOuterHeight() has
    // to move both, which is checked again below.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(w->windowTitle(), "Pelkano");
    EXPECT_EQ(w->Notebook->geometry(), w->rect());

    w->SetOuterHeight(355);
    QApplication::processEvents();
    EXPECT_EQ(w->width(), 407);
    EXPECT_EQ(w->frameGeometry().height(), 355);
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_EQ(w->Notebook->geometry(), w->rect());
}

// The run page: the run's procedure and options as it starts, then each command and its
// counts as the run tells them.
TEST_F(MainWindowTest, RunPageShowsWhatTheRunTellsIt) {
    WriteParFile(TwoProcedures());
    TfrmMain* w = Create();
    ShowActive();
    // Old texts are put in both labels, so that finding them empty later proves that ShowRunPage()
    // cleared them.
    w->lblSourcePath->setText("C:\\OLD\\");
    w->lblStatus->setText("left from before");
    TRunState state;
    state.CurProcName = "Daily";
    state.CurDestDir = "F:\\BACKUP\\";
    // The only option set here, which is why the page must show RunOptionsText(false, true).
    state.OptSimulate = true;

    w->ShowRunPage(state);
    EXPECT_EQ(w->Notebook->currentIndex(), 1);
    EXPECT_EQ(w->frameGeometry().height(), 355);
    EXPECT_EQ(w->lblProc->text(), "Daily");
    EXPECT_EQ(w->lblDest->text(), "F:\\BACKUP\\");
    EXPECT_EQ(w->lblOptions->text(), RunOptionsText(false, true));
    EXPECT_EQ(w->lblSourcePath->text(), "");
    EXPECT_EQ(w->lblStatus->text(), "");
    // The element type is spelled out because the list mixes buttons and a list widget, from which
    // no common type can be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{w->btnQuitterMain, w->btnGO, w->btnAbout,
                                                            w->lstProcedure, w->btnMod, w->btnAdd, w->btnDel})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(w->btnQuitterEnCours->isEnabled());

    // From here the window is driven through its TRunDisplay base.
    TRunDisplay& display = *w;
    display.CommandStarted(TCommand{"C:\\DATA\\", true, false});
    // 2048 bytes are 2 x 1024, hence the "2 Kb" expected in the status line.
    display.ShowProgress(3, 2048);
    display.FlushProgress();
    EXPECT_EQ(w->lblSourcePath->text(), "C:\\DATA\\");
    EXPECT_EQ(w->lblIncludeSubDir->text(), YesNoText(true));
    EXPECT_EQ(w->lblArcFilesOnly->text(), YesNoText(false));
    EXPECT_EQ(w->lblStatus->text(), LangText("3 fichier(s) - 2 Ko", "3 file(s) - 2 Kb"));
    EXPECT_TRUE(w->lblStatus->updatesEnabled()) << "the status line is painted once flushed";
}

TEST_F(MainWindowTest, F1AsksTheMainTopicOnBothPages) {
    WriteParFile(TwoProcedures());
    TfrmMain* w = Create();
    ShowActive();
    HelpStartRecording();
    // Topics may have been recorded already, so only those added after this count are compared.
    const qsizetype before = HelpTopicsAsked().size();

    w->lstProcedure->setFocus();
    // keyClick() hands the key straight to the widget named, focused or not. Four widgets get it,
    // two on each page, so topic 10 is expected four times; the status label shows that a widget
    // with no use for F1 leads there too.
    QTest::keyClick(w->lstProcedure, Qt::Key_F1);
    QTest::keyClick(w->btnGO, Qt::Key_F1);
    EnterRunPage();
    w->btnQuitterEnCours->setFocus();
    QTest::keyClick(w->btnQuitterEnCours, Qt::Key_F1);
    QTest::keyClick(w->lblStatus, Qt::Key_F1);
    EXPECT_EQ(HelpTopicsAsked().mid(before), QList<int>({10, 10, 10, 10}));

    // F1 in another window is that window's business.
    QDialog other;
    other.show();
    QTest::keyClick(&other, Qt::Key_F1);
    EXPECT_EQ(HelpTopicsAsked().size(), before + 4);
}

// Every way to quit from the procedure list page asks for the program's end at once,
// without a question.
TEST_F(MainWindowTest, QuitOnProcedurePageEndsWithoutQuestion) {
    WriteParFile(TwoProcedures());
    const struct {
        const char* Name;
        std::function<void(TfrmMain*)> Quit;
    } ways[] = {
        {"the quit button", [](TfrmMain* w) { QTest::mouseClick(w->btnQuitterMain, Qt::LeftButton); }},
        {"Alt+Q",
         [](TfrmMain* w) {
             // The key click returns before the button has acted, hence the wait below: up to 200
             // rounds of 10 ms, about two seconds, left as soon as the end is asked.
             QTest::keyClick(w, Qt::Key_Q, Qt::AltModifier);
             // The accelerator presses the button after a short delay.
             for (int waited = 0; waited < 200 && !w->ProgramEndAsked(); ++waited)
                 QTest::qWait(10);
         }},
        {"the close command", [](TfrmMain* w) { w->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        TfrmMain* w = Create();
        ShowActive();
        // The spy must exist before the way is tried. It counts the signal, since asking twice
        // would be as wrong as not asking.
        QSignalSpy asked(w, &TfrmMain::ProgramEndAsking);
        // A question, should one be asked, is answered so that it cannot block.
        MsgQueueAnswer(MsgAnswer::No);
        way.Quit(w);
        EXPECT_TRUE(w->ProgramEndAsked());
        EXPECT_EQ(asked.count(), 1);
        EXPECT_TRUE(MsgLog().isEmpty());
        // The No was not used up. Left in the queue, it would answer a box of a later round.
        MsgClearAnswers();
    }
}

TEST_F(MainWindowTest, QuitDuringRunAnsweredNoGoesOn) {
    WriteParFile(TwoProcedures());
    TfrmMain* w = Create();
    ShowActive();
    EnterRunPage();
    // Queued before the click, because the button's handler runs inside mouseClick() and needs the
    // answer there.
    MsgQueueAnswer(MsgAnswer::No);

    QTest::mouseClick(w->btnQuitterEnCours, Qt::LeftButton);

    // ASSERT, because first() must not be called on an empty log.
    ASSERT_EQ(MsgLog().size(), 1);
    const MsgRecord& box = MsgLog().first();
    EXPECT_EQ(box.Kind, MsgKind::Confirmation);
    EXPECT_EQ(box.Buttons, MsgButtons::YesNo);
    EXPECT_EQ(box.HelpTopic, 0);
    EXPECT_EQ(box.Text, "Do you realy want to quit Pelkano now?");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Notebook->currentIndex(), 1);
}

// Yes, and any answer but No (the box closed), end the program.
TEST_F(MainWindowTest, QuitDuringRunAnsweredOtherwiseEnds) {
    WriteParFile(TwoProcedures());
    TfrmMain* w = Create();
    ShowActive();
    EnterRunPage();
    for (MsgAnswer answer : {MsgAnswer::Yes, MsgAnswer::Cancel}) {
        SCOPED_TRACE(int(answer));
        // The block runs in a child process, so the program's end does not end the test run, and
        // the second answer starts from the same window as the first. The click is posted with a
        // zero timer so that it comes once the event loop runs. The child must exit with 0 and
        // have written the question to stderr.
        EXPECT_EXIT(
            {
                MsgQueueAnswer(answer);
                QTimer::singleShot(0, w, [w] { QTest::mouseClick(w->btnQuitterEnCours, Qt::LeftButton); });
                RunUntilProgramEnd(*w);
            },
            ExitedWithCode(0), HasSubstr("Do you realy want to quit Pelkano now?"));
    }
}

// Unlike the quit button on this page, closing the window does not ask first.
TEST_F(MainWindowTest, CloseDuringRunEndsWithoutQuestion) {
    WriteParFile(TwoProcedures());
    TfrmMain* w = Create();
    ShowActive();
    EnterRunPage();
    MsgQueueAnswer(MsgAnswer::No); // would keep the program going, should a question be asked
    w->close();
    EXPECT_TRUE(w->ProgramEndAsked());
    EXPECT_TRUE(MsgLog().isEmpty());
}
