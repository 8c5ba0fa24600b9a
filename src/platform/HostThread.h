#pragma once
// Starting the program's helper threads (copies, flushes, listings). A thread the system
// cannot start (a memory or process limit) is no error: the caller does that work on its
// own thread instead, so no exception of the thread's start leaves a run.

#include <functional>
#include <thread>

// Starts `thread` (which runs nothing yet) on `work`; false, with nothing started and
// `work` not called, when no thread can be started.
bool HostStartThread(std::thread& thread, std::function<void()> work);
