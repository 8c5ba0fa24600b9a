// The immediate program end, and the temporary file of a copy that it removes first.
#include "platform/ProgramEnd.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Kept as a plain byte array that is never reallocated while ProgramEnd reads it.
QByteArray PendingTemp;
int EndCode = 0;

} // namespace

void ProgramEnd() {
    ProgramEndWithCode(EndCode);
}

void ProgramEndWithCode(int exitCode) {
    if (!PendingTemp.isEmpty())
        ::unlink(PendingTemp.constData());
    // Lines already written to stderr (the message-box log) must not be lost with _exit.
    std::fflush(stderr);
    std::fflush(stdout);
    ::_exit(exitCode);
}

void ProgramEndSetExitCode(int exitCode) {
    EndCode = exitCode;
}

void ProgramEndSetPendingTemp(const QByteArray& hostPath) {
    PendingTemp = hostPath;
}

void ProgramEndClearPendingTemp() {
    PendingTemp.clear();
}
