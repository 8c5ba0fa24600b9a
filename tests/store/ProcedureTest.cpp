// Procedures read once from their lines and written back as them.
#include "store/Procedure.h"
#include "ParLines.h"
#include "Printers.h"
#include "ProcedurePrinters.h"
#include "TestSupport.h"
#include "base/Cp1252.h"
#include "base/TextList.h"
#include "base/Texts.h"
#include "store/ParFile.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TextList ListOf(const QStringList& lines) {
    TextList list;
    for (const QString& line : lines)
        list.Add(line);
    return list;
}

TextList ListOf(const QList<QByteArray>& lines) {
    TextList list;
    for (const QByteArray& line : lines)
        list.Add(QString::fromLatin1(line));
    return list;
}

// Every fixture parameter file, by name.
QStringList FixtureFiles() {
    QStringList files;
    for (const QString& dir : {QString(PELKANO_FIXTURES), QString(PELKANO_FIXTURES) + "/fuzz-par"}) {
        for (const QString& name : QDir(dir).entryList({"*.par"}, QDir::Files, QDir::Name))
            files << dir + "/" + name;
    }
    return files;
}

// The lines as the program writes them back: every procedure replaced by the lines it is
// written as, every other line kept.
QStringList Rewritten(const TextList& lines) {
    QStringList out;
    for (qsizetype i = 0; i < lines.Count();) {
        if (!IsProcedureLine(lines[i])) {
            out << lines[i++];
            continue;
        }
        const TProcedure procedure = ProcedureAt(lines, i);
        out << ProcedureLines(procedure);
        i += 1 + procedure.Commands.size();
    }
    return out;
}

// The same through the field readers and the yes/no words, as Modify wrote a procedure the
// editor read: the group is the lines that begin with "&".
QStringList RewrittenByFields(const TextList& lines) {
    QStringList out;
    for (qsizetype i = 0; i < lines.Count();) {
        if (!lines[i].startsWith('@')) {
            out << lines[i++];
            continue;
        }
        out << BuildProcedureLine(ProcLineName(lines[i]), ProcLineDest(lines[i]));
        for (++i; i < lines.Count() && lines[i].startsWith('&'); ++i)
            out << BuildCommandLine(CmdLineSource(lines[i]),
                                    YesNoToFlag(FlagToYesNo(CmdLineSubDirFlag(lines[i]))),
                                    YesNoToFlag(FlagToYesNo(CmdLineArcOnlyFlag(lines[i]))));
    }
    return out;
}

TEST(Procedure, TheWorkedFileIsWrittenBackByteForByte) {
    const QByteArray bytes = ReadHostFile(QString(PELKANO_FIXTURES) + "/worked.par");
    const TextList lines = ListOf(SplitParLines(bytes));
    QList<QByteArray> written;
    for (const QString& line : Rewritten(lines))
        written << line.toLatin1();
    EXPECT_EQ(FileOf(written), bytes);

    const QList<TProcedure> procedures = ProceduresOf(lines);
    ASSERT_EQ(procedures.size(), 2);
    EXPECT_EQ(procedures[0],
              (TProcedure{"Daily", "F:\\BACKUP", {{"C:\\DATA", true, true}, {"C:\\MAIL", false, false}}, 0}));
    EXPECT_EQ(procedures[1], (TProcedure{"Weekly", "G:\\WEEKLY", {{"C:\\", true, false}}, 3}));
}

// Over every fixture file, odd lines and all: the typed values are what the field readers
// give, the lines written back are those Modify wrote, and what is written reads back as
// the same procedures and is written again unchanged.
TEST(Procedure, EveryFixtureReadsAsItsFieldsAndWritesBackAsBefore) {
    const QStringList files = FixtureFiles();
    ASSERT_GE(files.size(), 10);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const TextList lines = ListOf(SplitParLines(ReadHostFile(file)));
        for (const TProcedure& procedure : ProceduresOf(lines)) {
            const QString& line = lines[procedure.Line];
            EXPECT_TRUE(IsProcedureLine(line));
            EXPECT_EQ(procedure.Name, ProcLineName(line));
            EXPECT_EQ(procedure.DestDir, ProcLineDest(line));
            for (qsizetype c = 0; c < procedure.Commands.size(); ++c) {
                const QString& commandLine = lines[procedure.Line + 1 + c];
                const TCommand& command = procedure.Commands[c];
                EXPECT_TRUE(commandLine.startsWith('&'));
                EXPECT_EQ(command.SourceDir, CmdLineSource(commandLine));
                EXPECT_EQ(command.SubDirs, IsYes(FlagToYesNo(CmdLineSubDirFlag(commandLine))));
                EXPECT_EQ(command.ModifiedOnly, IsYes(FlagToYesNo(CmdLineArcOnlyFlag(commandLine))));
            }
            const qsizetype next = procedure.Line + 1 + procedure.Commands.size();
            EXPECT_TRUE(next == lines.Count() || !lines[next].startsWith('&')) << "the group ends there";
        }
        const QStringList written = Rewritten(lines);
        EXPECT_EQ(written, RewrittenByFields(lines));
        const TextList reread = ListOf(SplitParLines(FileOf([&written] {
            QList<QByteArray> bytes;
            for (const QString& line : written)
                bytes << StringToCp1252(line);
            return bytes;
        }())));
        EXPECT_EQ(Rewritten(reread), written);
        QList<TProcedure> before = ProceduresOf(lines), after = ProceduresOf(reread);
        ASSERT_EQ(before.size(), after.size());
        for (qsizetype p = 0; p < before.size(); ++p) {
            // Written back, a name or destination longer than its field would be cut; the
            // fixtures' fit.
            EXPECT_EQ(before[p].Name, after[p].Name);
            EXPECT_EQ(before[p].Commands, after[p].Commands);
        }
    }
}

TEST(Procedure, OddCommandLinesReadAsTheirColumns) {
    const struct Case {
        QByteArray Line;
        TCommand Expected;
    } cases[] = {
        {"&", {"", false, false}},
        {"&C:\\DATA", {"C:\\DATA", false, false}},             // short: no flag columns
        {CmdLine("C:\\DATA", ""), {"C:\\DATA", false, false}}, // 81 characters
        {CmdLine("C:\\DATA", "1"), {"C:\\DATA", true, false}}, // 82 characters
        {CmdLine("C:\\DATA", "01"), {"C:\\DATA", false, true}},
        {CmdLine("  C:\\DATA  ", "11"), {"C:\\DATA", true, true}}, // blanks around the source
        {CmdLine("C:\\DATA", "  "), {"C:\\DATA", false, false}},
        {CmdLine("C:\\DATA", "2x"), {"C:\\DATA", false, false}},
        {CmdLine("C:\\DATA", "\t1"), {"C:\\DATA", false, true}},
        {CmdLine("C:\\DATA", "11") + Pad("R1", 80) + "R2", {"C:\\DATA", true, true}}, // reserved fields
        {"& C:\\X  1", {"C:\\X  1", false, false}}, // the flag stands inside the source field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line.constData());
        EXPECT_EQ(CommandOfLine(QString::fromLatin1(c.Line)), c.Expected);
    }
}

TEST(Procedure, CommandLinesAreWrittenInTheirColumns) {
    EXPECT_EQ(CommandLineOf({"C:\\DATA", true, false}), QString::fromLatin1(CmdLine("C:\\DATA", "10")));
    EXPECT_EQ(CommandLineOf({"C:\\MAIL", false, true}), QString::fromLatin1(CmdLine("C:\\MAIL", "01")));
    // Written as it stands, blanks and all, and cut to its 80 columns.
    EXPECT_EQ(CommandLineOf({" C:\\A", false, false}), QString::fromLatin1(CmdLine(" C:\\A", "00")));
    EXPECT_EQ(CommandLineOf({QString(90, 'S'), true, true}), "&" + QString(80, 'S') + "11");
    EXPECT_EQ(ProcedureLines({"Daily", "F:\\BACKUP", {}, -1}),
              QStringList{QString::fromLatin1(ProcLine("Daily", "F:\\BACKUP"))});
}

// The commands of a procedure are the CommandLines right after its line, up to the first
// line of another kind or the end of the list.
TEST(Procedure, ItsCommandsAreTheGroupAfterItsLine) {
    const TextList lines = ListOf(QList<QByteArray>{
        CmdLine("C:\\ORPHAN", "11"),     // 0: before every procedure
        ProcLine("  Daily ", "F:\\B  "), // 1
        CmdLine("C:\\DATA", "11"),       // 2
        "; note",                        // 3: ends the group
        CmdLine("C:\\CUT", "00"),        // 4: belongs to none
        ProcLine("Empty", "G:\\E"),      // 5: followed by a procedure line
        "@Short",                        // 6: no destination, two commands to the end
        CmdLine("C:\\A", "10"),          // 7
        "&C:\\B",                        // 8
    });
    EXPECT_EQ(CommandGroupEnd(lines, 1), 3);
    EXPECT_EQ(CommandGroupEnd(lines, 5), 6);
    EXPECT_EQ(CommandGroupEnd(lines, 6), 9);

    const QList<TProcedure> procedures = ProceduresOf(lines);
    ASSERT_EQ(procedures.size(), 3);
    EXPECT_EQ(procedures[0], (TProcedure{"Daily", "F:\\B", {{"C:\\DATA", true, true}}, 1}));
    EXPECT_EQ(procedures[1], (TProcedure{"Empty", "G:\\E", {}, 5}));
    EXPECT_EQ(procedures[2], (TProcedure{"Short", "", {{"C:\\A", true, false}, {"C:\\B", false, false}}, 6}));
    EXPECT_EQ(ProcedureAt(lines, 6), procedures[2]);
}

} // namespace
