// The lines a procedure is written as, and their removal by name.
#include "EditingFixture.h"

#include "base/Texts.h"
#include "platform/MsgBox.h"
#include "store/ProcList.h"
#include "store/Procedure.h"

namespace {

TextList ListOf(const QList<QByteArray>& lines) {
    TextList list;
    for (const QByteArray& line : lines)
        list.Add(QString::fromLatin1(line));
    return list;
}

QStringList StringsOf(const QList<QByteArray>& lines) {
    return ListOf(lines).Strings();
}

TEST(ProcLines, BuiltFromTheEditorsTexts) {
    // The editor's grid words, read as its procedure reads them.
    const auto words = [](const QString& source, const QString& subDirs, const QString& modifiedOnly) {
        return TCommand{source, IsYes(subDirs), IsYes(modifiedOnly)};
    };
    const QStringList lines = ProcedureLines(
        {"  Daily ", " F:\\BACKUP", {words("C:\\DATA", "yes", "no"), words("C:\\MAIL", " YES ", "oui")}});
    EXPECT_EQ(lines, StringsOf({ProcLine("  Daily ", " F:\\BACKUP"), CmdLine("C:\\DATA", "10"),
                                CmdLine("C:\\MAIL", "10")}));
    // A name or directory longer than its field is cut to the field.
    const QStringList cut =
        ProcedureLines({QString(45, 'N'), QString(85, 'D'), {{QString(90, 'S'), true, true}}});
    EXPECT_EQ(cut[0].size(), 121);
    EXPECT_EQ(cut[1].size(), 83);
    EXPECT_EQ(cut[1].right(2), "11");
}

TEST(ProcLines, RemovalByExactName) {
    const QByteArray orphan = CmdLine("C:\\ORPHAN", "11");
    const QList<QByteArray> file = {orphan,
                                    ProcLine("Daily", "F:\\B"),
                                    CmdLine("C:\\DATA", "11"),
                                    CmdLine("C:\\MAIL", "00"),
                                    "; note",
                                    CmdLine("C:\\CUT", "00"),
                                    ProcLine("  Twin ", "G:\\ONE"),
                                    ProcLine("Twin", "G:\\TWO"),
                                    CmdLine("C:\\TWO", "10"),
                                    ProcLine("Last", "H:\\L"),
                                    CmdLine("C:\\L1", "10"),
                                    CmdLine("C:\\L2", "10")};
    struct Case {
        QString Name;
        bool Found;
        QList<int> Kept; // indexes into file
    } cases[] = {
        // Daily's commands go; the note ends the group, the command after it stays.
        {"Daily", true, {0, 4, 5, 6, 7, 8, 9, 10, 11}},
        // The first of two equal names (the first line's name is trimmed), without commands.
        {"Twin", true, {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11}},
        // Commands up to the end of the list.
        {"Last", true, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        // Letter case counts; blanks are not part of a line's name.
        {"daily", false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {" Daily", false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"", false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        TextList list = ListOf(file);
        EXPECT_EQ(RemoveProcedureLines(list, c.Name), c.Found) << c.Name.toStdString();
        QList<QByteArray> kept;
        for (int index : c.Kept)
            kept << file[index];
        EXPECT_EQ(list.Strings(), StringsOf(kept)) << c.Name.toStdString();
    }
}

TEST(ProcLines, DeleteProcLinesTakesTheSelectedEntry) {
    TextList list = ListOf(
        {ProcLine("A", "F:\\A"), ProcLine("B", "F:\\B"), CmdLine("C:\\B", "11"), ProcLine("C", "F:\\C")});
    QListWidget names;
    names.addItems({"A", "B", "C"});
    names.setCurrentRow(1);
    DeleteProcLines(list, &names, "B");
    EXPECT_EQ(list.Strings(), StringsOf({ProcLine("A", "F:\\A"), ProcLine("C", "F:\\C")}));
    ASSERT_EQ(names.count(), 2);
    EXPECT_EQ(names.item(0)->text(), "A");
    EXPECT_EQ(names.item(1)->text(), "C");
}

// A name whose lines are gone: the error box of the parameters, with its help topic, and
// false, on which the caller ends the program.
TEST(ProcLines, AMissingNameShowsTheParametersErrorAndIsRefused) {
    TextList list = ListOf({ProcLine("Daily", "F:\\B"), CmdLine("C:\\DATA", "11")});
    QListWidget names;
    names.addItems({"Daily", "Gone"});
    names.setCurrentRow(1);
    MsgClearLog();
    MsgQueueAnswer(MsgAnswer::Ok);
    EXPECT_FALSE(DeleteProcLines(list, &names, "Gone"));
    ASSERT_EQ(MsgLog().size(), 1);
    EXPECT_EQ(MsgLog()[0].Kind, MsgKind::Error);
    EXPECT_EQ(MsgLog()[0].Text, LangText("Erreur interne accès paramètres.", "Parameters access error."));
    EXPECT_EQ(MsgLog()[0].Buttons, MsgButtons::OkHelp);
    EXPECT_EQ(MsgLog()[0].HelpTopic, 6030);
    EXPECT_EQ(list.Strings(), StringsOf({ProcLine("Daily", "F:\\B"), CmdLine("C:\\DATA", "11")}));
}

} // namespace
