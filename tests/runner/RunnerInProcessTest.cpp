// The unattended run inside the test process: a signal in the middle of a copy, the
// progress line of a terminal, and the texts and options of the run.
#include "RunSteps.h"
#include "RunnerFixture.h"

#include "base/RunState.h"
#include "base/Texts.h"
#include "engine/CopyPool.h"
#include "platform/DosFaults.h"
#include "platform/DosNames.h"
#include "runner/Runner.h"
#include "runner/RunnerArgs.h"
#include "runner/RunnerDisplay.h"
#include "runner/RunnerTexts.h"

#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

using ::testing::ExitedWithCode;

// The program folder and the drives under a folder that the death test's parent inspects
// once its child has ended.
class RunnerSignalTest : public RunnerFixture {
protected:
    SharedFolder Shared;
    void SetUp() override {
        RunnerFixture::SetUp();
        MapDrivesUnder(Shared.Path);
    }
};

TEST_F(RunnerSignalTest, SignalDuringACopyAbandonsItAndLeavesUnflushedArchivesSet) {
    const struct {
        const char* Name;
        int Signal;
        int Code;
    } endings[] = {{"SIGTERM", SIGTERM, 143}, {"SIGINT", SIGINT, 130}};
    for (const auto& s : endings) {
        SCOPED_TRACE(s.Name);
        FreshDrives();
        WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, false}});
        // Breadth-first: the small file is copied before the big one of the sub-folder.
        const QString small = Source("DATA/SMALL.TXT", "small");
        const QString big = Source("DATA/SUB/BIG.BIN", Pattern(1 << 20));
        WriteHostFile(FHost("BACKUP/DATA/SUB/BIG.BIN"), "older copy");
        EXPECT_EXIT(
            {
                std::signal(s.Signal, SIG_DFL);
                // No flush reaches the disk: the small file's copy stays unflushed.
                DosFaultHoldFlushes(true);
                // The signal comes once the big file's temporary copy exists, from inside
                // that copy, made on the run's own thread; it is sent to the process, as
                // kill sends it, whose other threads keep it blocked.
                SetRunCopyThreads(0);
                // The copy then waits, as a slow disk would hold it, until the signal is
                // taken (a step of a copy moves a mebibyte, sooner than a loaded machine
                // may run the handler): the run's look at the signals ends it there.
                AtEveryRunStep during([&] {
                    if (!QDir(FHost("BACKUP/DATA/SUB"))
                             .entryList({".pelkano-*"}, QDir::Files | QDir::Hidden)
                             .isEmpty()) {
                        ::kill(::getpid(), s.Signal);
                        for (int waited = 0; waited < 500; ++waited) {
                            ::usleep(10000);
                            RunProgramGate();
                        }
                    }
                });
                std::FILE* out = std::tmpfile();
                RunnerMain({"--folder", Program, "Daily"}, TRunnerOutput{out, stderr, false});
                std::fprintf(stderr, "the run was not ended\n");
            },
            ExitedWithCode(s.Code), "");
        EXPECT_EQ(HostTree(FHost("BACKUP/DATA")), (QStringList{"SMALL.TXT", "SUB", "SUB/BIG.BIN"}));
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/SUB/BIG.BIN")), "older copy");
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/SMALL.TXT")), "small");
        EXPECT_TRUE(ArchiveSet(small));
        EXPECT_TRUE(ArchiveSet(big));
    }
}

TEST_F(RunnerSignalTest, SignalWhileTheEndOfACommandWaitsForItsFlushEndsTheRun) {
    const struct {
        const char* Name;
        int Signal;
        int Code;
    } endings[] = {{"SIGTERM", SIGTERM, 143}, {"SIGHUP", SIGHUP, 129}};
    for (const auto& s : endings) {
        SCOPED_TRACE(s.Name);
        FreshDrives();
        WriteProcedure("Daily", "F:\\BACKUP", {{"C:\\DATA", true, false}});
        const QString only = Source("DATA/ONLY.TXT", Pattern(5000));
        EXPECT_EXIT(
            {
                std::signal(s.Signal, SIG_DFL);
                DosFaultHoldFlushes(true);
                // Let go after ten seconds: a run frozen by its flush ends as a failure.
                std::thread([] {
                    QThread::sleep(10);
                    DosFaultHoldFlushes(false);
                }).detach();
                // The signal comes long after the copy is complete, while the command's
                // flush is held.
                int callsSinceCopied = -1;
                AtEveryRunStep during([&] {
                    if (callsSinceCopied < 0 && !QFileInfo::exists(FHost("BACKUP/DATA/ONLY.TXT")))
                        return;
                    if (++callsSinceCopied == 50)
                        ::kill(::getpid(), s.Signal);
                });
                std::FILE* out = std::tmpfile();
                RunnerMain({"--folder", Program, "Daily"}, TRunnerOutput{out, stderr, false});
                std::fprintf(stderr, "the run was not ended\n");
            },
            ExitedWithCode(s.Code), "");
        EXPECT_EQ(HostTree(FHost("BACKUP/DATA")), QStringList{"ONLY.TXT"});
        EXPECT_EQ(ReadHostFile(FHost("BACKUP/DATA/ONLY.TXT")), Pattern(5000));
        EXPECT_TRUE(ArchiveSet(only)) << "its flush never returned";
    }
}

TEST(RunnerDisplay, ProgressLineOnATerminalOnlyAndClearedBeforeEveryLine) {
    TRunState state;
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "terminal" : "log");
        std::FILE* out = std::tmpfile();
        {
            TRunnerDisplay display(out, terminal, 60);
            display.CommandStarted(TCommand{"C:\\DATA\\", true, false});
            display.FolderStarted("C:\\DATA\\A VERY LONG FOLDER NAME THAT DOES NOT FIT THE LINE\\END\\");
            state.FileCount = 3;
            state.TotalBytes = 2048;
            // Within the interval after the folder's drawing: not drawn again.
            display.ShowProgress(state.FileCount, state.TotalBytes);
            display.Line("after");
            display.Finish();
        }
        const QByteArray text = StreamContents(out);
        std::fclose(out);
        if (!terminal) {
            EXPECT_FALSE(text.contains('\r'));
            EXPECT_FALSE(text.contains('\x1b'));
            EXPECT_TRUE(text.endsWith("\nafter\n")) << text.constData();
            continue;
        }
        // One drawing, cut to the width with the folder's end kept, erased before the line.
        EXPECT_EQ(text.count("\r0 "), 1) << text.constData();
        EXPECT_FALSE(text.contains("\r3 "));
        const qsizetype start = text.indexOf("\r0 ");
        const QByteArray drawn = text.mid(start + 1, text.indexOf("\x1b[K", start) - start - 1);
        EXPECT_LT(drawn.size(), 60) << drawn.constData();
        EXPECT_TRUE(drawn.endsWith("...\\END\\") || drawn.endsWith("LINE\\END\\")) << drawn.constData();
        EXPECT_TRUE(text.endsWith("\r\x1b[Kafter\n")) << text.constData();
    }
}

TEST(RunnerArgsLang, OptionsAndTheProcedureName) {
    const struct {
        QStringList Args;
        bool Ok, Simulate, SaveAll, List, Help;
        QString Folder;
        int Wait;
        QString Name;
    } rows[] = {
        {{"Daily"}, true, false, false, false, false, "", 0, "Daily"},
        {{"--simulate", "--all", "My backup"}, true, true, true, false, false, "", 0, "My backup"},
        {{"--folder", "/x", "--wait", "30", "D"}, true, false, false, false, false, "/x", 30, "D"},
        {{"--folder=/y", "--wait=5", "D"}, true, false, false, false, false, "/y", 5, "D"},
        {{"--", "--all"}, true, false, false, false, false, "", 0, "--all"},
        {{"--list"}, true, false, false, true, false, "", 0, ""},
        {{"-h"}, true, false, false, false, true, "", 0, ""},
        {{"--help", "--bogus"}, false, false, false, false, true, "", 0, ""},
        {{}, false, false, false, false, false, "", 0, ""},
        {{"A", "B"}, false, false, false, false, false, "", 0, ""},
        {{"--wait"}, false, false, false, false, false, "", 0, ""},
        {{"--wait", "1.5", "D"}, false, false, false, false, false, "", 0, ""},
        {{"--wait", "+3", "D"}, false, false, false, false, false, "", 0, ""},
        {{"--wait", "100000", "D"}, false, false, false, false, false, "", 0, ""},
        {{"--folder", "D"}, false, false, false, false, false, "D", 0, ""},
        {{"--folder="}, false, false, false, false, false, "", 0, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Args.join(' ').toStdString());
        const TRunnerArgs a = ParseRunnerArgs(r.Args);
        EXPECT_EQ(a.Error.isEmpty(), r.Ok) << a.Error.toStdString();
        if (!r.Ok)
            continue;
        EXPECT_EQ(a.Simulate, r.Simulate);
        EXPECT_EQ(a.SaveAll, r.SaveAll);
        EXPECT_EQ(a.List, r.List);
        EXPECT_EQ(a.Help, r.Help);
        EXPECT_EQ(a.Folder, r.Folder);
        EXPECT_EQ(a.WaitSeconds, r.Wait);
        EXPECT_EQ(a.Name, r.Name);
    }
}

TEST(RunnerTextsLang, ReasonsReadAsTheCauseInTheBuildsLanguage) {
    const bool fr = LanguageCode == 0;
    const struct {
        TFailReason Reason;
        bool Folder;
        QString Text;
    } rows[] = {
        {{TFailCause::System, EBUSY},
         false,
         fr ? "ouvert en écriture par un autre programme" : "held open for writing by another program"},
        {{TFailCause::System, EACCES}, false, fr ? "accès refusé" : "permission denied"},
        {{TFailCause::System, ENOSPC},
         false,
         fr ? "plus de place sur le disque" : "no space left on the disk"},
        {{TFailCause::System, ENODEV},
         false,
         fr ? "lecteur non prêt ou partage réseau inaccessible"
            : "drive not ready or network share not reachable"},
        {{TFailCause::Changed}, false, fr ? "modifié pendant la copie" : "changed while it was copied"},
        {{TFailCause::NoLinks, EPERM},
         false,
         fr ? "la destination ne peut pas contenir de liens symboliques"
            : "the destination cannot hold symbolic links"},
        {{TFailCause::System, ENOENT},
         true,
         fr ? "dossier illisible: introuvable" : "folder cannot be listed: not found"},
        {{TFailCause::System, 0}, false, fr ? "raison inconnue" : "unknown reason"},
        {{TFailCause::DestFolder, ENOTDIR},
         false,
         fr ? "le dossier de destination ne peut être ni créé ni atteint: un fichier se trouve à la place "
              "d'un dossier"
            : "the destination folder cannot be made or reached: a file stands where a folder belongs"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("cause " + std::to_string(int(r.Reason.Cause)) + ", errno " +
                     std::to_string(r.Reason.Error));
        EXPECT_EQ(FailReasonText(r.Reason, r.Folder), r.Text);
    }
    // Any other error in the system's own words, with its number.
    EXPECT_TRUE(FailReasonText({TFailCause::System, ETIMEDOUT}, false)
                    .endsWith("(errno " + QString::number(ETIMEDOUT) + ")"));
}

TEST(RunnerTexts, PrintableTextAndDurations) {
    EXPECT_EQ(PrintableText("C:\\DATA\\A.TXT"), "C:\\DATA\\A.TXT");
    EXPECT_EQ(PrintableText(QString("A\x1b[2J\tB\x7f") + QChar(0x9b) + "\n"),
              "A\\x1B[2J\\x09B\\x7F\\x9B\\x0A");
    // A byte of a name that is not UTF-8, as the file layer carries it.
    EXPECT_EQ(PrintableText("C:\\" + DosNameFromHost("caf\xe9")), "C:\\caf\\xE9");
    EXPECT_EQ(PrintableText(QString::fromUtf8("Café été")), QString::fromUtf8("Café été"));
    // What reorders or breaks a line in a terminal or a log viewer, each at both ends of its range.
    for (const char16_t u : {0x202A, 0x202E, 0x2066, 0x2069, 0x2028, 0x2029}) {
        SCOPED_TRACE(std::to_string(int(u)));
        EXPECT_EQ(PrintableText("A" + QString(QChar(u)) + "B"),
                  "A\\u" + QString::number(int(u), 16).toUpper() + "B");
    }
    for (const char16_t u : {0x2027, 0x202F, 0x2065, 0x206A})
        EXPECT_EQ(PrintableText(QString(QChar(u))), QString(QChar(u))) << int(u);
    EXPECT_EQ(FormatDuration(0), "0:00:00");
    EXPECT_EQ(FormatDuration(61999), "0:01:01");
    EXPECT_EQ(FormatDuration(qint64(26) * 3600000 + 5000), "26:00:05");
}
