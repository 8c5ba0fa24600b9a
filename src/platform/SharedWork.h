#pragma once
// Internal to the DOS file layer: a range of independent items shared out between the
// calling thread and a few threads of the listing pool (HostThread.h, named "pelkano-list").

#include <cstddef>
#include <functional>

// Calls work(begin, end) on ranges that together cover [0, count) once each, in no set
// order, on the calling thread and on up to `helpers` pooled threads (never more threads
// in all than the hardware runs at once). The calling thread calls `tick` (may be empty)
// once the helpers have begun, then takes one item at a time and calls `tick` after each
// of its own, and at least every 2 ms while it waits for the others' last ranges: `tick`
// runs on the calling thread only. With no helpers, or
// while the pool serves another call (one made from `tick`, say), every item runs on the
// calling thread, each followed by `tick`. Returns once every item is done; what the items
// wrote is then visible to the caller.
void ShareOut(size_t count, int helpers, const std::function<void(size_t, size_t)>& work,
              const std::function<void()>& tick);
