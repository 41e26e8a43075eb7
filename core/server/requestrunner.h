#pragma once

// The background side of a page request: a watcher thread and a worker
// thread per request.  The worker runs the request's work (its owner's
// server calls, see RequestWork) (at most `attempts` attempts, reconnecting after each failure)
// and converts the results into records.  The watcher is a hang detector:
// it forces a reconnect, which cuts off the call in flight, only when no
// byte has arrived from the server for its patience (`ticksPerReconnect`
// ticks, one more such period after each forced reconnect, so that a
// server slower than that to its first byte is still heard out); a slow
// answer that keeps arriving is never cut.  Whatever the server does, the
// request ends within its window: the watcher then gives it up, releases
// the caller and cuts the call in flight.
//
// The records are kept in the request state and installed by the caller on
// the user-interface thread; the atomic completion flag is set after the
// last record was stored.

#include "core/server/data_structure.h"

#include <QString>

#include <any>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TClientModule1;
class TServerMethods1Client;

struct RequestTiming
{
    int tickMs = 100;
    // A forced reconnect after this many silent ticks and one more (5.1 s),
    // and this many more after each forced reconnect.
    int ticksPerReconnect = 50;
    // The request's window: as long as this many forced reconnects one
    // period apart and one more would take (about 56 s).
    int maxReconnects = 10;
    int maxAttempts = 10;
    // The pause after a failed attempt: doubling from the first to the
    // largest, so that ten attempts span some seconds (a server restarted
    // meanwhile is reached) rather than a few milliseconds.
    int firstRetryPauseMs = 100;
    int maxRetryPauseMs = 1000;
};

// The pause after the failed attempt number `attempt` (0 for the first).
int RetryPauseMs(const RequestTiming &timing, int attempt);
// The silent ticks the watcher waits for before its forced reconnect
// number `reconnects` (0 for the first).
int PatienceTicks(const RequestTiming &timing, int reconnects);
// The longest a request lasts, in milliseconds.
qint64 RequestWindowMs(const RequestTiming &timing);

// One attempt of a request, on the worker thread: the server calls and the
// conversion of their answers into the request's records, which it keeps in
// `records` (of the type its owner chose).  Throws on any failure; what it
// stored before a failure stays stored, for the next attempt and for the
// caller.
using RequestWork = std::function<void(TClientModule1 &module, std::any &records)>;

// The proxy current at this moment; throws when there is no connection.
std::shared_ptr<TServerMethods1Client> RequireProxy(TClientModule1 &module);
// The object a call returned; throws when the server sent none.
template <class T> const T &RequireObject(const std::shared_ptr<T> &object)
{
    if (!object)
        throw ConversionError(QStringLiteral("the server sent no object"));
    return *object;
}

class RequestState
{
public:
    // `completed` is the caller's flag as the request starts: a request
    // that counts as completed already makes no attempt.
    explicit RequestState(RequestWork work, bool completed = false) : m_work(std::move(work))
    {
        ThreadDataFlg.store(completed);
    }

    const RequestWork &work() const { return m_work; }

    // Completed: set by the worker after its last write (release).
    std::atomic<bool> ThreadDataFlg{false};

    // The worker has ended, completed or not.
    bool workerEnded() const { return m_workerEnded.load(std::memory_order_acquire); }
    // The window has passed: the request is given up (the worker stops at
    // its next step, and a caller no longer waits for it).
    bool abandoned() const { return m_abandoned.load(std::memory_order_acquire); }
    // Nothing more is to be waited for: completed, ended or given up.
    bool finished() const { return ThreadDataFlg.load(std::memory_order_acquire) || workerEnded() || abandoned(); }

    // Called (from a background thread) when the worker ends.  Set by the
    // waiting caller, cleared before the caller's wait goes away.
    void setNotify(std::function<void()> notify);

    // The records the attempts stored so far (a copy: a worker given up may
    // still be storing).
    std::any records() const;
    std::any takeRecords();

    // The state's own book-keeping, used by the threads.
    void storeRecords(std::any records);
    void endWorker();
    void abandon();
    // Waits one watcher tick; returns early when the worker ended.
    void waitTick(int ms);

    std::atomic<int> attempts{0};
    std::atomic<int> watcherReconnects{0};

private:
    // Sets `flag` and wakes the watcher and the waiting caller.
    void raise(std::atomic<bool> &flag);

    RequestWork m_work;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::any m_records;
    std::function<void()> m_notify;
    std::atomic<bool> m_workerEnded{false};
    std::atomic<bool> m_abandoned{false};
};

// Starts the watcher, which starts the worker.  Returns at once.
// `completed` as for RequestState.
std::shared_ptr<RequestState> StartRequest(const std::shared_ptr<TClientModule1> &module, RequestWork work,
                                           const RequestTiming &timing, bool completed = false);

// One attempt of a request (the worker's step 2): runs its work on the
// records stored so far and keeps what it stored; throws on any failure.
// Exposed so that benchmarks can make the same calls directly.
void RunRequestAttempt(TClientModule1 &module, RequestState &state);
