/*
 * Carries Notify calls from any thread to OnWake on the owner's event loop, through an eventfd
 * counter that a socket notifier watches.
 */
#include "platform/HostWake.h"

#include <QSocketNotifier>

#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

HostWake::HostWake(std::function<void()> onWake, QObject* parent)
    : QObject(parent), OnWake(std::move(onWake)) {
    Fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (Fd < 0)
        return;
    Notifier = new QSocketNotifier(Fd, QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &HostWake::Woken);
}

HostWake::~HostWake() {
    // The notifier must go before the descriptor it watches is closed.
    delete Notifier;
    if (Fd >= 0)
        ::close(Fd);
}

void HostWake::Notify() {
    if (Fd < 0) {
        // No descriptor could be made: the event queue carries the wake-up instead.
        QMetaObject::invokeMethod(this, &HostWake::Woken, Qt::QueuedConnection);
        return;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(Fd, &one, sizeof one);
}

void HostWake::Woken() {
    if (Fd >= 0) {
        std::uint64_t count = 0;
        // Reading resets the counter: three Notify calls before it give one OnWake. Left unread,
        // the descriptor would keep waking the loop.
        [[maybe_unused]] const ssize_t got = ::read(Fd, &count, sizeof count);
    }
    OnWake();
}
