#pragma once

// Page requests by name, as their owners see them.  Whoever shows a
// request's outcome registers it: the work of one attempt (its server calls
// and the conversion into its own records, run on the worker thread) and
// the step on the user-interface thread once the wait has ended (the
// records installed and shown).  The client's request port runs them; a
// test may answer them with records of its own.

#include "core/server/requestrunner.h"

#include <QString>

#include <any>
#include <functional>

struct TRequestHandler
{
    // On the user-interface thread as the request starts: takes what the
    // request needs (the subject, the user, the search key, the ids to
    // delete) and returns the work of each attempt.
    std::function<RequestWork(const QString &DeleteId)> start;
    // On the user-interface thread once the wait has ended; `completed` is
    // false when the request gave up.  Installs the records the work stored
    // (none when it stored none) and runs the display step.  Returns the
    // request's answer: for a delete whether the server removed the
    // entries, false for every other request.
    std::function<bool(bool completed, std::any &records)> end;
};

class TRequests
{
public:
    virtual ~TRequests() = default;

    // The request `name` is run with `handler` from now on.
    virtual void registerRequest(const QString &name, TRequestHandler handler) = 0;

    // Runs the request `FunctionName` and handles events until it has
    // completed, given up or the window closes; returns whether it
    // completed.  On return `flag` holds the answer of a delete request,
    // false for every other request.  A name nobody registered is an error:
    // nothing runs, and false returns.
    virtual bool GetInterfaceData(bool &flag, const QString &FunctionName, const QString &DeleteId = {}) = 0;
};

// The work of one attempt, filling records of the owner's type.
template <class Records> using TRecordWork = std::function<void(TClientModule1 &module, Records &records)>;

// A handler whose work fills `Records` and whose end step receives them
// (default records when the work stored none).
template <class Records>
TRequestHandler MakeRequestHandler(std::function<TRecordWork<Records>(const QString &DeleteId)> start,
                                   std::function<bool(bool completed, Records &records)> end)
{
    TRequestHandler handler;
    handler.start = [start = std::move(start)](const QString &DeleteId) -> RequestWork {
        return [work = start(DeleteId)](TClientModule1 &module, std::any &records) {
            if (!records.has_value())
                records = Records();
            work(module, *std::any_cast<Records>(&records));
        };
    };
    handler.end = [end = std::move(end)](bool completed, std::any &records) {
        Records typed;
        if (auto *stored = std::any_cast<Records>(&records))
            typed = std::move(*stored);
        return end(completed, typed);
    };
    return handler;
}
