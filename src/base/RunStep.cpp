// The run's steps: the program's end gate, the hold while the quit question is open, the
// stop of a cancelled run, and the tests' observer.
#include "base/RunStep.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct StepHold {
    std::mutex Lock;
    std::condition_variable LetGo;
    bool Held = false;
};

StepHold& Hold() {
    static StepHold hold;
    return hold;
}

std::atomic<bool> AnyHold{false};

// Set once at start-up, before any run begins.
void (*EndGate)() = nullptr;

thread_local bool NoEventsThread = false;
thread_local const std::atomic<bool>* CancelAsked = nullptr;
thread_local TCancelAt CancelMode = TCancelAt::Unwind;

constexpr auto StepWait = std::chrono::milliseconds(20);

bool CancelIsAsked() {
    return CancelAsked != nullptr && CancelAsked->load();
}

// A cancelled run's thread: nothing more is done here, the signals are still taken.
[[noreturn]] void StopForGood() {
    for (;;) {
        std::this_thread::sleep_for(StepWait);
        RunProgramGate();
    }
}

} // namespace

RunStepCancelScope::RunStepCancelScope(const std::atomic<bool>& asked, TCancelAt at) {
    CancelAsked = &asked;
    CancelMode = at;
}

RunStepCancelScope::~RunStepCancelScope() {
    CancelAsked = nullptr;
}

void MarkNoEventsThread() {
    NoEventsThread = true;
}

bool IsNoEventsThread() {
    return NoEventsThread;
}

void SetProgramEndGate(void (*gate)()) {
    EndGate = gate;
}

void RunProgramGate() {
    if (EndGate != nullptr)
        EndGate();
}

void HoldRunSteps(bool held) {
    StepHold& hold = Hold();
    {
        const std::lock_guard<std::mutex> lock(hold.Lock);
        hold.Held = held;
        AnyHold.store(held);
    }
    hold.LetGo.notify_all();
}

void RunStep() {
    if (NoEventsThread)
        return;
    RunProgramGate();
    if (AnyHold.load()) {
        StepHold& hold = Hold();
        std::unique_lock<std::mutex> lock(hold.Lock);
        // The signals are still taken while the run is held: a wait never outlives them.
        while (hold.Held && !CancelIsAsked()) {
            hold.LetGo.wait_for(lock, StepWait);
            lock.unlock();
            RunProgramGate();
            lock.lock();
        }
    }
    if (CancelIsAsked()) {
        if (CancelMode == TCancelAt::StopForGood)
            StopForGood();
        throw TRunCancelled{};
    }
    if (void (*observer)() = RunStepObserver.load(std::memory_order_relaxed))
        observer();
}
