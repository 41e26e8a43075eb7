/*
 * Runs one request with retries under a watchdog. StartRequest puts runWatcher on a pooled thread,
 * and the watcher starts runWorker on another. The worker repeats the work, pausing and
 * reconnecting after each failure. Meanwhile the watcher ticks and watches the received byte
 * count. It reconnects when the stream stays silent past its patience, and abandons the request
 * when the time window runs out. RequestState holds the records behind a mutex, the worker-ended
 * and abandoned flags, and a callback raised with either flag.
 */
#include "core/server/requestrunner.h"

#include "core/server/tclientmodule1.h"

#include <QThreadPool>

#include <chrono>
#include <thread>

void RequestState::setNotify(std::function<void()> notify)
{
    std::lock_guard lock(m_mutex);
    m_notify = std::move(notify);
}

std::any RequestState::records() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock, so the worker's later stores do not change it.
    return m_records;
}

std::any RequestState::takeRecords()
{
    std::lock_guard lock(m_mutex);
    return std::move(m_records);
}

void RequestState::storeRecords(std::any records)
{
    std::lock_guard lock(m_mutex);
    m_records = std::move(records);
}

void RequestState::endWorker()
{
    raise(m_workerEnded);
}

void RequestState::abandon()
{
    raise(m_abandoned);
}

void RequestState::raise(std::atomic<bool> &flag)
{
    std::lock_guard lock(m_mutex);
    flag.store(true, std::memory_order_release);
    m_wake.notify_all();
    // Called under the mutex, as in NoteSaveState::finish, so a setNotify that clears the callback
    // waits for a call in progress.
    if (m_notify)
        m_notify();
}

void RequestState::waitTick(int ms)
{
    std::unique_lock lock(m_mutex);
    // Only the worker's end cuts the tick short; abandon does not.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return workerEnded(); });
}

std::shared_ptr<TServerMethods1Client> RequireProxy(TClientModule1 &module)
{
    auto proxy = module.ServerProxy();
    if (!proxy)
        throw DataSnapError(QStringLiteral("no connection to the application server"));
    return proxy;
}

void RunRequestAttempt(TClientModule1 &module, RequestState &state)
{
    // The work runs on a copy. Whatever it gathered is stored even when it throws, so the next
    // attempt starts from there.
    std::any records = state.records();
    try {
        if (state.work())
            state.work()(module, records);
    } catch (...) {
        state.storeRecords(std::move(records)); // what came before the failure
        throw;
    }
    state.storeRecords(std::move(records));
}

int RetryPauseMs(const RequestTiming &timing, int attempt)
{
    // Doubles once per attempt and stops doubling at the cap. With first 200 and max 1000: attempt
    // 2 gives 800, and attempt 3 would give 1600, returned as 1000.
    qint64 pause = timing.firstRetryPauseMs;
    for (int i = 0; i < attempt && pause < timing.maxRetryPauseMs; ++i)
        pause *= 2;
    return int(qMin<qint64>(pause, timing.maxRetryPauseMs));
}

int PatienceTicks(const RequestTiming &timing, int reconnects)
{
    // With 50 ticks per reconnect: 50 silent ticks before the first reconnect, 101 before the
    // second, 152 before the third.
    return timing.ticksPerReconnect + reconnects * (timing.ticksPerReconnect + 1);
}

qint64 RequestWindowMs(const RequestTiming &timing)
{
    // With 2 reconnects, 50 ticks and 100 ms ticks: 3 × 51 × 100 = 15300 ms.
    return qint64(timing.maxReconnects + 1) * (timing.ticksPerReconnect + 1) * timing.tickMs;
}

namespace {

// Sleeps in short slices, so that a shutdown ends the pause at once.
void pause(const TClientModule1 &module, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!module.isShutDown() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(20), end - std::chrono::steady_clock::now()));
}

// The threads requests run on: kept after a request for the next one, so a
// request costs a wake-up rather than a thread start.  Never short of
// threads (a watcher waits for its worker, and requests nest), and idle
// ones end after a minute.  Never destroyed: a pool torn down at exit would
// wait for calls that shutdown() is ending anyway.
void runOnRequestThread(std::function<void()> task)
{
    // Built once on first use; a function-local static is initialized by one thread only.
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(256);
        p->setExpiryTimeout(60000);
        return p;
    }();
    pool->start(std::move(task));
}

void runWorker(std::shared_ptr<TClientModule1> module, std::shared_ptr<RequestState> state,
               RequestTiming timing)
{
    // ThreadDataFlg set means an attempt succeeded; the loop also stops on abandon or shutdown.
    for (int attempt = 0; attempt < timing.maxAttempts; ++attempt) {
        if (state->ThreadDataFlg.load(std::memory_order_acquire) || state->abandoned() || module->isShutDown())
            break;
        ++state->attempts;
        const int generation = module->connectCount();
        try {
            RunRequestAttempt(*module, *state);
            state->ThreadDataFlg.store(true, std::memory_order_release);
        } catch (const std::exception &) {
            state->ThreadDataFlg.store(false, std::memory_order_release);
            if (state->abandoned())
                break;
            // No pause after the last attempt, so the worker ends at once.
            if (attempt + 1 < timing.maxAttempts)
                pause(*module, RetryPauseMs(timing, attempt));
            module->ReconnectAfterFailure(generation);
        }
    }
    // Wakes the watcher and raises the callback.
    state->endWorker();
}

void runWatcher(std::shared_ptr<TClientModule1> module, std::shared_ptr<RequestState> state,
                RequestTiming timing)
{
    module->threadStarted();
    runOnRequestThread([module, state, timing] {
        runWorker(module, state, timing);
        module->threadFinished();
    });

    using Clock = std::chrono::steady_clock;
    // The window runs from the watcher's start and does not move, however much data arrives.
    const auto windowEnd = Clock::now() + std::chrono::milliseconds(RequestWindowMs(timing));
    qint64 received = module->bytesReceived();
    int silentTicks = 0;
    int reconnects = 0;
    while (!state->finished() && !module->isShutDown()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(windowEnd - Clock::now()).count();
        if (left <= 0) {
            // Given up: the caller goes on at once, and the call still in
            // flight is cut so that the worker ends too.
            state->abandon();
            module->ConnectAppServer();
            break;
        }
        // Capped at what is left, so the watcher does not overshoot the window.
        state->waitTick(int(qMin<qint64>(timing.tickMs, left)));
        const qint64 now = module->bytesReceived();
        if (now != received) {
            received = now; // an answer is arriving: be patient
            silentTicks = 0;
            continue;
        }
        // The finished check keeps a reconnect from cutting a request that has just ended.
        if (++silentTicks > PatienceTicks(timing, reconnects) && !state->finished()) {
            silentTicks = 0;
            module->ConnectAppServer();
            ++reconnects;
            ++state->watcherReconnects;
        }
    }
}

} // namespace

std::shared_ptr<RequestState> StartRequest(const std::shared_ptr<TClientModule1> &module, RequestWork work,
                                           const RequestTiming &timing, bool completed)
{
    auto state = std::make_shared<RequestState>(std::move(work), completed);
    // Paired with threadFinished after the watcher returns, so the module counts this thread from
    // before it is scheduled.
    module->threadStarted();
    runOnRequestThread([module, state, timing] {
        runWatcher(module, state, timing);
        module->threadFinished();
    });
    return state;
}
