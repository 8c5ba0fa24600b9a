// Add, Modify and Delete of the main window, through the real procedure editor: what
// lstParms, the procedure list and the parameter file hold after each, and what a failed
// write of the file leaves.
#include "EditingFixture.h"
#include "ProcedurePrinters.h"

#include "store/ParFile.h"
#include "store/ProcList.h"

#include <QFileInfo>

namespace {

class MainEditTest : public EditingTest {
protected:
    // Clicks Add and, inside the editor, fills it and presses OK.
    void AddProcedure(const QString& name, const QString& dest, const QList<Command>& commands) {
        WhenShown(*Editor, [=, this] {
            FillEditor(name, dest, commands);
            Editor->btnOK->click();
        });
        Main->btnAdd->click();
    }
    // Clicks Modify on the selected entry and presses OK, after change has run in the editor.
    void ModifySelected(std::function<void()> change = [] {}) {
        WhenShown(*Editor, [=, this] {
            change();
            Editor->btnOK->click();
        });
        Main->btnMod->click();
    }
    void DeleteSelected(MsgAnswer answer) {
        MsgQueueAnswer(answer);
        Main->btnDel->click();
    }
    void Select(int entry) { Main->lstProcedure->setCurrentRow(entry); }

    QStringList Lines() const { return Main->lstParms.Strings(); }

    // The lines of a file as lstParms and the parameter file hold them.
    static QStringList AsLines(const QList<QByteArray>& lines) {
        QStringList result;
        for (const QByteArray& line : lines)
            result << QString::fromLatin1(line);
        return result;
    }
    static QByteArray AsFile(const QStringList& lines) {
        QByteArray bytes;
        for (const QString& line : lines)
            bytes += line.toLatin1() + "\r\n";
        return bytes;
    }

    // The lines every change must keep: an ungrouped command at the top, a foreign line
    // that cuts Daily's group, and the ungrouped command after it.
    const QByteArray Orphan = CmdLine("C:\\ORPHAN", "11");
    const QByteArray Note = "; keep me";
    const QByteArray Cut = CmdLine("C:\\CUT", "00");
    QList<QByteArray> Fixture() const {
        return {Orphan,
                ProcLine("Daily", "F:\\BACKUP"),
                CmdLine("C:\\DATA", "10"),
                Note,
                Cut,
                ProcLine("Weekly", "G:\\WEEKLY"),
                CmdLine("C:\\", "10"),
                "",
                ProcLine("Monthly", "H:\\MONTHLY")};
    }
};

TEST_F(MainEditTest, AddWritesTheProcedureAndCommandLines) {
    CreateMain();
    AddProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, false}});
    const QByteArray procLine = "@Daily" + QByteArray(35, ' ') + "F:\\BACKUP" + QByteArray(71, ' ');
    const QByteArray cmdLine = "&C:\\DATA" + QByteArray(73, ' ') + "10";
    ASSERT_EQ(procLine.size(), 121);
    ASSERT_EQ(cmdLine.size(), 83);
    EXPECT_EQ(ParBytes(), procLine + "\r\n" + cmdLine + "\r\n");
    EXPECT_EQ(Lines(), (QStringList{QString::fromLatin1(procLine), QString::fromLatin1(cmdLine)}));
    EXPECT_EQ(ListNames(), QStringList{"Daily"});
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(RunState.CurProcName, "Daily");
    EXPECT_TRUE(Main->btnGO->isEnabled());
    EXPECT_TRUE(Main->btnMod->isEnabled());
    EXPECT_TRUE(Main->btnDel->isEnabled());
    EXPECT_TRUE(MsgLog().isEmpty());
}

TEST_F(MainEditTest, NameTypedWithBlanksIsStoredAsTypedAndListedTrimmed) {
    CreateMain();
    AddProcedure("  Daily  ", "F:\\BACKUP", {{"C:\\DATA", true, true}, {"C:\\MAIL", false, false}});
    EXPECT_EQ(Lines().first(), QString::fromLatin1(ProcLine("  Daily  ", "F:\\BACKUP")));
    EXPECT_EQ(ListNames(), QStringList{"Daily"});
    EXPECT_EQ(RunState.CurProcName, "Daily");

    // Modify finds it and shows it whole.
    ModifySelected([this] {
        EXPECT_EQ(Editor->txtProcName->text(), "Daily");
        EXPECT_EQ(Editor->txtDestDir->text(), "F:\\BACKUP");
        EXPECT_EQ(GridRows(), (QStringList{"C:\\DATA|yes|yes", "C:\\MAIL|no|no"}));
    });
    EXPECT_EQ(Lines(), AsLines({ProcLine("Daily", "F:\\BACKUP"), CmdLine("C:\\DATA", "11"),
                                CmdLine("C:\\MAIL", "00")}));
    // And Delete finds it.
    DeleteSelected(MsgAnswer::Ok);
    EXPECT_TRUE(Lines().isEmpty());
    EXPECT_EQ(ParBytes(), QByteArray());
}

TEST_F(MainEditTest, CancelChangesNothing) {
    WriteParFile(FileOf(Fixture()));
    CreateMain();
    Select(1);
    const QFileInfo before(ParPath());
    WhenShown(*Editor, [this] {
        FillEditor("New", "F:\\NEW", {{"C:\\DATA", true, true}});
        Editor->btnAnnuler->click();
    });
    Main->btnAdd->click();
    WhenShown(*Editor, [this] {
        Editor->txtDestDir->setText("F:\\CHANGED");
        PressKey(*Editor, Qt::Key_Escape);
    });
    Main->btnMod->click();
    DeleteSelected(MsgAnswer::Cancel);

    EXPECT_EQ(Lines(), AsLines(Fixture()));
    EXPECT_EQ(ListNames(), (QStringList{"Daily", "Weekly", "Monthly"}));
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(ParBytes(), FileOf(Fixture()));
    EXPECT_EQ(QFileInfo(ParPath()).lastModified(), before.lastModified());
}

TEST_F(MainEditTest, ModifyMovesTheProcedureToTheEndEvenUnchanged) {
    WriteParFile(FileOf(Fixture()));
    CreateMain();
    Select(0);
    ModifySelected();
    // Daily's group was only its first command: the note and the cut command stay put.
    const QStringList expected = AsLines({Orphan, Note, Cut, ProcLine("Weekly", "G:\\WEEKLY"),
                                          CmdLine("C:\\", "10"), "", ProcLine("Monthly", "H:\\MONTHLY"),
                                          ProcLine("Daily", "F:\\BACKUP"), CmdLine("C:\\DATA", "10")});
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(ParBytes(), AsFile(expected));
    EXPECT_EQ(ListNames(), (QStringList{"Weekly", "Monthly", "Daily"}));
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(RunState.CurProcName, "Daily");
}

TEST_F(MainEditTest, EveryChangeKeepsForeignAndUngroupedLinesInPlace) {
    WriteParFile(FileOf(Fixture()));
    CreateMain();
    // Modify Weekly: new destination, a second command.
    Select(1);
    ModifySelected([this] {
        Editor->txtDestDir->setText("G:\\W2");
        AddCommand("C:\\MAIL", false, true);
    });
    // Delete Monthly (now in the middle of the list, after Daily).
    Select(1);
    DeleteSelected(MsgAnswer::Ok);
    // Add a new one.
    AddProcedure("Yearly", "\\\\SERVER\\SHARE", {{"C:\\DATA", false, false}});

    const QStringList expected =
        AsLines({Orphan, ProcLine("Daily", "F:\\BACKUP"), CmdLine("C:\\DATA", "10"), Note, Cut, "",
                 ProcLine("Weekly", "G:\\W2"), CmdLine("C:\\", "10"), CmdLine("C:\\MAIL", "01"),
                 ProcLine("Yearly", "\\\\SERVER\\SHARE"), CmdLine("C:\\DATA", "00")});
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(ParBytes(), AsFile(expected));
    EXPECT_EQ(ListNames(), (QStringList{"Daily", "Weekly", "Yearly"}));
    EXPECT_EQ(RunState.CurProcName, "Yearly");
}

TEST_F(MainEditTest, DeleteSelectsTheEntryThatTookThePlace) {
    struct Case {
        int Deleted;
        QStringList Left;
        int Selected; // -1: nothing
    } cases[] = {
        {0, {"Weekly", "Monthly"}, 0},
        {1, {"Daily", "Monthly"}, 1},
        {2, {"Daily", "Weekly"}, 1}, // the last: the new last one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("deleting entry " + std::to_string(c.Deleted));
        WriteParFile(FileOf(Fixture()));
        CreateMain();
        Select(c.Deleted);
        const QString name = ListNames()[c.Deleted];
        MsgClearLog();
        DeleteSelected(MsgAnswer::Ok);
        ASSERT_EQ(MsgLog().size(), 1);
        EXPECT_EQ(MsgLog()[0].Kind, MsgKind::Warning);
        EXPECT_EQ(MsgLog()[0].Buttons, MsgButtons::OkCancel);
        EXPECT_EQ(MsgLog()[0].HelpTopic, 0);
        EXPECT_EQ(MsgLog()[0].Text, "You are about to delete the procedure:\r\n" + name);
        EXPECT_EQ(ListNames(), c.Left) << c.Deleted;
        EXPECT_EQ(Selected(), c.Selected) << c.Deleted;
        EXPECT_EQ(RunState.CurProcName, c.Left[c.Selected]) << c.Deleted;
        EXPECT_FALSE(Main->lstParms.Strings().join('\n').contains(
            QString::fromLatin1(ProcLine(name.toLatin1(), "")).left(41)));
        EXPECT_EQ(ParBytes(), AsFile(Lines()));
        Main.reset();
    }
}

// A listed procedure whose lines are gone from the parameter lines (an inner fault): the
// parameters' error box, then the program is to end, and the file is left as it was.
TEST_F(MainEditTest, DeletingAProcedureWhoseLinesAreGoneEndsTheProgram) {
    WriteParFile(FileOf(Fixture()));
    CreateMain();
    Select(0);
    ASSERT_TRUE(RemoveProcedureLines(Main->lstParms, "Daily"));
    const QByteArray before = ParBytes();
    MsgClearLog();
    MsgQueueAnswer(MsgAnswer::Ok); // the confirmation, then the error box
    DeleteSelected(MsgAnswer::Ok);
    ASSERT_EQ(MsgLog().size(), 2);
    EXPECT_EQ(MsgLog()[1].Kind, MsgKind::Error);
    EXPECT_EQ(MsgLog()[1].Text, "Parameters access error.");
    EXPECT_EQ(MsgLog()[1].HelpTopic, 6030);
    EXPECT_TRUE(Main->ProgramEndAsked());
    EXPECT_EQ(ParBytes(), before);
}

TEST_F(MainEditTest, DeleteOfTheOnlyProcedureLeavesNothingSelected) {
    WriteParFile(FileOf({ProcLine("Only", "F:\\ONLY"), CmdLine("C:\\DATA", "11")}));
    CreateMain();
    DeleteSelected(MsgAnswer::Ok);
    EXPECT_TRUE(ListNames().isEmpty());
    EXPECT_EQ(Selected(), -1);
    EXPECT_EQ(RunState.CurProcName, "");
    EXPECT_FALSE(Main->btnGO->isEnabled());
    EXPECT_FALSE(Main->btnMod->isEnabled());
    EXPECT_FALSE(Main->btnDel->isEnabled());
    EXPECT_TRUE(Main->btnAdd->isEnabled());
    EXPECT_EQ(ParBytes(), QByteArray());
    EXPECT_TRUE(QFileInfo(ParPath()).isFile());
}

TEST_F(MainEditTest, TwoProceduresOfTheSameNameLoseTheFirstLines) {
    const QList<QByteArray> twins = {ProcLine("Twin", "F:\\FIRST"), CmdLine("C:\\ONE", "11"),
                                     ProcLine("Twin", "G:\\SECOND"), CmdLine("C:\\TWO", "00")};
    // Delete of the second entry: the first procedure's lines go, the second entry leaves.
    WriteParFile(FileOf(twins));
    CreateMain();
    Select(1);
    DeleteSelected(MsgAnswer::Ok);
    EXPECT_EQ(Lines(), AsLines({ProcLine("Twin", "G:\\SECOND"), CmdLine("C:\\TWO", "00")}));
    EXPECT_EQ(ListNames(), QStringList{"Twin"});
    Main.reset();

    // Modify of the second entry shows the first procedure (the first match ignoring case)
    // and replaces the first procedure's lines.
    WriteParFile(FileOf(twins));
    CreateMain();
    Select(1);
    ModifySelected([this] { EXPECT_EQ(Editor->txtDestDir->text(), "F:\\FIRST"); });
    EXPECT_EQ(Lines(), AsLines({ProcLine("Twin", "G:\\SECOND"), CmdLine("C:\\TWO", "00"),
                                ProcLine("Twin", "F:\\FIRST"), CmdLine("C:\\ONE", "11")}));
    EXPECT_EQ(ListNames(), (QStringList{"Twin", "Twin"}));
    EXPECT_EQ(Selected(), 1);
}

// What the main window hands the editor: for Modify, the selected entry's name with the
// destination and commands of the first procedure of that name in any letter case; for
// Add, nothing. What it writes is the procedure the editor gives.
TEST_F(MainEditTest, TheEditorIsHandedTheSelectedProcedureAndItsValueIsWritten) {
    WriteParFile(
        FileOf({ProcLine("Daily", "F:\\BACKUP"), CmdLine("C:\\DATA", "10"), CmdLine("c:\\Mail", "01"),
                ProcLine("DAILY", "H:\\OTHER"), CmdLine("H:\\X", "11"), ProcLine("Empty", "G:\\")}));
    CreateMain();
    const struct {
        int Mode;
        int Entry;
        TProcedure Shown;
    } cases[] = {
        {2, 0, {"Daily", "F:\\BACKUP", {{"C:\\DATA", true, false}, {"c:\\Mail", false, true}}, -1}},
        {2, 1, {"DAILY", "F:\\BACKUP", {{"C:\\DATA", true, false}, {"c:\\Mail", false, true}}, -1}},
        {2, 2, {"Empty", "G:\\", {}, -1}},
        {1, 0, {"", "", {}, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown.Name.toStdString() + " mode " + std::to_string(c.Mode));
        Select(c.Entry);
        TProcedure shown;
        ExecEditor(c.Mode, [&, this] {
            shown = Editor->Procedure();
            Editor->reject();
        });
        EXPECT_EQ(shown, c.Shown);
    }

    Select(0);
    TProcedure given;
    ModifySelected([&, this] {
        Editor->SetRowCommand(2, {"D:\\GIVEN", true, true});
        given = Editor->Procedure();
    });
    ASSERT_EQ(given.Commands.size(), 2);
    const QStringList lines = Lines();
    EXPECT_EQ(lines.mid(lines.size() - 3), ProcedureLines(given));
    EXPECT_EQ(lines.last(), CommandLineOf({"D:\\GIVEN", true, true}));
}

TEST_F(MainEditTest, ModifyAcceptsTheNameOfAnotherProcedure) {
    WriteParFile(FileOf(Fixture()));
    CreateMain();
    Select(1);
    ModifySelected([this] { Editor->txtProcName->setText("DAILY"); });
    EXPECT_TRUE(MsgLog().isEmpty());
    EXPECT_EQ(ListNames(), (QStringList{"Daily", "Monthly", "DAILY"}));
    EXPECT_EQ(Lines().mid(Lines().size() - 2),
              AsLines({ProcLine("DAILY", "G:\\WEEKLY"), CmdLine("C:\\", "10")}));
    EXPECT_EQ(RunState.CurProcName, "DAILY");
}

TEST_F(MainEditTest, AFailedWriteKeepsTheChangeAndTheNextChangeWritesEverything) {
    WriteParFile(FileOf(Fixture()));
    CreateMain();
    // A directory standing where the file must go: no write can replace it, root or not.
    ASSERT_TRUE(QFile::remove(ParPath()));
    ASSERT_TRUE(QDir().mkdir(ParPath()));
    const QString cannot = "Cannot create file " + ParFileName + ".";

    MsgQueueAnswer(MsgAnswer::Ok);
    AddProcedure("Failed", "F:\\FAILED", {{"C:\\DATA", true, true}});
    ASSERT_EQ(MsgLog().size(), 1);
    EXPECT_EQ(MsgLog()[0].Text, cannot);
    EXPECT_EQ(MsgLog()[0].Kind, MsgKind::Error);
    EXPECT_EQ(MsgLog()[0].Title, "Pelkano");
    EXPECT_EQ(Lines().last(), QString::fromLatin1(CmdLine("C:\\DATA", "11")));
    EXPECT_EQ(ListNames().last(), "Failed");
    EXPECT_EQ(RunState.CurProcName, "Failed");

    // Delete of Daily: kept in memory, the selection steps skipped.
    MsgClearLog();
    Select(0);
    MsgQueueAnswer(MsgAnswer::Ok);
    DeleteSelected(MsgAnswer::Ok);
    ASSERT_EQ(MsgLog().size(), 2);
    EXPECT_EQ(MsgLog()[1].Text, cannot);
    EXPECT_EQ(ListNames(), (QStringList{"Weekly", "Monthly", "Failed"}));
    // The current procedure and the buttons agree with whatever the list shows selected.
    const int shown = Selected();
    EXPECT_EQ(RunState.CurProcName, shown >= 0 ? ListNames()[shown] : QString());
    EXPECT_EQ(Main->btnDel->isEnabled(), shown >= 0);

    // Once the file can be written again, the next change writes all of them.
    ASSERT_TRUE(QDir().rmdir(ParPath()));
    MsgClearLog();
    Select(0);
    ModifySelected();
    EXPECT_TRUE(MsgLog().isEmpty());
    const QStringList expected =
        AsLines({Orphan, Note, Cut, "", ProcLine("Monthly", "H:\\MONTHLY"), ProcLine("Failed", "F:\\FAILED"),
                 CmdLine("C:\\DATA", "11"), ProcLine("Weekly", "G:\\WEEKLY"), CmdLine("C:\\", "10")});
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(ParBytes(), AsFile(expected));
}

TEST_F(MainEditTest, ATemporaryFileThatCannotBeCreatedKeepsThePreviousFile) {
    CreateMain();
    AddProcedure("First", "F:\\FIRST", {{"C:\\DATA", true, true}});
    const QByteArray written = ParBytes();
    ASSERT_FALSE(written.isEmpty());
    // The file is written to a temporary name beside it first (".PELKANO.PAR.<pid>.<n>.tmp",
    // the next n when one is taken): directories on all of them leave it nowhere to go.
    QStringList blockers;
    for (int n = 0; n < 100; ++n) {
        blockers
            << QString("%1.PELKANO.PAR.%2.%3.tmp").arg(ExeDir).arg(QCoreApplication::applicationPid()).arg(n);
        ASSERT_TRUE(QDir().mkdir(blockers.last()));
    }
    MsgClearLog();
    MsgQueueAnswer(MsgAnswer::Ok);
    AddProcedure("Second", "F:\\SECOND", {{"C:\\MAIL", false, false}});
    ASSERT_EQ(MsgLog().size(), 1);
    EXPECT_EQ(MsgLog()[0].Text, "Cannot create file " + ParFileName + ".");
    EXPECT_EQ(ParBytes(), written);
    EXPECT_EQ(ListNames(), (QStringList{"First", "Second"}));
    EXPECT_EQ(Lines().size(), 4);

    for (const QString& blocker : blockers)
        QDir().rmdir(blocker);
    MsgClearLog();
    Select(0);
    DeleteSelected(MsgAnswer::Ok);
    EXPECT_EQ(MsgLog().size(), 1); // the confirmation only
    EXPECT_EQ(ParBytes(), FileOf({ProcLine("Second", "F:\\SECOND"), CmdLine("C:\\MAIL", "00")}));
}

} // namespace

// At the line list's capacity, Add and Modify first make sure every new line fits, the
// lines Modify removes counted as free; otherwise an error box and nothing changes, in
// memory or in the file.
TEST_F(MainEditTest, AChangeThatDoesNotFitTheLineListChangesNothing) {
    const QList<QByteArray> fixture = {ProcLine("Daily", "F:\\BACKUP"), CmdLine("C:\\DATA", "10"),
                                       ProcLine("Weekly", "G:\\WEEKLY")};
    const QList<Command> two = {{"C:\\DATA", true, true}, {"C:\\MAIL", false, false}};
    struct Case {
        const char* Name;
        bool Modify;    // Modify of Daily (two lines), else Add of New
        int Commands;   // commands of the edited procedure
        qsizetype Room; // capacity less the lines held
        bool Fits;
    } cases[] = {
        {"add, exactly the room needed", false, 1, 2, true},
        {"add, no room for its command", false, 1, 1, false},
        {"add, room for some commands only", false, 2, 2, false},
        {"add, a full list", false, 1, 0, false},
        {"modify, same size at a full list", true, 1, 0, true},
        {"modify, one more command at a full list", true, 2, 0, false},
        {"modify, one more command, one line of room", true, 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteParFile(FileOf(fixture));
        CreateMain();
        Main->lstParms.SetCapacity(Main->lstParms.Count() + c.Room);
        Select(1);
        const QStringList linesBefore = Lines();
        const QByteArray fileBefore = ParBytes();
        MsgClearLog();
        if (!c.Fits)
            MsgQueueAnswer(MsgAnswer::Ok); // the error box
        if (c.Modify) {
            Select(0);
            ModifySelected([&, this] {
                if (c.Commands == 2)
                    AddCommand("C:\\MAIL", false, false);
            });
        } else {
            AddProcedure("New", "H:\\NEW", two.mid(0, c.Commands));
        }
        const QString edited = c.Modify ? "Daily" : "New";
        if (c.Fits) {
            EXPECT_TRUE(MsgLog().isEmpty());
            EXPECT_EQ(ListNames().last(), edited);
            EXPECT_EQ(RunState.CurProcName, edited);
            EXPECT_EQ(Lines().size(), linesBefore.size() + (c.Modify ? c.Commands - 1 : 1 + c.Commands));
            EXPECT_TRUE(Lines().last().startsWith("&C:\\")) << "the commands follow their procedure";
            EXPECT_EQ(ParBytes(), AsFile(Lines()));
        } else {
            ASSERT_EQ(MsgLog().size(), 1);
            EXPECT_EQ(MsgLog()[0].Kind, MsgKind::Error);
            EXPECT_EQ(MsgLog()[0].Buttons, MsgButtons::Ok);
            EXPECT_EQ(MsgLog()[0].Text,
                      LangText("Trop de procédures et de commandes: la procédure n'a pas été enregistrée.",
                               "Too many procedures and commands: the procedure was not saved."));
            EXPECT_EQ(Lines(), linesBefore);
            EXPECT_EQ(ListNames(), (QStringList{"Daily", "Weekly"}));
            EXPECT_EQ(Selected(), c.Modify ? 0 : 1);
            EXPECT_EQ(RunState.CurProcName, c.Modify ? "Daily" : "Weekly");
            EXPECT_EQ(ParBytes(), fileBefore);
        }
        Main.reset();
    }
}

// Modify writes back what it loaded as it is stored, letter case included; only letters
// typed into a directory box become upper case.
TEST_F(MainEditTest, ModifyKeepsTheStoredLetterCaseOfDirectories) {
    struct Case {
        const char* Name;
        QString TypedInDest;   // typed at the end of the destination box
        QString TypedInSource; // typed at the end of the source box, the command reopened
        QByteArray Dest;       // as written back
        QByteArray Source;
    } cases[] = {
        {"nothing changed", "", "", "g:\\weekly", "c:\\data"},
        {"the command reopened unchanged", "", "-", "g:\\weekly", "c:\\data"},
        {"letters typed into the destination", "\\old", "", "g:\\weekly\\OLD", "c:\\data"},
        {"letters typed into the source", "", "\\sub", "g:\\weekly", "c:\\data\\SUB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteParFile(FileOf({ProcLine("Weekly", "g:\\weekly"), CmdLine("c:\\data", "10")}));
        CreateMain();
        Select(0);
        ModifySelected([&, this] {
            EXPECT_EQ(Editor->txtDestDir->text(), "g:\\weekly");
            EXPECT_EQ(Editor->Cell(1, 0), "c:\\data");
            if (!c.TypedInDest.isEmpty()) {
                Editor->txtDestDir->setFocus();
                Editor->txtDestDir->end(false);
                QTest::keyClicks(Editor->txtDestDir, c.TypedInDest);
            }
            if (c.TypedInSource.isEmpty())
                return;
            bool reopened = false;
            WhenShown(*CommandEditor, [&, this] {
                EXPECT_EQ(CommandEditor->txtDir->text(), "c:\\data");
                if (c.TypedInSource != "-") {
                    CommandEditor->txtDir->setFocus();
                    CommandEditor->txtDir->end(false);
                    QTest::keyClicks(CommandEditor->txtDir, c.TypedInSource);
                }
                CommandEditor->btnOK->click();
                reopened = true;
            });
            PressAlt(*Editor, Qt::Key_M, [&, this] { return reopened && !CommandEditor->isVisible(); });
            EXPECT_TRUE(reopened);
        });
        EXPECT_TRUE(MsgLog().isEmpty());
        EXPECT_EQ(ParBytes(), FileOf({ProcLine("Weekly", c.Dest), CmdLine(c.Source, "10")}));
        Main.reset();
    }
}
