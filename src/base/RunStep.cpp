#include "base/RunStep.h"

#include "base/Texts.h"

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

thread_local const std::atomic<bool>* StepCancel = nullptr;

constexpr auto StepWait = std::chrono::milliseconds(20);

// A cancelled run's thread: nothing more is done here, the signals are still taken.
[[noreturn]] void StopForGood() {
    for (;;) {
        std::this_thread::sleep_for(StepWait);
        RunProgramGate();
    }
}

} // namespace

void SetRunStepCancel(const std::atomic<bool>* cancel) {
    StepCancel = cancel;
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
    if (IsNoEventsThread())
        return;
    RunProgramGate();
    if (AnyHold.load()) {
        StepHold& hold = Hold();
        std::unique_lock<std::mutex> lock(hold.Lock);
        // The signals are still taken while the run is held: a wait never outlives them.
        while (hold.Held) {
            hold.LetGo.wait_for(lock, StepWait);
            lock.unlock();
            RunProgramGate();
            lock.lock();
        }
    }
    if (StepCancel != nullptr && StepCancel->load())
        StopForGood();
    if (void (*observer)() = RunStepObserver.load(std::memory_order_relaxed))
        observer();
}
