// The program's command line: --help and --version answer and end at once, without a
// display and without touching the program folder; anything else is refused with exit 2.
#include "base/Texts.h"
#include "shell/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString Usage = LangText("Utilisation: pelkano", "Usage: pelkano");
const QString Version = QStringLiteral("pelkano " PELKANO_VERSION "\n");

// An output that begins with start, or an empty output where nothing is expected.
bool Begins(const QString& text, const QString& start) {
    return start.isEmpty() ? text.isEmpty() : text.startsWith(start);
}
bool Holds(const QString& text, const QString& part) {
    return part.isEmpty() ? text.isEmpty() : text.contains(part);
}

} // namespace

TEST(CommandLineLang, HelpAndVersionAnswerAnythingElseIsRefused) {
    const struct {
        QStringList Args;
        bool Start;
        int Code;
        QString Out; // what standard output begins with
        QString Err; // what standard error holds
    } rows[] = {
        {{}, true, 0, "", ""},
        {{"--help"}, false, 0, Usage, ""},
        {{"-h"}, false, 0, Usage, ""},
        {{"--version"}, false, 0, Version, ""},
        {{"--version", "--help"}, false, 0, Version, ""},
        {{"--help", "--version"}, false, 0, Usage, ""},
        {{"--bogus"},
         false,
         2,
         "",
         LangText("pelkano: option inconnue: --bogus\n", "pelkano: unknown option: --bogus\n")},
        {{"--help", "-x"}, false, 2, "", LangText("option inconnue: -x", "unknown option: -x")},
        {{"--help=1"}, false, 2, "", "--help=1"},
        {{"-platform", "offscreen"}, false, 2, "", "-platform"},
        {{"FILE.TXT"},
         false,
         2,
         "",
         LangText("argument inattendu: FILE.TXT", "unexpected argument: FILE.TXT")},
        {{"-"}, false, 2, "", LangText("argument inattendu: -", "unexpected argument: -")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Args.join(' ').toStdString());
        const TProgramArgs a = ParseProgramArgs(r.Args);
        EXPECT_EQ(a.Start, r.Start);
        EXPECT_EQ(a.ExitCode, r.Code);
        EXPECT_TRUE(Begins(a.Out, r.Out)) << a.Out.toStdString();
        EXPECT_TRUE(Holds(a.Err, r.Err)) << a.Err.toStdString();
        if (r.Code == 2) {
            EXPECT_TRUE(a.Err.endsWith(LangText("Essayez pelkano --help.\n", "Try pelkano --help.\n")));
        }
    }
    EXPECT_EQ(ProgramVersionText(), Version);
    EXPECT_TRUE(ParseProgramArgs({"--help"}).Out.contains("--version"));
}

// The real program, copied into a folder of its own, started with no display at all: an
// answer that needed the windowing system would not come back with its code.
TEST(CommandLineLang, RealProgramAnswersWithoutADisplayOrAnyFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString exe = folder.path() + "/pelkano";
    ASSERT_TRUE(QFile::copy(PELKANO_EXE, exe));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    const struct {
        QStringList Args;
        int Code;
        QString Out, Err;
    } rows[] = {
        {{"--help"}, 0, Usage, ""},
        {{"--version"}, 0, Version, ""},
        {{"--nothing"}, 2, "", "--nothing"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Args.join(' ').toStdString());
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(exe, r.Args);
        ASSERT_TRUE(process.waitForFinished(20000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), r.Code) << err.toStdString();
        EXPECT_TRUE(Begins(out, r.Out)) << out.toStdString();
        EXPECT_TRUE(Holds(err, r.Err)) << err.toStdString();
    }
    // Nothing was made beside the program: no parameter file, no drive table.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"pelkano"}));
}
