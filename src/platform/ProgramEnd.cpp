// The immediate program end, with the temporary file of a copy in progress removed.
#include "platform/ProgramEnd.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Kept as a plain byte array that is never reallocated while ProgramEnd reads it.
QByteArray PendingTemp;
int ExitCode = 0;
bool SignalCodes = false;

[[noreturn]] void EndWith(int code) {
    if (!PendingTemp.isEmpty())
        ::unlink(PendingTemp.constData());
    // Lines already written to stderr (the message-box log) must not be lost with _exit.
    std::fflush(stderr);
    std::fflush(stdout);
    ::_exit(code);
}

} // namespace

void ProgramEnd() {
    EndWith(ExitCode);
}

void ProgramEndOnSignal(int signal) {
    EndWith(SignalCodes ? 128 + signal : ExitCode);
}

void ProgramEndSetExitCode(int code) {
    ExitCode = code;
}

void ProgramEndSetSignalCodes(bool on) {
    SignalCodes = on;
}

void ProgramEndSetPendingTemp(const QByteArray& hostPath) {
    PendingTemp = hostPath;
}

void ProgramEndClearPendingTemp() {
    PendingTemp.clear();
}
