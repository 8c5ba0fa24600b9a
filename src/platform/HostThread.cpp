// The pools of helper threads and the works handed to them.
#include "platform/HostThread.h"

#include "platform/DosFaultHook.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <mutex>
#include <pthread.h>

namespace {

enum class Stage { Waiting, Begun, Ended, TakenBack };

// Threads of a pool that may fail to start before the pool stops asking for more: each
// one Qt could not start stays counted in its pool as a thread that is busy.
constexpr int MostLost = 8;

sigset_t AsynchronousSignals() {
    sigset_t set;
    sigfillset(&set);
    for (const int synchronous : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
        sigdelset(&set, synchronous);
    return set;
}

// Blocks the signals on the calling thread for the life of the scope: a thread started
// meanwhile starts with them blocked.
class SignalsBlocked {
public:
    SignalsBlocked() {
        const sigset_t set = AsynchronousSignals();
        pthread_sigmask(SIG_BLOCK, &set, &Saved);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &Saved, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t Saved;
};

} // namespace

struct HostTask::State {
    HostPool Pool = HostPool::Copies;
    std::function<void()> Work;
    std::chrono::steady_clock::time_point HandedOver;
    // Leaves Waiting when a thread takes it from its pool's queue or its owner takes it
    // back, both under the pool's lock; Ended is told under Lock.
    std::atomic<Stage> Now{Stage::TakenBack};
    std::mutex Lock;
    std::condition_variable Ended;
};

namespace {

// One pool: the works waiting, oldest first, and the Qt pool whose threads serve them.
// Each thread runs one runnable for good, which takes the works from this queue under
// this lock: the Qt pool only starts threads, so that nothing passes between threads
// through its own locks, futexes the thread sanitizer cannot see.
struct Pool {
    std::mutex Lock;
    std::condition_variable Handed; // a work was queued
    std::deque<std::shared_ptr<HostTask::State>> Waiting;
    // The works handed over while the tests' switch loses them: no thread looks here.
    std::deque<std::shared_ptr<HostTask::State>> Unserved;
    QThreadPool* Threads = nullptr;
    QRunnable* Server = nullptr;
    int Serving = 0; // threads started on Server
    int Lost = 0;    // threads that could not be started
};

// Qt reports a thread it could not start with a message, from inside the call that starts
// it. Those of the pools' own starts are taken as their answer instead of being shown;
// every other message goes on to the handler found.
std::atomic<QtMessageHandler> ShownBy{nullptr};
thread_local bool StartingPoolThread = false;
thread_local bool PoolThreadFailed = false;

void NoteFailedStarts(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (StartingPoolThread && message.startsWith(QLatin1String("QThread::start: Thread creation error"))) {
        PoolThreadFailed = true;
        return;
    }
    if (const QtMessageHandler shown = ShownBy.load())
        shown(type, context, message);
    else // a message of another thread while the handler is put in place
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void Serve(Pool& pool);
Pool& PoolOf(HostPool which);

template <HostPool Which> class ServerOf : public QRunnable {
public:
    ServerOf() { setAutoDelete(false); }
    void run() override { Serve(PoolOf(Which)); }
};

Pool& PoolOf(HostPool which) {
    // Never destroyed: the threads serve for the program's life, and its end has nothing
    // to wait for.
    static Pool* const pools = [] {
        auto* made = new Pool[4];
        const char* const names[] = {"pelkano-copy", "pelkano-list", "pelkano-flush", "pelkano-run"};
        for (int i = 0; i < 4; ++i) {
            made[i].Threads = new QThreadPool;
            made[i].Threads->setObjectName(QString::fromLatin1(names[i]));
            made[i].Threads->setExpiryTimeout(-1);
        }
        made[int(HostPool::Copies)].Server = new ServerOf<HostPool::Copies>;
        made[int(HostPool::Listings)].Server = new ServerOf<HostPool::Listings>;
        made[int(HostPool::Flushes)].Server = new ServerOf<HostPool::Flushes>;
        made[int(HostPool::Runs)].Server = new ServerOf<HostPool::Runs>;
        ShownBy.store(qInstallMessageHandler(NoteFailedStarts));
        return made;
    }();
    return pools[int(which)];
}

void Serve(Pool& pool) {
    HostBlockSignals();
    for (;;) {
        std::shared_ptr<HostTask::State> task;
        {
            std::unique_lock lock(pool.Lock);
            pool.Handed.wait(lock, [&] { return !pool.Waiting.empty(); });
            task = std::move(pool.Waiting.front());
            pool.Waiting.pop_front();
            task->Now.store(Stage::Begun);
        }
        task->Work();
        task->Work = nullptr;
        {
            const std::lock_guard lock(task->Lock);
            task->Now.store(Stage::Ended);
        }
        task->Ended.notify_all();
    }
}

// Starts one more serving thread (pool.Lock held); false when Qt could not start it. The
// signals are blocked meanwhile, so that the thread starts with them blocked.
bool StartServer(Pool& pool) {
    const SignalsBlocked blocked;
    StartingPoolThread = true;
    PoolThreadFailed = false;
    // A thread Qt could not start keeps its place in the Qt pool.
    pool.Threads->setMaxThreadCount(pool.Serving + pool.Lost + 1);
    pool.Threads->start(pool.Server);
    StartingPoolThread = false;
    if (PoolThreadFailed) {
        ++pool.Lost;
        return false;
    }
    ++pool.Serving;
    return true;
}

bool TakeBackFrom(std::deque<std::shared_ptr<HostTask::State>>& queue,
                  const std::shared_ptr<HostTask::State>& d) {
    const auto found = std::find(queue.begin(), queue.end(), d);
    if (found == queue.end())
        return false;
    queue.erase(found);
    return true;
}

} // namespace

void HostBlockSignals() {
    const sigset_t set = AsynchronousSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void HostPoolAtLeast(HostPool which, int threads) {
    if (DosFaultIsOn(&DosFaultSettings::NoThreads))
        return;
    Pool& pool = PoolOf(which);
    const std::lock_guard lock(pool.Lock);
    while (pool.Serving < threads && pool.Lost < MostLost)
        if (!StartServer(pool))
            return; // the system has no thread to give now
}

HostTask::HostTask() : d(std::make_shared<State>()) {}

HostTask::~HostTask() {
    if (!TakeBack())
        while (!WaitFor(1000)) {
        }
}

bool HostTask::Start(HostPool which, std::function<void()> work) {
    if (DosFaultIsOn(&DosFaultSettings::NoThreads))
        return false;
    Pool& pool = PoolOf(which);
    {
        const std::lock_guard lock(pool.Lock);
        if (pool.Serving == 0 && (pool.Lost >= MostLost || !StartServer(pool)))
            return false;
        d->Pool = which;
        d->Work = std::move(work);
        d->HandedOver = std::chrono::steady_clock::now();
        d->Now.store(Stage::Waiting);
        if (DosFaultIsOn(&DosFaultSettings::ThreadsLost)) {
            pool.Unserved.push_back(d);
            return true;
        }
        pool.Waiting.push_back(d);
    }
    pool.Handed.notify_one();
    return true;
}

bool HostTask::IsDone() const {
    const Stage now = d->Now.load();
    return now == Stage::Ended || now == Stage::TakenBack;
}

bool HostTask::WaitFor(int ms) {
    std::unique_lock lock(d->Lock);
    return d->Ended.wait_for(lock, std::chrono::milliseconds(ms), [this] { return IsDone(); });
}

bool HostTask::TakeBack() {
    if (d->Now.load() != Stage::Waiting)
        return d->Now.load() == Stage::TakenBack;
    Pool& pool = PoolOf(d->Pool);
    const std::lock_guard lock(pool.Lock);
    if (!TakeBackFrom(pool.Waiting, d) && !TakeBackFrom(pool.Unserved, d))
        return false; // a thread took it meanwhile
    d->Work = nullptr;
    d->Now.store(Stage::TakenBack);
    return true;
}

bool HostTask::TakeBackIfStalled() {
    if (d->Now.load() != Stage::Waiting)
        return d->Now.load() == Stage::TakenBack;
    return std::chrono::steady_clock::now() - d->HandedOver >= HostTaskStall && TakeBack();
}
