#pragma once

// The user-interface side of the request runner: starts a named request,
// handles events until it has completed, the worker has given up or the
// window is closing, installs the records it produced into the state and
// lets the page that shows the request run its display step.

#include "core/server/requestrunner.h"

#include <QObject>

#include <functional>
#include <memory>

class TBusyIndicator;
class TClientModule1;
class TMainState;
class TPage;

class TRequestPort : public QObject
{
    Q_OBJECT
public:
    TRequestPort(TMainState &state, TBusyIndicator &busy, QObject *parent);

    void setClientModule(std::shared_ptr<TClientModule1> module) { m_module = std::move(module); }
    std::shared_ptr<TClientModule1> clientModule() const { return m_module; }
    // The module, created on first use when none was given.
    std::shared_ptr<TClientModule1> ensureModule();
    void setRequestTiming(const RequestTiming &timing) { m_timing = timing; }
    // The page that shows a request's outcome, or none.
    void setPageFinder(std::function<TPage *(const QString &request)> finder) { m_pageOf = std::move(finder); }

    // Returns whether the request completed (false: given up or closing).
    // On return `flag` holds the answer of a delete request, false for
    // every other request.
    bool GetInterfaceData(bool &flag, const QString &FunctionName, const QString &DeleteId = {});

    // The window closes: every wait ends at once.
    void closeRequested() { Q_EMIT closing(); }

Q_SIGNALS:
    void closing();

private:
    void installRecords(RequestOutput &output);

    TMainState &m_state;
    TBusyIndicator &m_busy;
    std::shared_ptr<TClientModule1> m_module;
    RequestTiming m_timing;
    std::function<TPage *(const QString &)> m_pageOf;
};
