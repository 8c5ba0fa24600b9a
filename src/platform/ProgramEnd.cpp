// The immediate program end, and the temporary files of copies that it removes first.
#include "platform/ProgramEnd.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace {

// One place for each copy that can be under way at once, with room to spare.
constexpr int PendingPlaces = 16;
struct PendingTemps {
    std::mutex Lock;
    std::array<QByteArray, PendingPlaces> Paths;
    // Temporary files being created now, and whether the program is ending.
    int Making = 0;
    bool Ending = false;
    std::condition_variable Made;
};

// How long the end waits for a file being created (an unanswering network share).
constexpr auto MakingWait = std::chrono::seconds(1);

int AddLocked(PendingTemps& pending, const QByteArray& hostPath) {
    for (int slot = 0; slot < PendingPlaces; ++slot) {
        if (pending.Paths[slot].isEmpty()) {
            pending.Paths[slot] = hostPath;
            return slot;
        }
    }
    return -1;
}

PendingTemps& Pending() {
    // Never destroyed: a copy thread may still register while the program ends.
    static PendingTemps* const pending = new PendingTemps;
    return *pending;
}

int EndCode = 0;
void (*LastWord)(int) = nullptr;

} // namespace

void ProgramEnd() {
    ProgramEndWithCode(EndCode);
}

void ProgramEndWithCode(int exitCode) {
    // Held to the end, so that no copy registers or commits a file while they are removed;
    // the files being created are waited for first.
    PendingTemps& pending = Pending();
    std::unique_lock lock(pending.Lock);
    pending.Ending = true;
    pending.Made.wait_for(lock, MakingWait, [&] { return pending.Making == 0; });
    for (const QByteArray& path : pending.Paths)
        if (!path.isEmpty())
            ::unlink(path.constData());
    if (const auto word = std::exchange(LastWord, nullptr))
        word(exitCode);
    // Lines already written to stderr (the message-box log) must not be lost with _exit.
    std::fflush(stderr);
    std::fflush(stdout);
    ::_exit(exitCode);
}

void ProgramEndSetExitCode(int exitCode) {
    EndCode = exitCode;
}

void ProgramEndSetLastWord(void (*lastWord)(int exitCode)) {
    LastWord = lastWord;
}

bool ProgramEndMakingTemp() {
    const std::lock_guard lock(Pending().Lock);
    if (Pending().Ending)
        return false;
    ++Pending().Making;
    return true;
}

int ProgramEndTempMade(const QByteArray& hostPath) {
    PendingTemps& pending = Pending();
    int slot = -1;
    {
        const std::lock_guard lock(pending.Lock);
        --pending.Making;
        if (!hostPath.isEmpty())
            slot = AddLocked(pending, hostPath);
    }
    pending.Made.notify_all();
    return slot;
}

void ProgramEndRemovePendingTemp(int slot) {
    if (slot < 0 || slot >= PendingPlaces)
        return;
    const std::lock_guard lock(Pending().Lock);
    Pending().Paths[slot].clear();
}
