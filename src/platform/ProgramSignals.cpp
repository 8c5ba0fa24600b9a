// The signals that end the program: a flag and one byte on a pipe that the event loop
// watches, nothing else done inside the handler.
#include "platform/ProgramSignals.h"

#include "base/RunStep.h"
#include "platform/ProgramEnd.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The number of the first of those signals to arrive, 0 before any. Set by the handler on
// whichever thread the signal reaches (never a pool thread: HostThread.h), read by the main
// thread.
std::atomic<int> EndSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal flag must be lock-free");

SignalExitCode ExitCode = SignalExitCode::Zero;

// The pipe's write end, for the handler; its read end wakes the event loop.
int WakeWriteFd = -1;

void OnEndSignal(int number) {
    const int savedErrno = errno;
    int none = 0;
    EndSignal.compare_exchange_strong(none, number);
    // Non-blocking: a pipe already full holds a byte that wakes the loop anyway.
    const char byte = 0;
    if (WakeWriteFd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(WakeWriteFd, &byte, 1);
    }
    errno = savedErrno;
}

[[noreturn]] void EndBySignal(int number) {
    ProgramEndWithCode(ExitCode == SignalExitCode::FromSignal ? 128 + number : 0);
}

} // namespace

void ProgramSignalsInstall(SignalExitCode exitCode) {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ExitCode = exitCode;

    if (QCoreApplication::instance() != nullptr) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return; // nothing could wake an idle program: the default actions stay
        WakeWriteFd = fds[1];
        auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, [] { EndBySignal(EndSignal.load()); });
        // A signal that came while the thread was busy is taken as the event loop wakes or
        // goes to wait, before it hands on any event that was waiting meanwhile.
        if (auto* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread())) {
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, ProgramSignalsCheck);
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, ProgramSignalsCheck);
        }
    }
    // Every step of a run on its own thread looks first.
    SetProgramEndGate(ProgramSignalsCheck);

    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    // Reads, writes and flushes interrupted by the signal go on: the program ends at its
    // next step or look at the events, never through a failure the signal caused.
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction previous {};
        if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(number, &action, nullptr);
    }
}

void ProgramSignalsCheck() {
    if (const int number = EndSignal.load())
        EndBySignal(number);
}
