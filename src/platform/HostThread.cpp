// The start of a helper thread, and its fault switch.
#include "platform/HostThread.h"

#include <atomic>
#include <new>
#include <system_error>

namespace {

std::atomic<bool> NoThreads{false};

} // namespace

bool HostStartThread(std::thread& thread, std::function<void()> work) {
    if (NoThreads.load())
        return false;
    try {
        thread = std::thread(std::move(work));
        return true;
    } catch (const std::system_error&) {
        // The system has no room for the thread's stack, or no thread left to give.
    } catch (const std::bad_alloc&) {
        // The thread's own record could not be allocated.
    }
    return false;
}

bool DosFaultNoThreads(bool on) {
    return NoThreads.exchange(on);
}
