#pragma once
// Acting at an exact point of a copy or a walk: at every step the run's own thread takes
// (RunStep), whichever thread that is.

#include "base/RunStep.h"

#include <functional>
#include <utility>

// Runs an action at every RunStep until destroyed; one at a time.
class AtEveryRunStep {
public:
    explicit AtEveryRunStep(std::function<void()> action) {
        Action() = std::move(action);
        RunStepObserver.store(&Call);
    }
    ~AtEveryRunStep() {
        RunStepObserver.store(nullptr);
        Action() = nullptr;
    }
    AtEveryRunStep(const AtEveryRunStep&) = delete;
    AtEveryRunStep& operator=(const AtEveryRunStep&) = delete;

private:
    static std::function<void()>& Action() {
        static std::function<void()> action;
        return action;
    }
    static void Call() {
        if (Action())
            Action()();
    }
};
