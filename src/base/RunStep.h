#pragma once
// The points between the small steps of a run: each entry a listing reads, each file, each
// read and write of a copy made on the run's own thread. The run works on a thread of its
// own, so nothing there handles the window's events; these points are where the signals
// that end the program end it, where a run held while the user is asked whether to quit
// waits, where a run cancelled stops, and where a test acts at an exact moment of a
// copy or a walk. Threads marked with MarkNoEventsThread (the copy and listing helpers)
// pass through them at once.

#include <atomic>

void RunStep();

// While held, every RunStep of the run waits (the program may end meanwhile); let go, the
// run goes on from where it waited.
void HoldRunSteps(bool held);

// Called at every RunStep of a run's own thread, after the signals are looked at. Set by
// tests alone; the program leaves it null.
inline std::atomic<void (*)()> RunStepObserver{nullptr};

// What RunStep throws on a thread whose run is cancelled to unwind: it unwinds the step in
// progress as its destructors undo it (a copy's temporary file removed, a folder let go)
// up to where the run's work began, which catches it.
struct TRunCancelled {};

// What a cancelled run's thread does at its next step: unwinds its work (TRunCancelled),
// or stops there for good, doing nothing more (the copy in flight left as it stands, no
// attribute cleared) and only taking the signals until the program ends, which removes
// the temporary of that copy.
enum class TCancelAt { Unwind, StopForGood };

// While it lives, RunStep on the thread that made it cancels the run as `at` says once
// `asked` is true (a held run stops waiting too). One per thread at a time.
class RunStepCancelScope {
public:
    RunStepCancelScope(const std::atomic<bool>& asked, TCancelAt at);
    ~RunStepCancelScope();
    RunStepCancelScope(const RunStepCancelScope&) = delete;
    RunStepCancelScope& operator=(const RunStepCancelScope&) = delete;
};

// Marks the calling thread as one of the run's helpers (a copy or listing thread): RunStep
// returns at once there, the run's own thread alone taking the signals and the cancels.
void MarkNoEventsThread();
bool IsNoEventsThread();
// The check that RunStep makes first, one for the whole program (the signals that end it
// install theirs); it may end the process.
void SetProgramEndGate(void (*gate)());
// Runs that check alone.
void RunProgramGate();
