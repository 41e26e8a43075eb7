#pragma once

// A page of the main window's page control `tbc_Client`.  A page builds its
// own controls, registers the requests whose outcome it shows, runs them
// and keeps their records; it reaches the rest of the client through its
// context and asks the window for a page change with `navigate`.

#include "core/server/requests.h"

#include <QWidget>

#include <functional>

class QLabel;
class TBusyIndicator;
class TPracticeLauncher;
class TSession;
class TUnreachableNotice;


// What a page reaches the rest of the client through: narrow enough for a
// test to build a page with stand-ins and no web engine.
struct TPageContext
{
    TSession &session;
    TRequests &requests;
    TPracticeLauncher &web;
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
    // The page opens a web page when entered: the busy indicator stays
    // until that page has loaded.  Other pages have done their work when
    // enter() returns.
    virtual bool opensWebPage() const { return false; }
    // Another page took this one's place in the page control (a page of the
    // strip, or the practice page).
    virtual void leave() {}
    // Places the page's controls in a page of this size.
    virtual void layoutPage(int width, int height);
    // A subject was chosen or another user signed in: what was built for
    // the last one goes.
    virtual void forgetSubject() {}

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
    // Registers a request whose outcome this page shows.  `start` takes what
    // the request needs as it starts and returns its work (worker thread);
    // once the wait has ended `install` takes the records the work stored
    // (default ones when it stored none) and `display` runs the display step
    // (`completed` false: it gave up).  The page's own list request
    // (its navigation name) that gave up shows the unreachable notice
    // instead of its display step: a failure must not read as "no data".
    template <class Records>
    void addRequest(const QString &name, std::function<TRecordWork<Records>()> start,
                    std::function<void(Records &)> install, std::function<void(bool completed)> display)
    {
        requests().registerRequest(
            name, MakeRequestHandler<Records>(
                      [this, name, start = std::move(start)](const QString &) {
                          requestStarting(name);
                          return start();
                      },
                      [this, name, install = std::move(install), display = std::move(display)](bool completed,
                                                                                               Records &records) {
                          install(records);
                          requestEnded(name, completed, display);
                          return false;
                      }));
    }
    // The request gave up; the notice shows.
    virtual void showUnreachable();
    // 重试 on the unreachable notice: the page is entered again.
    virtual void retryAfterUnreachable() { Q_EMIT navigate(navName()); }
    // The empty label "lbl_<nav>_zwnr" and the unreachable notice of a data page.
    QLabel *addEmptyLabel(const QString &text);

    TSession &session() const { return m_context.session; }
    TRequests &requests() const { return m_context.requests; }
    TPracticeLauncher &web() const { return m_context.web; }
    TBusyIndicator &busy() const { return m_context.busy; }
    void ShowMessage(const QString &text) const { m_context.showMessage(text); }

    QLabel *m_emptyLabel = nullptr;

private:
    // A request of this page starts: an earlier failure notice goes, the
    // outcome of this request decides.
    void requestStarting(const QString &request);
    void requestEnded(const QString &request, bool completed, const std::function<void(bool)> &display);

    TPageContext m_context;
    TUnreachableNotice *m_notice = nullptr;
    bool m_wasCurrent = false;
};
