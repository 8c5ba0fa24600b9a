// The immediate program end, and the temporary files of copies that it removes first.
#include "platform/ProgramEnd.h"

#include <array>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

// One place for each copy that can be under way at once, with room to spare.
constexpr int PendingPlaces = 16;
struct PendingTemps {
    std::mutex Lock;
    std::array<QByteArray, PendingPlaces> Paths;
};

PendingTemps& Pending() {
    // Never destroyed: a copy thread may still register while the program ends.
    static PendingTemps* const pending = new PendingTemps;
    return *pending;
}

int EndCode = 0;

} // namespace

void ProgramEnd() {
    ProgramEndWithCode(EndCode);
}

void ProgramEndWithCode(int exitCode) {
    // Held to the end, so that no copy registers or commits a file while they are removed.
    Pending().Lock.lock();
    for (const QByteArray& path : Pending().Paths)
        if (!path.isEmpty())
            ::unlink(path.constData());
    // Lines already written to stderr (the message-box log) must not be lost with _exit.
    std::fflush(stderr);
    std::fflush(stdout);
    ::_exit(exitCode);
}

void ProgramEndSetExitCode(int exitCode) {
    EndCode = exitCode;
}

int ProgramEndAddPendingTemp(const QByteArray& hostPath) {
    const std::lock_guard lock(Pending().Lock);
    for (int slot = 0; slot < PendingPlaces; ++slot) {
        if (Pending().Paths[slot].isEmpty()) {
            Pending().Paths[slot] = hostPath;
            return slot;
        }
    }
    return -1;
}

void ProgramEndRemovePendingTemp(int slot) {
    if (slot < 0 || slot >= PendingPlaces)
        return;
    const std::lock_guard lock(Pending().Lock);
    Pending().Paths[slot].clear();
}
