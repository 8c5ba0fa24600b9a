// Help by topic: the viewer opens PELKANO.HLP beside the executable at the topic's
// anchor, one viewer reused; a missing file is an error box; recording replaces both.

#include "ModalDriver.h"
#include "ProgramReset.h"
#include "TestSupport.h"

#include "base/Texts.h"
#include "platform/Help.h"
#include "platform/MsgBox.h"

#include <QAccessible>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// A help file long enough that a topic further down needs scrolling.
QByteArray LongHelpFile() {
    QByteArray html = "<html><body>";
    for (int topic : {10, 6000, 6010, 6020, 6030}) {
        html += "<h2><a name=\"" + QByteArray::number(topic) + "\"></a>Topic " + QByteArray::number(topic) +
                "</h2>";
        // Forty paragraphs under each heading keep the topics far apart: 120 of them stand above
        // topic 6020. The text of 6020 and 6030 below it leaves room to scroll that heading up to
        // the top edge.
        for (int i = 0; i < 40; ++i)
            html += "<p>Line " + QByteArray::number(i) + " of topic " + QByteArray::number(topic) + ".</p>";
    }
    return html + "</body></html>";
}

// Each test gets a temporary folder of its own and a help path into it. The file doesn't exist
// until the test calls WriteHelpFile, and the missing-file tests rely on that.
class HelpFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetHelpFile(Dir.path() + "/PELKANO.HLP");
        // While recording is on, ShowHelpTopic opens nothing, so it has to be off before a test
        // looks for the viewer.
        HelpStopRecording();
        // Tests expect exactly one logged message, so entries from an earlier test must not
        // remain.
        MsgClearLog();
    }
    void TearDown() override {
        ResetProgramState();
        // A viewer left open would be found by the next test, which may expect none. Dir still
        // exists here, as it goes only with the fixture.
        if (QWidget* viewer = ShownTopLevel("HelpViewer"))
            viewer->close();
    }
    void WriteHelpFile(const QByteArray& html) { WriteHostFile(Dir.path() + "/PELKANO.HLP", html); }
    // Looks the viewer up anew at each call and gives null when none is shown.
    static QTextBrowser* Browser() {
        QWidget* viewer = ShownTopLevel("HelpViewer");
        return viewer ? viewer->findChild<QTextBrowser*>("txtHelp") : nullptr;
    }
    // Needs a shown viewer: the result of Browser() is used without a null check.
    static int ScrollPosition() { return Browser()->verticalScrollBar()->value(); }

    QTemporaryDir Dir;
};

} // namespace

using HelpViewer = HelpFixture;

TEST_F(HelpViewer, OpensTheFileAtTheTopicAndIsReused) {
    WriteHelpFile(LongHelpFile());
    QTextBrowser* first = nullptr;
    // Starting below zero lets topic 10 pass even when its heading sits at scroll position 0.
    int previous = -1;
    // Each topic's heading is the first text in view; later topics lie further down.
    for (int topic : {10, 6000, 6020}) {
        ShowHelpTopic(topic);
        ASSERT_NE(Browser(), nullptr) << topic;
        if (!first)
            first = Browser();
        EXPECT_EQ(Browser(), first) << "a second viewer for topic " << topic;
        // The point is in viewport coordinates, just inside the top left corner, so the block
        // found there is the first one in view.
        const QString top = first->cursorForPosition(QPoint(4, 4)).block().text();
        EXPECT_EQ(top, QString("Topic %1").arg(topic));
        EXPECT_GT(ScrollPosition(), previous) << topic;
        previous = ScrollPosition();
    }
    // And back up again.
    ShowHelpTopic(6010);
    // Here previous still holds the position of 6020, whose heading comes 41 blocks after that of
    // 6010.
    EXPECT_LT(ScrollPosition(), previous);
    EXPECT_TRUE(MsgLog().isEmpty());

    int viewers = 0;
    // The list of top-level widgets includes hidden ones, so a viewer that was hidden and replaced
    // would be counted too.
    for (QWidget* w : QApplication::topLevelWidgets())
        viewers += w->objectName() == "HelpViewer";
    EXPECT_EQ(viewers, 1);
}

TEST_F(HelpViewer, ShowsAChangedFileAfresh) {
    WriteHelpFile("<html><body><a name=\"10\"></a>Old text.</body></html>");
    ShowHelpTopic(10);
    ASSERT_NE(Browser(), nullptr);
    // Path and topic stay the same, so a viewer that kept its loaded document would still show the
    // old text.
    WriteHelpFile("<html><body><a name=\"10\"></a>New text.</body></html>");
    ShowHelpTopic(10);
    EXPECT_EQ(Browser()->toPlainText().trimmed(), "New text.");
}

TEST_F(HelpViewer, OverAMessageBoxTheViewerTakesInput) {
    WriteHelpFile(LongHelpFile());
    // Set only inside the handler, so the check at the end also fails if the handler never ran.
    bool viewerUsable = false;
    // The handler must be in place before ShowMessage, which returns only once the box is closed;
    // the click on btnOK at its end does that.
    WhenModalShown("MsgBox", [&](QDialog* box) {
        QTest::mouseClick(box->findChild<QPushButton*>("btnHelp"), Qt::LeftButton);
        QWidget* viewer = ShownTopLevel("HelpViewer");
        ASSERT_NE(viewer, nullptr);
        // The box is modal: a viewer that is not modal above it could not be scrolled.
        viewerUsable = QApplication::activeModalWidget() == viewer;
        viewer->close();
        EXPECT_EQ(QApplication::activeModalWidget(), box);
        QTest::mouseClick(box->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    ShowMessage(MsgKind::Error, "Parameters access error.", MsgButtons::OkHelp, 6030);
    EXPECT_TRUE(viewerUsable);
}

TEST_F(HelpViewer, AMissingFileIsAnErrorBox) {
    MsgQueueAnswer(MsgAnswer::Ok);
    ShowHelpTopic(6010);
    // Ends the test here on an empty log, before its first entry is read.
    ASSERT_EQ(MsgLog().size(), 1);
    EXPECT_EQ(MsgLog()[0].Kind, MsgKind::Error);
    EXPECT_EQ(MsgLog()[0].Buttons, MsgButtons::Ok);
    EXPECT_EQ(ShownTopLevel("HelpViewer"), nullptr);
}

TEST_F(HelpViewer, ADirectoryInPlaceOfTheFileIsAnErrorBoxToo) {
    // The name exists but can't be read as a file, so a check for existence alone would not catch
    // this case.
    ASSERT_TRUE(QDir(Dir.path()).mkdir("PELKANO.HLP"));
    MsgQueueAnswer(MsgAnswer::Ok);
    ShowHelpTopic(10);
    ASSERT_EQ(MsgLog().size(), 1);
    EXPECT_EQ(MsgLog()[0].Kind, MsgKind::Error);
}

using HelpLang = HelpFixture;

TEST_F(HelpLang, MissingFileText) {
    MsgQueueAnswer(MsgAnswer::Ok);
    ShowHelpTopic(10);
    ASSERT_EQ(MsgLog().size(), 1);
    // The message gives the bare file name, so the expected text doesn't depend on the temporary
    // folder.
    EXPECT_EQ(MsgLog()[0].Text, LanguageCode == 0 ? "Le fichier d'aide PELKANO.HLP est introuvable."
                                                  : "Cannot find the help file PELKANO.HLP.");
}

// The viewer is read as its title and its text as the help it is, in the build's language.
TEST_F(HelpLang, TheViewerAndItsTextAreNamed) {
    WriteHelpFile(LongHelpFile());
    ShowHelpTopic(10);
    ASSERT_NE(Browser(), nullptr);
    QAccessibleInterface* viewer = QAccessible::queryAccessibleInterface(ShownTopLevel("HelpViewer"));
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(Browser());
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(viewer->text(QAccessible::Name), LangText("Aide de Pelkano", "Pelkano Help"));
    EXPECT_EQ(text->text(QAccessible::Name), LangText("Texte de l'aide", "Help text"));
}

using HelpRecording = HelpFixture;

TEST_F(HelpRecording, RecordsTopicsAndShowsNothing) {
    WriteHelpFile(LongHelpFile());
    HelpStartRecording();
    ShowHelpTopic(10);
    ShowHelpTopic(6030);
    ShowHelpTopic(10);
    // Topics are kept in the order asked, repeats included: 10 appears twice.
    EXPECT_EQ(HelpTopicsAsked(), QList<int>({10, 6030, 10}));
    EXPECT_EQ(ShownTopLevel("HelpViewer"), nullptr);
    // Recording does not look for the file either.
    QFile::remove(Dir.path() + "/PELKANO.HLP");
    ShowHelpTopic(6000);
    // Looking for the removed file would have logged an error box, as it does when recording is
    // off.
    EXPECT_TRUE(MsgLog().isEmpty());

    HelpStopRecording();
    // Stopping empties the list, so recorded topics have to be read before this call.
    EXPECT_TRUE(HelpTopicsAsked().isEmpty());
}
