#pragma once
// The program's helper threads (copies, listings, flushes, runs): four pools of Qt's
// QThreadPool, made on first use and kept for the program's life. Each thread a pool
// starts serves that pool's queue of works from then on. Signals sent to the process never
// reach them (ProgramSignals takes the ones the program ends on on the threads that handle
// them).
//
// A thread the system cannot start (a memory or process limit) is no error: Qt reports it
// by a message, which the pools take as their answer (and never show); what needs a thread
// is then done on the caller's thread. Should a work never be taken all the same, its owner
// takes it back once it has waited HostTaskStall, and does it itself.

#include <chrono>
#include <functional>
#include <memory>

// Blocks on the calling thread every signal but those that report a fault of the thread
// itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS). Every pool thread
// runs with this mask from its start.
void HostBlockSignals();

// The pools: the walk's copies, the status reads of long listings, the volume flushes, and
// the runs themselves (a run waits for the other pools' threads, never for its own).
// None waits for another's threads.
enum class HostPool { Copies, Listings, Flushes, Runs };

// Starts threads in the pool until it has `threads` of them (fewer when the system has no
// more to give). A pool starts its first thread with its first work and grows only so, to
// what its users ask: its threads, and what each holds (the descriptor of its event
// dispatcher), come at moments the program chooses.
void HostPoolAtLeast(HostPool pool, int threads);

// How long a work may wait for a pool thread before it counts as lost: a thread of a pool
// takes a work within microseconds, or once its work under way ends.
constexpr std::chrono::milliseconds HostTaskStall(1000);

// One work run once on a thread of a pool, unless taken back first.
class HostTask {
public:
    HostTask();
    // Takes the work back if no thread has begun it, else waits for its end.
    ~HostTask();
    HostTask(const HostTask&) = delete;
    HostTask& operator=(const HostTask&) = delete;

    // Hands `work` to a thread of `pool`; false, with nothing handed over and `work` not
    // called, when no thread can be started. Once per task.
    bool Start(HostPool pool, std::function<void()> work);
    // True once the work has ended on its thread, or was taken back, or never handed over.
    bool IsDone() const;
    // Waits at most `ms` milliseconds for the end of the work; IsDone() after the wait.
    bool WaitFor(int ms);
    // Takes the work back unless a thread has begun it (it never runs then): true when it
    // was taken back, or never handed over.
    bool TakeBack();
    // Takes the work back when no thread has begun it within HostTaskStall of its hand-over.
    bool TakeBackIfStalled();

    struct State;

private:
    std::shared_ptr<State> d;
};
