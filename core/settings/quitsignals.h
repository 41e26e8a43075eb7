#pragma once

// SIGTERM (a session logout, a service manager), SIGINT (Ctrl+C in a
// terminal) and SIGHUP (the terminal went away) become a Qt signal on the
// thread that owns this object, so the client closes the way its close
// button closes it: the window's close handler runs, downloads and calls in
// flight end, the web engine shuts down and its processes end.
//
// The handler only writes the signal's number into a pipe; a socket
// notifier reads it in the event loop, where any code may run.  The handler
// is installed with SA_RESETHAND, so a second signal of the same kind ends
// the process at once should the orderly close ever hang.

#include <QObject>

class QSocketNotifier;

class TQuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit TQuitSignals(QObject *parent = nullptr);
    ~TQuitSignals() override;

Q_SIGNALS:
    void quitRequested(int signal);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
