#include "app/requestport.h"

#include "core/server/session.h"
#include "widgets/busyindicator.h"

#include <QEventLoop>

TRequestPort::TRequestPort(TSession &session, TBusyIndicator &busy, QObject *parent)
    : QObject(parent), m_session(session), m_busy(busy)
{
}

void TRequestPort::registerRequest(const QString &name, TRequestHandler handler)
{
    m_handlers.insert(name, std::move(handler));
}

bool TRequestPort::GetInterfaceData(bool &flag, const QString &FunctionName, const QString &DeleteId)
{
    // A copy: what runs meanwhile (nested requests) cannot change it.
    const TRequestHandler handler = m_handlers.value(FunctionName);
    if (!handler.start) {
        qWarning("GetInterfaceData: no request is registered as \"%s\"", qUtf8Printable(FunctionName));
        flag = false;
        return false;
    }
    const auto state = StartRequest(m_session.ensureModule(), handler.start(DeleteId), m_timing, flag);

    // The worker wakes this loop when it ends, and the watcher when the
    // request's window has passed; closing the window ends the wait as
    // well.  Events (clicks, repaints, timers, nested requests) are handled
    // meanwhile.
    QEventLoop wait;
    state->setNotify([&wait] { QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection); });
    const auto connection = connect(&m_session, &TSession::closing, &wait, &QEventLoop::quit);
    m_busy.beginWait();
    while (!state->finished() && !m_session.isClose())
        wait.exec();
    m_busy.endWait();
    state->setNotify(nullptr);
    disconnect(connection);

    const bool completed = state->ThreadDataFlg.load(std::memory_order_acquire);
    std::any records = state->takeRecords();
    const bool answer = handler.end(completed || m_session.isClose(), records);
    flag = completed && answer;
    return completed;
}
