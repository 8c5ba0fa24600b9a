#pragma once
// The points between the small steps of a run: each entry a listing reads, each file, each
// read and write of a copy made on the run's own thread. The run works on a thread of its
// own, so nothing there handles the window's events; these points are where the signals
// that end the program end it, where a run held while the user is asked whether to quit
// waits, and where a test acts at an exact moment of a copy or a walk. Threads marked with
// MarkNoEventsThread (the copy and listing helpers) pass through them at once.

#include <atomic>

void RunStep();

// The cancel the calling thread's RunStep looks at (null: none), set by a run on its own
// thread. Once it reads true, the thread stops at that step for good: it does nothing more
// (the copy in flight is left as it stands, no attribute is cleared) and only takes the
// signals, until the program ends, which removes the temporary of that copy.
void SetRunStepCancel(const std::atomic<bool>* cancel);

// While held, every RunStep of the run waits (the program may end meanwhile); let go, the
// run goes on from where it waited.
void HoldRunSteps(bool held);

// Called at every RunStep of a run's own thread, after the signals are looked at. Set by
// tests alone; the program leaves it null.
inline std::atomic<void (*)()> RunStepObserver{nullptr};
