/*
 * Saves a note in the background and retries until the server confirms it. StartNoteSave starts a
 * detached thread running runNoteSave. That loop counts ticks in rounds, and on the first tick of
 * each round it starts a second detached thread that sends the update. The threads share a
 * NoteSaveState: atomics for the confirmed, cancelled and finished flags and the attempt count,
 * and a mutex with a condition variable that lets a confirmation or cancel cut a tick short. Each
 * thread is bracketed by threadStarted and threadFinished.
 */
#include "core/server/notesave.h"

#include "core/server/tclientmodule1.h"

#include <chrono>
#include <thread>

void NoteSaveState::setNotify(std::function<void()> notify)
{
    // The callback is swapped under the same lock finish holds while calling it, so once this
    // returns, the old callback is not running and will not be called.
    std::lock_guard lock(m_mutex);
    m_notify = std::move(notify);
}

void NoteSaveState::cancel()
{
    m_cancelled.store(true, std::memory_order_release);
    wake();
}

void NoteSaveState::finish()
{
    std::lock_guard lock(m_mutex);
    // Set inside the lock, so a caller that installs its callback and then checks finished()
    // either sees true or gets called.
    m_finished.store(true, std::memory_order_release);
    if (m_notify)
        m_notify();
}

void NoteSaveState::waitTick(int ms)
{
    std::unique_lock lock(m_mutex);
    // Returns early on confirmation or cancel; otherwise it waits the full tick.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms),
                    [this] { return isDelete.load() || cancelled(); });
}

void NoteSaveState::wake()
{
    std::lock_guard lock(m_mutex);
    m_wake.notify_all();
}

namespace {

// One update; a failure re-establishes the connection.
void sendUpdate(const std::shared_ptr<TClientModule1> &module, const std::shared_ptr<NoteSaveState> &state)
{
    const int generation = module->connectCount();
    try {
        auto proxy = module->ServerProxy();
        if (!proxy)
            throw std::runtime_error("no connection to the application server");
        // A false answer leaves isDelete unset, so the update is sent again next round.
        if (proxy->UpdateUserNote(state->UserNoteId, state->noteText)) {
            state->isDelete.store(true, std::memory_order_release);
            state->wake();
        }
    } catch (const std::exception &) {
        module->ReconnectAfterFailure(generation);
    }
}

void runNoteSave(const std::shared_ptr<TClientModule1> &module, const std::shared_ptr<NoteSaveState> &state,
                 const NoteSaveTiming timing)
{
    // With ticksPerReconnect 50, the update goes out at t=1 and the reconnect comes after tick 51,
    // so a round is 51 ticks.
    int t = 0;
    while (!state->isDelete.load(std::memory_order_acquire) && !state->cancelled() &&
           !module->isShutDown()) {
        ++t;
        if (t == 1) {
            ++state->attempts;
            module->threadStarted();
            std::thread([module, state] {
                sendUpdate(module, state);
                module->threadFinished();
            }).detach();
        }
        state->waitTick(timing.tickMs);
        if (t > timing.ticksPerReconnect && !state->isDelete.load(std::memory_order_acquire)) {
            t = 0;
            module->ConnectAppServer();
            // Checked after the reconnect, so the last update also gets its full round.
            if (state->attempts.load() >= timing.maxAttempts)
                break;
        }
    }
    state->finish();
}

} // namespace

std::shared_ptr<NoteSaveState> StartNoteSave(const std::shared_ptr<TClientModule1> &module,
                                             const QString &UserNoteId, const QString &noteText,
                                             const NoteSaveTiming &timing)
{
    auto state = std::make_shared<NoteSaveState>(noteText, UserNoteId);
    module->threadStarted();
    std::thread([module, state, timing] {
        runNoteSave(module, state, timing);
        module->threadFinished();
    }).detach();
    return state;
}
