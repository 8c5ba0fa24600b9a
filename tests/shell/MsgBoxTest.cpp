// The message boxes: the answer queue, and the real box with its Escape, close, default
// and accelerator rules for every button set, and its Help button.

#include "ModalDriver.h"
#include "ProgramReset.h"
#include "TestSupport.h"

#include "base/Texts.h"
#include "platform/Help.h"
#include "platform/MsgBox.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks ShowMessage() and ShowPlatformError() with and without a window. Tests that queue an
// answer, or remove the box window, look at the returned answer and the log. The others let the
// dialog open and act on it from a callback given to WhenModalShown(). That callback must be set
// before the message is shown, because the call returns only once the box has ended, and the
// callback itself has to end it. One fixture serves all the tests under several suite names and
// resets the program's state after each of them.
QPushButton* Button(QDialog* box, const char* name) {
    return box->findChild<QPushButton*>(name);
}

// The names keep the order in which findChildren() gives them, so a comparison with an expected
// list checks the order as well as the content.
QStringList ButtonNames(QDialog* box) {
    QStringList names;
    for (QPushButton* b : box->findChildren<QPushButton*>())
        names << b->objectName();
    return names;
}

class MsgBoxFixture : public ::testing::Test {
protected:
    // The log starts empty in each test, so tests can compare its size with plain numbers and
    // index it from 0.
    void SetUp() override {
        MsgClearLog();
        HelpStopRecording();
    }
    // TearDown runs even when an ASSERT has left the test early, which a reset at the end of the
    // test body would not.
    void TearDown() override { ResetProgramState(); }
};

} // namespace

using MsgBoxQueue = MsgBoxFixture;

TEST_F(MsgBoxQueue, AnswersAreTakenInOrderAndEveryBoxIsRecorded) {
    // The first box must take No and the second Cancel. A queue that gave the last answer first
    // would swap them.
    MsgQueueAnswer(MsgAnswer::No);
    MsgQueueAnswer(MsgAnswer::Cancel);
    EXPECT_EQ(ShowMessage(MsgKind::Confirmation, "Quit?", MsgButtons::YesNo), MsgAnswer::No);
    EXPECT_EQ(ShowMessage(MsgKind::Warning, "Careful", MsgButtons::OkCancel, 6000), MsgAnswer::Cancel);

    ASSERT_EQ(MsgLog().size(), 2);
    const MsgRecord& first = MsgLog()[0];
    EXPECT_EQ(first.Kind, MsgKind::Confirmation);
    EXPECT_EQ(first.Title, "Confirm");
    EXPECT_EQ(first.Text, "Quit?");
    EXPECT_EQ(first.Buttons, MsgButtons::YesNo);
    // The first call passed no topic, which is recorded as 0.
    EXPECT_EQ(first.HelpTopic, 0);
    const MsgRecord& second = MsgLog()[1];
    EXPECT_EQ(second.Title, "Warning");
    EXPECT_EQ(second.Buttons, MsgButtons::OkCancel);
    EXPECT_EQ(second.HelpTopic, 6000);

    MsgClearLog();
    EXPECT_TRUE(MsgLog().isEmpty());
}

// A program without windows (no box window installed) never blocks on a box: each is
// recorded and answered as Escape answers it, and a help topic opens no window.
TEST_F(MsgBoxQueue, WithoutWindowsABoxIsAnsweredAsEscapeAndHelpShowsNothing) {
    MsgSetBox({});
    HelpSetViewer({});
    // Escape gives the refusing answer where the set has one: Cancel for OkCancel, No for YesNo.
    // Ok and OkHelp have none, so they answer Ok.
    const struct {
        MsgButtons Buttons;
        MsgAnswer Answer;
    } rows[] = {
        {MsgButtons::Ok, MsgAnswer::Ok},
        {MsgButtons::OkCancel, MsgAnswer::Cancel},
        {MsgButtons::OkHelp, MsgAnswer::Ok},
        {MsgButtons::YesNo, MsgAnswer::No},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.Buttons));
        EXPECT_EQ(ShowMessage(MsgKind::Warning, "Text", r.Buttons), r.Answer);
    }
    // One record for each row, four in all: a box that is not shown is still logged.
    EXPECT_EQ(MsgLog().size(), qsizetype(std::size(rows)));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file holds an anchor named after the topic asked for, so a missing file or topic cannot
    // be the reason that nothing is shown.
    WriteHostFile(folder.path() + "/PELKANO.HLP", "<a name=\"6000\">Topic</a>");
    SetHelpFile(folder.path() + "/PELKANO.HLP");
    ShowHelpTopic(6000);
    // Still the four boxes from above: asking for the topic added no message.
    EXPECT_EQ(MsgLog().size(), qsizetype(std::size(rows))) << "the help file was read";
    // Looks at all top-level windows, so a box and a help window would both be noticed.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
}

TEST_F(MsgBoxQueue, PlatformErrorIsAnErrorBoxTitledWithTheApplication) {
    MsgQueueAnswer(MsgAnswer::Ok);
    ShowPlatformError("Cannot create file X.");
    ASSERT_EQ(MsgLog().size(), 1);
    EXPECT_EQ(MsgLog()[0].Kind, MsgKind::Error);
    // The title is the program's name, not the "Error" that the kind gives in ShowMessage().
    EXPECT_EQ(MsgLog()[0].Title, "Pelkano");
    EXPECT_EQ(MsgLog()[0].Text, "Cannot create file X.");
    EXPECT_EQ(MsgLog()[0].Buttons, MsgButtons::Ok);
}

using MsgBoxLang = MsgBoxFixture;

// Titles and captions in the build's language.
TEST_F(MsgBoxLang, TitlesOfTheKinds) {
    struct Case {
        MsgKind Kind;
        const char* French;
        const char* English;
    };
    const Case cases[] = {{MsgKind::Warning, "Avertissement", "Warning"},
                          {MsgKind::Error, "Erreur", "Error"},
                          {MsgKind::Confirmation, "Confirmation", "Confirm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.English);
        // One answer for each round, so no window opens; only the recorded title matters here.
        MsgQueueAnswer(MsgAnswer::Ok);
        ShowMessage(c.Kind, "text", MsgButtons::Ok);
        // The log grows by one record a round, so the title of this round is in the last one.
        // Language code 0 takes the French texts.
        EXPECT_EQ(MsgLog().last().Title, LanguageCode == 0 ? c.French : c.English);
    }
}

TEST_F(MsgBoxLang, ButtonCaptionsOfEverySet) {
    struct Case {
        MsgButtons Buttons;
        QStringList French;
        QStringList English;
    };
    const Case cases[] = {
        {MsgButtons::Ok, {"&OK"}, {"&OK"}},
        {MsgButtons::OkCancel, {"&OK", "&Annuler"}, {"&OK", "&Cancel"}},
        {MsgButtons::OkHelp, {"&OK", "A&ide"}, {"&OK", "&Help"}},
        {MsgButtons::YesNo, {"&Oui", "&Non"}, {"&Yes", "&No"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.English.join(",").toStdString());
        QStringList captions;
        // The callback fills captions by reference. That is sound because ShowMessage() does not
        // return before the box has ended, so the list outlives the callback's work.
        WhenModalShown("MsgBox", [&](QDialog* box) {
            for (QPushButton* b : box->findChildren<QPushButton*>()) {
                captions << b->text();
                EXPECT_FALSE(b->icon().isNull()) << b->text().toStdString();
            }
            // Ends the box, without which ShowMessage() would not return. The answer is of no
            // interest here.
            box->reject();
        });
        ShowMessage(MsgKind::Warning, "text", c.Buttons);
        EXPECT_EQ(captions, LanguageCode == 0 ? c.French : c.English);
    }
}

// What a screen reader reads of a real box: its icon by the box's kind (a platform error
// too, whose title is the program's), and every name without the CR LF pairs of the texts,
// their lines read as lines.
TEST_F(MsgBoxLang, TheIconIsNamedByItsKindAndNoNameHoldsACarriageReturn) {
    // Holds one CR LF pair. The name expected below keeps the LF and drops the CR.
    const QString text = "Parameter error: Invalid directory: F:\\BACKUP\\\r\ndrive F: not mapped";
    const struct {
        MsgKind Kind;
        bool Platform;
        QString Icon;
    } cases[] = {
        {MsgKind::Error, false, LangText("Erreur", "Error")},
        {MsgKind::Warning, false, LangText("Avertissement", "Warning")},
        {MsgKind::Confirmation, false, LangText("Confirmation", "Confirm")},
        {MsgKind::Error, true, LangText("Erreur", "Error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Icon.toStdString() + (c.Platform ? " (platform)" : ""));
        QStringList names;
        QString iconName, textName;
        WhenModalShown("MsgBox", [&](QDialog* box) {
            // A std::function, because the walk calls itself for each child and a lambda cannot
            // name itself.
            std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
                names << iface->text(QAccessible::Name);
                // The label is recognised by its object, not by its place among the children, so
                // the order of the tree does not matter.
                if (iface->object() == box->findChild<QLabel*>("lblIcon"))
                    iconName = iface->text(QAccessible::Name);
                if (iface->object() == box->findChild<QLabel*>("lblText"))
                    textName = iface->text(QAccessible::Name);
                for (int i = 0; i < iface->childCount(); ++i)
                    walk(iface->child(i));
            };
            walk(QAccessible::queryAccessibleInterface(box));
            box->reject();
        });
        // ShowPlatformError() takes no kind. The table's Error in that row only records what its
        // icon must say.
        if (c.Platform)
            ShowPlatformError(text);
        else
            ShowMessage(c.Kind, text, MsgButtons::OkHelp, 6000);
        EXPECT_EQ(iconName, c.Icon);
        EXPECT_EQ(textName, "Parameter error: Invalid directory: F:\\BACKUP\\\ndrive F: not mapped");
        EXPECT_GE(names.size(), 4); // the box, its icon, its text and its buttons
        // as_const keeps the loop from detaching the shared list.
        for (const QString& name : std::as_const(names))
            EXPECT_FALSE(name.contains('\r')) << name.toStdString();
    }
}

// How the real box answers each way of leaving it.
namespace {

// Escape and Close are kept apart because their answers differ: a box with OK alone gives Ok for
// Escape but Cancel when it is closed.
enum class Leave { Escape, Close, Enter, Click, AltKey };

struct LeaveCase {
    const char* Name;
    MsgButtons Buttons;
    Leave How;
    const char* Target; // the button clicked, or the letter pressed with Alt
    MsgAnswer Expected;
};

// Closing gives Cancel in all four sets, even where there is no Cancel button. Enter gives the
// answer of the default button, Ok or Yes, and Escape that of the refusing button, or Ok where
// there is none. The Alt letters are those marked in "&Cancel" and "&No".
const LeaveCase LeaveCases[] = {
    {"OkEscape", MsgButtons::Ok, Leave::Escape, "", MsgAnswer::Ok},
    {"OkClose", MsgButtons::Ok, Leave::Close, "", MsgAnswer::Cancel},
    {"OkEnter", MsgButtons::Ok, Leave::Enter, "", MsgAnswer::Ok},
    {"OkCancelEscape", MsgButtons::OkCancel, Leave::Escape, "", MsgAnswer::Cancel},
    {"OkCancelClose", MsgButtons::OkCancel, Leave::Close, "", MsgAnswer::Cancel},
    {"OkCancelEnter", MsgButtons::OkCancel, Leave::Enter, "", MsgAnswer::Ok},
    {"OkCancelClickCancel", MsgButtons::OkCancel, Leave::Click, "btnCancel", MsgAnswer::Cancel},
    {"OkCancelAltC", MsgButtons::OkCancel, Leave::AltKey, "C", MsgAnswer::Cancel},
    {"OkHelpEscape", MsgButtons::OkHelp, Leave::Escape, "", MsgAnswer::Ok},
    {"OkHelpClose", MsgButtons::OkHelp, Leave::Close, "", MsgAnswer::Cancel},
    {"OkHelpEnter", MsgButtons::OkHelp, Leave::Enter, "", MsgAnswer::Ok},
    {"YesNoEscape", MsgButtons::YesNo, Leave::Escape, "", MsgAnswer::No},
    {"YesNoClose", MsgButtons::YesNo, Leave::Close, "", MsgAnswer::Cancel},
    {"YesNoEnter", MsgButtons::YesNo, Leave::Enter, "", MsgAnswer::Yes},
    {"YesNoClickNo", MsgButtons::YesNo, Leave::Click, "btnNo", MsgAnswer::No},
    {"YesNoClickYes", MsgButtons::YesNo, Leave::Click, "btnYes", MsgAnswer::Yes},
    {"YesNoAltN", MsgButtons::YesNo, Leave::AltKey, "N", MsgAnswer::No},
};

// GoogleTest finds this function through the namespace of LeaveCase, so it must stay beside it.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.Name;
}

// Adds GetParam() to the common fixture, so each case still gets its SetUp and TearDown.
class MsgBoxLeave : public MsgBoxFixture, public ::testing::WithParamInterface<LeaveCase> {};

} // namespace

TEST_P(MsgBoxLeave, AnswersAsTheButtonSetSays) {
    const LeaveCase& c = GetParam();
    // Shows that the callback ran. A box answered without being opened could otherwise return the
    // expected value and pass.
    bool acted = false;
    WhenModalShown("MsgBox", [&](QDialog* box) {
        acted = true;
        switch (c.How) {
        case Leave::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Leave::Close:
            box->close();
            break;
        case Leave::Enter:
            // The key goes to the focused widget, as a user's would, and to the box itself if none
            // has the focus.
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
            break;
        case Leave::Click:
            QTest::mouseClick(Button(box, c.Target), Qt::LeftButton);
            break;
        case Leave::AltKey:
            // Accelerators work in the active window only.
            box->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(box));
            // Qt's codes for letter keys equal the capital's character code: 'C' is 0x43, which is
            // Qt::Key_C. Targets for Alt must therefore be capitals.
            QTest::keyClick(box, Qt::Key(QChar(c.Target[0]).unicode()), Qt::AltModifier);
            break;
        }
        // An accelerator clicks after a short animation. A box that did not close would
        // hang the test: close it, and let the answer fail.
        if (!QTest::qWaitFor([box] { return !box->isVisible(); }, 1000)) {
            ADD_FAILURE() << "the box stayed open";
            box->done(QDialog::Rejected);
        }
    });
    EXPECT_EQ(ShowMessage(MsgKind::Warning, "Something happened.", c.Buttons), c.Expected);
    EXPECT_TRUE(acted);
}

// The case's name ends the test's name, as in "/OkEscape". GoogleTest wants these unique and made
// of letters, digits and underscores, so new rows must keep to that.
INSTANTIATE_TEST_SUITE_P(EveryButtonSet, MsgBoxLeave, ::testing::ValuesIn(LeaveCases),
                         [](const auto& instance) { return std::string(instance.param.Name); });

using MsgBoxReal = MsgBoxFixture;

TEST_F(MsgBoxReal, HelpOpensTheTopicAndLeavesTheBoxOpen) {
    HelpStartRecording();
    bool stayedOpen = false;
    WhenModalShown("MsgBox", [&](QDialog* box) {
        // Clicked twice, to show that the button still works after its first use. Each click must
        // record topic 6030.
        QTest::mouseClick(Button(box, "btnHelp"), Qt::LeftButton);
        QTest::mouseClick(Button(box, "btnHelp"), Qt::LeftButton);
        // Read before OK is clicked, which closes the box.
        stayedOpen = box->isVisible();
        QTest::mouseClick(Button(box, "btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(ShowMessage(MsgKind::Error, "Parameters access error.", MsgButtons::OkHelp, 6030),
              MsgAnswer::Ok);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(HelpTopicsAsked(), QList<int>({6030, 6030}));
}

TEST_F(MsgBoxReal, ShowsTheButtonsOfItsSetOnlyWithTheDefaultFirst) {
    struct Case {
        MsgButtons Buttons;
        QStringList Names;
        const char* Default;
    };
    const Case cases[] = {{MsgButtons::Ok, {"btnOK"}, "btnOK"},
                          {MsgButtons::OkCancel, {"btnOK", "btnCancel"}, "btnOK"},
                          {MsgButtons::OkHelp, {"btnOK", "btnHelp"}, "btnOK"},
                          {MsgButtons::YesNo, {"btnYes", "btnNo"}, "btnYes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Names.join(",").toStdString());
        WhenModalShown("MsgBox", [&](QDialog* box) {
            EXPECT_EQ(ButtonNames(box), c.Names);
            for (QPushButton* b : box->findChildren<QPushButton*>())
                EXPECT_EQ(b->isDefault(), b->objectName() == c.Default) << b->objectName().toStdString();
            // The dialog's own focusWidget() is its child that has the focus or would get it, so
            // the box need not be the active window.
            EXPECT_EQ(box->focusWidget(), Button(box, c.Default));
            box->reject();
        });
        ShowMessage(MsgKind::Confirmation, "text", c.Buttons);
    }
}

TEST_F(MsgBoxReal, TextIsShownAsItStandsNeverAsMarkup) {
    // Holds tags, which QLabel's default format would detect and show as rich text, and an
    // ampersand, which must stay in the text.
    const QString text = "Cannot open <b>C:\\A&B.TXT</b>";
    WhenModalShown("MsgBox", [&](QDialog* box) {
        auto* label = box->findChild<QLabel*>("lblText");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->windowTitle(), "Error");
        box->reject();
    });
    ShowMessage(MsgKind::Error, text, MsgButtons::Ok);
}

TEST_F(MsgBoxReal, LongTextWrapsInsideABoxOfReasonableWidth) {
    // Sixty characters six times make 360, far too many for one line in a box under 640 pixels
    // wide.
    const QString text = QString("A rather long sentence about a backup that did not go well. ").repeated(6);
    WhenModalShown("MsgBox", [&](QDialog* box) {
        EXPECT_LT(box->width(), 640);
        // The width must come from wrapping and not from cutting the text off.
        EXPECT_TRUE(TextsThatDoNotFit(box).isEmpty()) << TextsThatDoNotFit(box).join(", ").toStdString();
        box->reject();
    });
    ShowMessage(MsgKind::Warning, text, MsgButtons::Ok);
}

using RenderMsgBox = MsgBoxFixture;

TEST_F(RenderMsgBox, WarningConfirmationAndError) {
    struct Case {
        MsgKind Kind;
        const char* Text;
        MsgButtons Buttons;
        const char* File;
    };
    // Between them the cases show each of the three kinds and each of the four button sets.
    const Case cases[] = {
        {MsgKind::Warning, "The destination directory does not exist.", MsgButtons::OkCancel,
         "msgbox-warning-okcancel"},
        {MsgKind::Confirmation, "Do you really want to quit?", MsgButtons::YesNo, "msgbox-confirm-yesno"},
        {MsgKind::Error, "Parameters access error.", MsgButtons::OkHelp, "msgbox-error-okhelp"},
        {MsgKind::Error, "Too many procedures and commands: the procedure was not saved.", MsgButtons::Ok,
         "msgbox-error-ok"},
        // The stop of a destination that cannot be reached: its lines as lines.
        {MsgKind::Error,
         "Parameter error: Invalid directory:\r\nF:\\BACKUP\\\r\ndestination not reachable: F:\\BACKUP\\ - "
         "drive F: = "
         "/media/you/BACKUP - drive not ready or network share not reachable",
         MsgButtons::OkHelp, "msgbox-error-notready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        WhenModalShown("MsgBox", [&](QDialog* box) {
            // Rendered while the box is still up. The size limits are loose lower bounds, so that
            // a change of font or style does not fail the test.
            const QSize size = RenderWindow(box, c.File);
            EXPECT_GT(size.width(), 150);
            EXPECT_GT(size.height(), 80);
            EXPECT_TRUE(TextsThatDoNotFit(box).isEmpty()) << TextsThatDoNotFit(box).join(", ").toStdString();
            box->reject();
        });
        // The topic is passed for all the cases, though only the OkHelp boxes have a button for
        // it.
        ShowMessage(c.Kind, c.Text, c.Buttons, 6030);
    }
}

TEST_F(MsgBoxReal, AWindowClosedUnderTheBoxTakesItAwayWithoutACrash) {
    // Made with new, because the inner callback deletes it while its exec() is still running. On
    // the stack it would be destroyed a second time.
    auto* owner = new QDialog;
    owner->setObjectName("Owner");
    owner->setModal(true);
    bool gone = false;
    // Two modal loops are nested here: the owner's exec() runs this callback, and the box opened
    // in it runs the inner one. Deleting the owner there pulls both windows away while both loops
    // are still on the stack.
    WhenModalShown("Owner", [&](QDialog*) {
        WhenModalShown("MsgBox", [&](QDialog* box) {
            // Connected before the owner is deleted. The signal proves that the box was destroyed
            // along with its owner, not merely hidden.
            QObject::connect(box, &QObject::destroyed, [&] { gone = true; });
            delete owner;
        });
        // The call must still return, with the answer Escape would give: No, and not the Cancel of
        // a closed box.
        EXPECT_EQ(ShowMessage(MsgKind::Confirmation, "Quit?", MsgButtons::YesNo), MsgAnswer::No);
    });
    // The owner no longer exists when exec() returns, so nothing after this line may use the
    // pointer.
    owner->exec();
    EXPECT_TRUE(gone);
}
