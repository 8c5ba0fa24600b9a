// The start of a helper thread.
#include "platform/HostThread.h"

#include "platform/DosFaultHook.h"

#include <new>
#include <system_error>

bool HostStartThread(std::thread& thread, std::function<void()> work) {
    if (const DosFaultSettings* faults = DosFaultHook; faults != nullptr && faults->NoThreads)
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
