#pragma once

// The user-interface side of the request runner: runs a registered request
// by name, handles events until it has completed, the worker has given up
// or the window is closing, and hands its records to the end step of whoever
// registered it.

#include "core/server/requests.h"

#include <QHash>
#include <QObject>

class TBusyIndicator;
class TSession;

class TRequestPort : public QObject, public TRequests
{
    Q_OBJECT
public:
    // Requests go through the session's module; closing the session's
    // window ends every wait.
    TRequestPort(TSession &session, TBusyIndicator &busy, QObject *parent);

    void setRequestTiming(const RequestTiming &timing) { m_timing = timing; }

    void registerRequest(const QString &name, TRequestHandler handler) override;
    bool GetInterfaceData(bool &flag, const QString &FunctionName, const QString &DeleteId = {}) override;

private:
    TSession &m_session;
    TBusyIndicator &m_busy;
    RequestTiming m_timing;
    QHash<QString, TRequestHandler> m_handlers;
};
