#pragma once

// A page of the main window's page control `tbc_Client`.  A page builds its
// own controls, runs its requests through the request port and shows their
// outcome; it reaches the rest of the client through its context and asks
// the window for a page change with `navigate`.

#include "core/server/requestrunner.h"

#include <QWidget>

#include <functional>

class QLabel;
class TBusyIndicator;
class TMainState;
class TRequestPort;
class TUnreachableNotice;
class TWebShell;

// Makes `page` the current page of the page control it is in, in a time
// that does not grow with what the pages hold.  A focus inside the page
// that goes is let go first: otherwise the page control looks for the next
// focus by walking the window's whole focus chain, past every chapter row
// and card the pages hold.
void SelectStackPage(QWidget *page);

struct TPageContext
{
    TMainState &state;
    TRequestPort &requests;
    TWebShell &web;
    TBusyIndicator &busy;
    // An information box; tests take the text instead.
    std::function<void(const QString &)> showMessage;
};

class TPage : public QWidget
{
    Q_OBJECT
public:
    // `name` is the page's object name, "tbtm_" + its navigation name.
    TPage(const QString &name, const TPageContext &context, QWidget *parent);

    // The navigation name: "tbtm_wdsc" -> "wdsc".
    QString navName() const { return objectName().mid(5); }

    // The page was chosen in the navigation strip (the gates passed, the
    // busy indicator shows).
    virtual void enter() {}
    // Another page took this one's place in the page control (a page of the
    // strip, or the practice page).
    virtual void leave() {}
    // Places the page's controls in a page of this size.
    virtual void layoutPage(int width, int height);
    // A subject was chosen or another user signed in: what was built for
    // the last one goes.
    virtual void forgetSubject() {}

    // The requests whose outcome this page shows: its navigation name.
    virtual bool displays(const QString &request) const { return request == navName(); }
    // Adds what the page contributes to a request of its own (the search key).
    virtual void prepareRequest(RequestInput &) const {}
    // A request of this page starts: an earlier failure notice goes, the
    // outcome of this request decides.
    void requestStarting(const QString &request);
    // A request of this page ended; `completed` is false when it gave up.
    // A list request that gave up shows the unreachable notice (a failure
    // must not read as "no data"), otherwise the page's display step runs.
    void requestEnded(const QString &request, bool completed, RequestOutput &output);

    // The control that takes the focus when the page has been opened: the
    // first one that takes Tab, unless a page knows where the user goes on.
    virtual QWidget *firstControl() const;
    void focusFirstControl();

    // Makes this page the current one of its page control.
    void makeCurrent();
    bool isCurrent() const;

Q_SIGNALS:
    // Asks the window for the page of this navigation entry, through the
    // navigation handler and its gates.
    void navigate(const QString &navName);

protected:
    // Installs the records of its own a request brought (before anything shows).
    virtual void installRecords(const QString &, RequestOutput &) {}
    // The page's display step after its request.
    virtual void showRequestOutcome(const QString &request, bool completed, RequestOutput &output);
    // The request gave up; the notice shows.
    virtual void showUnreachable();
    // 重试 on the unreachable notice: the page is entered again.
    virtual void retryAfterUnreachable() { Q_EMIT navigate(navName()); }
    // The empty label "lbl_<nav>_zwnr" and the unreachable notice of a data page.
    QLabel *addEmptyLabel(const QString &text);

    TMainState &state() const { return m_context.state; }
    TRequestPort &requests() const { return m_context.requests; }
    TWebShell &web() const { return m_context.web; }
    TBusyIndicator &busy() const { return m_context.busy; }
    void ShowMessage(const QString &text) const { m_context.showMessage(text); }

    QLabel *m_emptyLabel = nullptr;

private:
    TPageContext m_context;
    TUnreachableNotice *m_notice = nullptr;
    bool m_wasCurrent = false;
};
