#pragma once

// The user-interface side of the request runner: runs a registered request
// by name, handles events until it has completed, the worker has given up
// or the window is closing, and hands its records to the end step of whoever
// registered it.

#include "requests.h"

#include <QHash>
#include <QObject>

#include <memory>

class TBusyIndicator;
class TClientModule1;
class TMainState;

class TRequestPort : public QObject, public TRequests
{
    Q_OBJECT
public:
    TRequestPort(TMainState &state, TBusyIndicator &busy, QObject *parent);

    void setClientModule(std::shared_ptr<TClientModule1> module) { m_module = std::move(module); }
    std::shared_ptr<TClientModule1> clientModule() const { return m_module; }
    // The module, created on first use when none was given.
    std::shared_ptr<TClientModule1> ensureModule();
    void setRequestTiming(const RequestTiming &timing) { m_timing = timing; }

    void registerRequest(const QString &name, TRequestHandler handler) override;
    bool GetInterfaceData(bool &flag, const QString &FunctionName, const QString &DeleteId = {}) override;

    // The window closes: every wait ends at once.
    void closeRequested() { Q_EMIT closing(); }

Q_SIGNALS:
    void closing();

private:
    TMainState &m_state;
    TBusyIndicator &m_busy;
    std::shared_ptr<TClientModule1> m_module;
    RequestTiming m_timing;
    QHash<QString, TRequestHandler> m_handlers;
};
