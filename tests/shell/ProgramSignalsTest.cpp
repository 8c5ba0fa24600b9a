// The signals that end the program (SIGTERM, SIGINT, SIGHUP): noted by the handler, taken
// at the next look at the events before any other event, or from the modal loop the
// program waits in; a signal the program was started with ignored stays ignored.

#include "ModalDriver.h"

#include "platform/MsgBox.h"
#include "platform/ProgramSignals.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct EndSignal {
    const char* Name;
    int Number;
};
constexpr EndSignal EndSignals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
// The codes a shell reports for a process ended by each of them.
constexpr int ShellCodes[] = {143, 130, 129};

// The child of a death test inherits its parent's dispositions (a test run started in the
// background ignores SIGINT): the program is taken as started with the default actions.
void InstallFromDefaults(SignalExitCode exitCode = SignalExitCode::Zero) {
    for (const EndSignal& s : EndSignals)
        std::signal(s.Number, SIG_DFL);
    ProgramSignalsInstall(exitCode);
}

void Say(const char* line) {
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

} // namespace

TEST(ProgramSignalsDeathTest, ASignalAlreadyNotedEndsAtTheNextLookAtTheEventsBeforeAnyOtherEvent) {
    for (const EndSignal& s : EndSignals) {
        for (const bool onBackgroundThread : {false, true}) {
            SCOPED_TRACE(std::string(s.Name) + (onBackgroundThread ? " on a background thread" : ""));
            EXPECT_EXIT(
                {
                    InstallFromDefaults();
                    QTimer::singleShot(0, [] { Say("an event was handled after the signal"); });
                    // A background flush's thread may be the one the signal reaches, while
                    // the UI thread waits for it.
                    if (onBackgroundThread)
                        std::thread([number = s.Number] { std::raise(number); }).join();
                    else
                        std::raise(s.Number);
                    QCoreApplication::processEvents();
                },
                ExitedWithCode(0), Not(HasSubstr("an event was handled")));
        }
    }
}

TEST(ProgramSignalsDeathTest, ASignalRightAfterALookEndsAtTheNextLook) {
    for (const EndSignal& s : EndSignals) {
        SCOPED_TRACE(s.Name);
        EXPECT_EXIT(
            {
                InstallFromDefaults();
                // A program busy between two looks takes the signal at the second.
                QCoreApplication::processEvents();
                std::raise(s.Number);
                QCoreApplication::processEvents();
                Say("the program did not end");
            },
            ExitedWithCode(0), Not(HasSubstr("did not end")));
    }
}

TEST(ProgramSignalsDeathTest, WithoutASignalTheLookGoesOn) {
    EXPECT_EXIT(
        {
            InstallFromDefaults();
            QTimer::singleShot(0, [] { Say("event handled"); });
            QCoreApplication::processEvents();
            Say("the look returned");
            std::raise(SIGTERM);
            QCoreApplication::processEvents();
            Say("the program did not end");
        },
        ExitedWithCode(0), "event handled\nthe look returned\n$");
}

TEST(ProgramSignalsDeathTest, AProgramWaitingInAModalLoopEnds) {
    struct WaitCase {
        const char* Name;
        std::function<void()> Wait;
    };
    const WaitCase cases[] = {
        {"message box",
         [] {
             ShowMessage(MsgKind::Confirmation, "Do you realy want to quit Pelkano now?", MsgButtons::YesNo);
             Say("the box returned");
         }},
        {"modal dialog",
         [] {
             QDialog dialog;
             dialog.setObjectName("Dialog");
             dialog.exec();
             Say("the dialog returned");
         }},
    };
    for (const WaitCase& c : cases) {
        for (const EndSignal& s : EndSignals) {
            SCOPED_TRACE(std::string(c.Name) + ", " + s.Name);
            EXPECT_EXIT(
                {
                    InstallFromDefaults();
                    // Sent once the window is up, from inside its own event loop.
                    WhenModalShown(c.Name == std::string("message box") ? "MsgBox" : "Dialog",
                                   [number = s.Number](QDialog*) { std::raise(number); });
                    // A window still up long after the signal fails the test instead of
                    // leaving it hanging.
                    QTimer::singleShot(ModalGiveUpMs, CloseEveryModalWindow);
                    c.Wait();
                },
                ExitedWithCode(0), Not(HasSubstr("returned")));
        }
    }
}

TEST(ProgramSignalsDeathTest, ASignalIgnoredAtStartStaysIgnored) {
    for (const EndSignal& s : EndSignals) {
        SCOPED_TRACE(s.Name);
        EXPECT_EXIT(
            {
                // Started by nohup, or in the background by a script.
                std::signal(s.Number, SIG_IGN);
                ProgramSignalsInstall();
                std::raise(s.Number);
                QCoreApplication::processEvents();
                Say("still running");
                // The others still end the program.
                std::raise(s.Number == SIGTERM ? SIGHUP : SIGTERM);
                QCoreApplication::processEvents();
                Say("the program did not end");
            },
            ExitedWithCode(0), "still running\n$");
    }
}

TEST(ProgramSignalsDeathTest, OtherSignalsKeepTheirActions) {
    EXPECT_EXIT(
        {
            struct sigaction before {};
            sigaction(SIGPIPE, nullptr, &before);
            InstallFromDefaults();
            struct sigaction after {};
            sigaction(SIGPIPE, nullptr, &after);
            Say(after.sa_handler == before.sa_handler ? "SIGPIPE kept" : "SIGPIPE changed");
            std::raise(SIGTERM);
            QCoreApplication::processEvents();
        },
        ExitedWithCode(0), "SIGPIPE kept\n$");
}

TEST(ProgramSignalsDeathTest, ARunForScriptsEndsWithTheSignalsShellCode) {
    for (size_t i = 0; i < std::size(EndSignals); ++i) {
        const EndSignal& s = EndSignals[i];
        for (const bool idle : {false, true}) {
            SCOPED_TRACE(std::string(s.Name) +
                         (idle ? " while waiting in the event loop" : " at a look at the events"));
            EXPECT_EXIT(
                {
                    InstallFromDefaults(SignalExitCode::FromSignal);
                    if (idle) {
                        QEventLoop loop;
                        QTimer::singleShot(0, [number = s.Number] { std::raise(number); });
                        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
                        loop.exec();
                    } else {
                        std::raise(s.Number);
                        QCoreApplication::processEvents();
                    }
                    Say("the program did not end");
                },
                ExitedWithCode(ShellCodes[i]), Not(HasSubstr("did not end")));
        }
    }
}
