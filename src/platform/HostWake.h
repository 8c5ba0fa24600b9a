#pragma once
// A wake-up of one thread's event loop from any other thread, through a descriptor that
// loop watches: nothing but the wake-up crosses (what it is about travels under its
// sender's own lock), so that no object of the event queue is made on one thread and
// destroyed on another.

#include <QObject>

#include <atomic>
#include <functional>

class QSocketNotifier;

class HostWake : public QObject {
public:
    // `onWake` runs on the thread that makes the object, from its event loop, after one or
    // more Notify calls.
    explicit HostWake(std::function<void()> onWake, QObject* parent = nullptr);
    ~HostWake() override;
    HostWake(const HostWake&) = delete;
    HostWake& operator=(const HostWake&) = delete;

    // From any thread.
    void Notify();

private:
    void Woken();
    std::function<void()> OnWake;
    int Fd = -1;
    QSocketNotifier* Notifier = nullptr;
};
