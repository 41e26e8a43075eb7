/*
 * Quit signals reach the event loop through a self-pipe. The handler writes each signal's number
 * as one byte into a non-blocking pipe, and a socket notifier on its read end drains the pipe and
 * emits quitRequested once per byte. The pipe is process-wide, so only one instance at a time
 * installs anything. Destruction gives the default action back only to the signals this handler
 * still holds, then closes the pipe.
 */
#include "core/settings/quitsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};

extern "C" void onQuitSignal(int signal)
{
    const int saved = errno; // write() may change it under the interrupted code
    const char number = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

} // namespace

TQuitSignals::TQuitSignals(QObject *parent) : QObject(parent)
{
    // While another instance holds the pipe, this one gets no notifier and installs no handler.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("quit signals: no pipe, signals keep their default action");
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TQuitSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART keeps calls the handler interrupts from failing with EINTR.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : kSignals) {
        // A signal the caller chose to ignore (nohup) stays ignored.
        struct sigaction old = {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

TQuitSignals::~TQuitSignals()
{
    if (!m_notifier)
        return;
    for (const int signal : kSignals) {
        struct sigaction old = {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == onQuitSignal)
            ::signal(signal, SIG_DFL);
    }
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TQuitSignals::readPipe()
{
    char numbers[16];
    ssize_t count;
    // The read end is non-blocking, so the loop ends once the pipe is empty instead of waiting for
    // more.
    while ((count = ::read(g_pipe[0], numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT quitRequested(int(numbers[i]));
}
