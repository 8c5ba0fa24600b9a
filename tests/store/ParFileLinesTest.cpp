// The reading rules of the parameter file's lines and the fixed-column fields.
#include "Printers.h"
#include "base/TextList.h"
#include "store/ParFile.h"

#include <gtest/gtest.h>

// A CR LF pair is one line end, and a CR or LF outside such a pair is one too. An end closes its
// line without opening another, so "\r\n\r\n\n\r" holds four ends and gives four empty lines, not
// five.
TEST(SplitParLines, LineRules) {
    const struct {
        const char* Name;
        // The bytes with a NUL need an explicit length, because a plain literal would stop at the
        // first NUL. Literals are split after \x1A where hex digits follow, or the escape would
        // swallow them.
        QByteArray Bytes;
        // Text standing before byte 26 still counts as a line, but byte 26 right after a line end
        // adds no empty line.
        QStringList Lines;
    } cases[] = {
        {"empty file", "", {}},
        {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
        {"LF alone", "ab\ncd\n", {"ab", "cd"}},
        {"CR alone", "ab\rcd\r", {"ab", "cd"}},
        {"mixed ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"last line without end", "ab\r\ncd", {"ab", "cd"}},
        {"empty lines", "\r\n\r\n\n\r", {"", "", "", ""}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"byte 26 ends the text",
         QByteArray("ab\r\ncd\x1A"
                    "ef\r\ngh\r\n"),
         {"ab", "cd"}},
        {"byte 26 after a line end", QByteArray("ab\r\n\x1A\r\ncd"), {"ab"}},
        {"byte 26 first",
         QByteArray("\x1A"
                    "ab"),
         {}},
        {"tab kept", "\tab\t\r\n", {"\tab\t"}},
        {"NUL kept", QByteArray("a\0b\r\n\0", 6), {QString("a") + QChar(0) + "b", QString(QChar(0))}},
        {"other controls kept", "\x01\x1B\x7F\r\n", {"\x01\x1B\x7F"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitParLines(c.Bytes), c.Lines) << c.Name;
}

TEST(SplitParLines, KeepsTheFirst255CharactersOfALine) {
    // 250 a's and 50 b's make 300 characters. Five b's surviving the cut prove that the start of
    // the line is kept.
    const QByteArray longLine = QByteArray(250, 'a') + QByteArray(50, 'b');
    // The 255 c's sit exactly on the limit and stay whole. Three lines in all show that the
    // cut-off tail is dropped, not carried over as a line of its own.
    const QStringList lines = SplitParLines(longLine + "\r\n" + QByteArray(255, 'c') + "\r\nnext");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QString(250, 'a') + QString(5, 'b'));
    EXPECT_EQ(lines[1], QString(255, 'c'));
    EXPECT_EQ(lines[2], "next");
}

TEST(SplitParLines, DecodesCodePage1252) {
    // Byte 0x80 tells code page 1252 from Latin-1: it is the euro sign in the first and a control
    // character in the second.
    EXPECT_EQ(SplitParLines("@Compta \xE9t\xE9 \x80\r\n"), QStringList{QString::fromUtf8("@Compta été €")});
}

TEST(ParLineFields, ProcedureLine) {
    const QString full = BuildProcedureLine("Daily", "F:\\BACKUP");
    // One character for the "@", 40 for the name and 80 for the destination.
    ASSERT_EQ(full.size(), 121);
    // The destination starts at index 41 whatever the name holds: "@  Two words  " is 14
    // characters, and 27 blanks bring "H:" to that column. Blanks around a field are dropped, a
    // line that ends early gives empty fields, and text past index 120 is ignored.
    const struct {
        QString Line;
        const char* Name;
        const char* Dest;
    } cases[] = {
        {full, "Daily", "F:\\BACKUP"},
        {"@" + QString(29, 'N'), "NNNNNNNNNNNNNNNNNNNNNNNNNNNNN", ""}, // 30 characters
        {"@", "", ""},
        {"@" + QString(40, ' ') + "  G:\\W  ", "", "G:\\W"},
        {"@  Two words  " + QString(27, ' ') + "H:", "Two words", "H:"},
        {"@" + QString(40, 'x') + QString(80, 'd') + "beyond", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
         "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        EXPECT_TRUE(IsProcedureLine(c.Line));
        EXPECT_FALSE(IsCommandLine(c.Line));
        EXPECT_EQ(ProcLineName(c.Line), c.Name) << c.Line.toStdString();
        EXPECT_EQ(ProcLineDest(c.Line), c.Dest) << c.Line.toStdString();
    }
}

TEST(ParLineFields, CommandLine) {
    // The "&" and 80 source columns fill indexes 0 to 80, so the two flags stand at 81 and 82. The
    // reserved fields follow at 83 and 163: "  first  " and 71 blanks make up the 80 columns of
    // the first one.
    const QString padded = "&" + QString("C:\\DATA").leftJustified(80);
    const struct {
        QString Line;
        const char* Source;
        const char* SubDir;
        const char* ArcOnly;
        const char* Reserved1;
        const char* Reserved2;
    } cases[] = {
        {padded + "10", "C:\\DATA", "1", "0", "", ""},
        {padded, "C:\\DATA", "", "", "", ""},        // 81 characters: no flag columns
        {padded + "1", "C:\\DATA", "1", "", "", ""}, // 82 characters
        {padded + " x", "C:\\DATA", "", "x", "", ""},
        {padded + "01  first  " + QString(71, ' ') + "second", "C:\\DATA", "0", "1", "first", "second"},
        {"&", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        EXPECT_TRUE(IsCommandLine(c.Line));
        EXPECT_EQ(CmdLineSource(c.Line), c.Source) << c.Line.toStdString();
        EXPECT_EQ(CmdLineSubDirFlag(c.Line), c.SubDir) << c.Line.toStdString();
        EXPECT_EQ(CmdLineArcOnlyFlag(c.Line), c.ArcOnly) << c.Line.toStdString();
        EXPECT_EQ(CmdLineReserved1(c.Line), c.Reserved1) << c.Line.toStdString();
        EXPECT_EQ(CmdLineReserved2(c.Line), c.Reserved2) << c.Line.toStdString();
    }
}

TEST(ParLineFields, ForeignLinesAreNeitherKind) {
    // Only the very first character decides the kind, so a blank or tab before the marker makes
    // the line foreign.
    for (const QString& line : {QString(""), QString(" @Daily"), QString(";&"), QString("\t&C:\\")}) {
        EXPECT_FALSE(IsProcedureLine(line)) << line.toStdString();
        EXPECT_FALSE(IsCommandLine(line)) << line.toStdString();
    }
}

TEST(ParLineBuilders, PadAndCutToTheFieldWidths) {
    const QString proc = BuildProcedureLine("Daily", "F:\\BACKUP");
    // 5 + 35 fill the 40 name columns and 9 + 71 the 80 destination columns.
    EXPECT_EQ(proc, "@Daily" + QString(35, ' ') + "F:\\BACKUP" + QString(71, ' '));
    const QString cmd = BuildCommandLine("C:\\DATA", "1", "0");
    EXPECT_EQ(cmd, "&C:\\DATA" + QString(73, ' ') + "10");

    // Too long: cut to the field, so the columns stay where readers look.
    const QString longProc = BuildProcedureLine(QString(45, 'n'), QString(90, 'd'));
    EXPECT_EQ(longProc.size(), 121);
    EXPECT_EQ(ProcLineName(longProc), QString(40, 'n'));
    EXPECT_EQ(ProcLineDest(longProc), QString(80, 'd'));
    const QString longCmd = BuildCommandLine(QString(85, 's'), "0", "1");
    EXPECT_EQ(longCmd.size(), 83);
    EXPECT_EQ(CmdLineSource(longCmd), QString(80, 's'));
    EXPECT_EQ(CmdLineSubDirFlag(longCmd), "0");
    EXPECT_EQ(CmdLineArcOnlyFlag(longCmd), "1");

    // The name is kept as entered: blanks and letter case are not changed.
    EXPECT_EQ(BuildProcedureLine(" daily", "f:\\b").mid(1, 7), " daily ");
    EXPECT_EQ(BuildProcedureLine("", "").size(), 121);
}

TEST(ParLineBuilders, FlagsAreAlwaysOneDigit) {
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {{"1", "1"}, {"0", "0"}, {"", "0"}, {" 1 ", "1"}, {"x", "0"}};
    for (const auto& c : cases) {
        // The same input goes into both flags, so the last two characters check both. Blanks
        // around a 1 are ignored, and an empty or unknown value becomes 0, which keeps the line at
        // 83 characters.
        const QString line = BuildCommandLine("C:\\", c.In, c.In);
        EXPECT_EQ(line.size(), 83) << c.In;
        EXPECT_EQ(line.right(2), QString(c.Out) + c.Out) << c.In;
    }
}

// Outer blanks go first, then a backslash is added only if the field does not end in one. A field
// that already ends in two keeps both.
TEST(DirForPaths, EndsWithExactlyOneBackslash) {
    const struct {
        const char* Field;
        const char* Path;
    } cases[] = {
        {"C:\\", "C:\\"},
        {"C:\\DATA", "C:\\DATA\\"},
        {"C:\\DATA\\", "C:\\DATA\\"},
        {"G:\\WEEKLY", "G:\\WEEKLY\\"},
        {"\\\\SRV\\SH", "\\\\SRV\\SH\\"},
        {"C:\\A\\\\", "C:\\A\\\\"},
        {"  F:\\B  ", "F:\\B\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirForPaths(c.Field), c.Path) << c.Field;
}

// Whole names are compared after trimming, so a blank name matches an empty one. Only A to Z fold:
// "Été" and "éTÉ" still differ in their accented letters, while "été" and "éTé" differ only in the
// t.
TEST(ProcNameExists, IgnoresBlanksAndCaseOfAToZ) {
    const struct {
        QStringList List;
        QString Name;
        bool Exists;
    } cases[] = {
        {{}, "Daily", false},
        {{"DAILY"}, "Daily", true},
        {{"Weekly", "  daily  "}, "Daily", true},
        {{"Daily"}, "  dAILY ", true},
        {{"Daily"}, "Dail", false},
        {{QString::fromUtf8("Été")}, QString::fromUtf8("éTÉ"), false}, // accented letters keep their case
        {{QString::fromUtf8("été")}, QString::fromUtf8("éTé"), true},
        {{""}, "   ", true},
        {{"Daily"}, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcNameExists(c.Name, c.List), c.Exists) << c.Name.toStdString();
}

TEST(FindProcLine, ExactAndNoCaseSearches) {
    TextList lst;
    for (const QString& line :
         {BuildCommandLine("C:\\", "1", "1"), QString("@"), BuildProcedureLine("daily", "F:\\A"),
          BuildCommandLine("C:\\DATA", "1", "0"), BuildProcedureLine("Daily", "F:\\B"), QString("  @Weekly"),
          BuildProcedureLine("Weekly", "G:\\")})
        ASSERT_TRUE(lst.Add(line));
    const struct {
        const char* Name;
        qsizetype Exact;
        qsizetype NoCase;
    } cases[] = {
        {"Daily", 4, 2},  {"daily", 2, 2}, {"DAILY", -1, 2},    {" Daily ", -1, 2},
        {"Weekly", 6, 6}, {"", 1, 1},      {"Monthly", -1, -1}, {"&C:\\", -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindProcLineExact(lst, c.Name), c.Exact) << c.Name;
        EXPECT_EQ(FindProcLineNoCase(lst, c.Name), c.NoCase) << c.Name;
    }
}
