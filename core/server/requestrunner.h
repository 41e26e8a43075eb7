#pragma once

// The background side of a page request: a watcher thread and a worker
// thread per request.  The worker runs the server calls of the named
// request (at most `attempts` attempts, reconnecting after each failure)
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

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TClientModule1;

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

// What a request reads from the main window, taken when it starts.
struct RequestInput
{
    QString FunctionName;
    QString DeleteId;
    bool initialFlag = false;
    qint32 appid = -1;
    qint32 userid = -1;
    QString findKey;                        // "stcz"
    QString appListText;                    // "AppList"
    TUserTestsClassCountArr currentCounts; // "RefreshTestClass"
};

// Records and answers a request produced.  A request that failed after its
// first copy still carries that first record.
struct RequestOutput
{
    std::optional<TAppListArr> appList;
    std::optional<TTestClassArr> testClass;
    std::optional<TUserTestsClassCountArr> classCount;
    std::optional<TTestHelpArr> testHelp;
    std::optional<TTestTypeArr> testType;
    std::optional<TUserInfoArr> userInfo; // notes, favourites, wrong questions or search
    QString OnlineCount;
    bool isDelete = false;
};

class RequestState
{
public:
    explicit RequestState(RequestInput input) : m_input(std::move(input))
    {
        ThreadDataFlg.store(m_input.initialFlag);
    }

    const RequestInput &input() const { return m_input; }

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

    RequestOutput output() const;

    // The state's own book-keeping, used by the threads.
    void store(const std::function<void(RequestOutput &)> &change);
    void endWorker();
    void abandon();
    // Waits one watcher tick; returns early when the worker ended.
    void waitTick(int ms);

    std::atomic<int> attempts{0};
    std::atomic<int> watcherReconnects{0};

private:
    // Sets `flag` and wakes the watcher and the waiting caller.
    void raise(std::atomic<bool> &flag);

    RequestInput m_input;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    RequestOutput m_output;
    std::function<void()> m_notify;
    std::atomic<bool> m_workerEnded{false};
    std::atomic<bool> m_abandoned{false};
};

// Starts the watcher, which starts the worker.  Returns at once.
std::shared_ptr<RequestState> StartRequest(const std::shared_ptr<TClientModule1> &module,
                                           RequestInput input, const RequestTiming &timing);

// One attempt of a request (the worker's step 2); throws on any failure.
// Exposed so that benchmarks can make the same calls directly.
void RunRequestAttempt(TClientModule1 &module, RequestState &state);
