#pragma once

// An embedded browser: a view on one shared, persistent profile with the
// operations the client uses (load an address, load a text as the document,
// run a script in the main frame, read the main frame's address) and its
// events, delivered on the user-interface thread:
//   loadStart  - the main frame's committed address changed (also for a
//                fragment change), or a load succeeded whose address was
//                not reported at its commit (a reload);
//   loadEnd    - a page load ended, once per page, after its frames;
//   jsDialog   - a JavaScript dialog, when dialogs are intercepted.

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

class QWebEngineLoadingInfo;
class TLoadingCover;
class QWebEngineProfile;
class TStoppedNotice;

class TChromiumPage : public QWebEnginePage
{
    Q_OBJECT
public:
    TChromiumPage(QWebEngineProfile *profile, QObject *parent);

    // When set, every dialog is reported through jsDialog and none is shown;
    // the page's script goes on at once.
    void setInterceptDialogs(bool intercept) { m_intercept = intercept; }

Q_SIGNALS:
    void jsDialog(const QString &message);

protected:
    void javaScriptAlert(const QUrl &origin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &origin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &origin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    // Console messages go to the "quillmoor.web" log with their source.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;

private:
    bool m_intercept = false;
};

class TChromium : public QWebEngineView
{
    Q_OBJECT
public:
    TChromium(QWebEngineProfile *profile, const QString &name, QWidget *parent);

    void loadAddress(const QString &address);
    void loadDocument(const QString &html); // the address reads "about:blank"
    void runScript(const QString &script);
    QUrl mainFrameUrl() const;
    TChromiumPage *chromiumPage() const { return m_page; }
    // Dialogs of this browser's pages go to jsDialog, now and after a rest.
    void setInterceptDialogs(bool intercept);

    // For a browser whose page is never shown again once its tab is left
    // (every visit loads a new address): the page is blanked, so that its
    // document unloads as on any page change, and then dropped with what
    // it holds in the renderer; the next load or script makes a new page.
    // A page still loading rests once its load end is reported.  The
    // blanking is not reported through loadStart or loadEnd.
    void rest();
    // The page was dropped and nothing was loaded or run since.
    bool isResting() const { return m_rest == Rest::Dropped; }

    // Shows the loading page over this browser until a page other than
    // "about:blank" has loaded into it or failed to (or, for a page that
    // loads on slowly, a second after its address changed), the browser
    // rests or its renderer ends.
    void coverWithLoadingPage(const QString &html);
    bool isCovered() const;

    // A load of the page shown is under way.
    bool isLoading() const { return m_page && m_page->isLoading(); }
    // Pages loaded so far (tests and the statistics rule count them).
    int loadsRequested() const { return m_loadsRequested; }
    // The last load that ended failed (the view shows an error page under
    // the address it could not load).
    bool lastLoadFailed() const { return m_lastLoadFailed; }

    // When the renderer ends unexpectedly (a crash, killed for lack of
    // memory) the stopped notice covers the blank page it leaves, and the
    // page shown is loaded again once by itself; not from the third end
    // within a minute on (the notice stays with its button).  A browser
    // given a restart (the practice browser) offers that instead and loads
    // nothing by itself.  A page at rest or let go on purpose shows nothing.
    void offerRestart(const QString &title, const QString &button, std::function<void()> restart);
    // The renderer ended and no load asked for since has ended.
    bool hasStopped() const { return m_stop != Stop::None; }
    // Loads again the page shown when the renderer ended (重新加载).
    void reloadStopped();
    // No working page shows: the last load failed or the renderer ended.
    bool needsLoadAgain() const { return m_lastLoadFailed || hasStopped(); }

protected:
    void childEvent(QChildEvent *event) override;

Q_SIGNALS:
    void loadStart(TChromium *sender, const QUrl &url);
    void loadEnd(TChromium *sender);
    void jsDialog(TChromium *sender, const QString &message);

private:
    enum class Rest { Awake, Pending, Blanking, Dropped };
    // The renderer ended: the notice shows; then a load was asked for.
    enum class Stop { None, Shown, Reloading };

    void attachPage(TChromiumPage *page);
    void replacePage();
    void wake();
    void beginLoad();
    void pageLoading(const QWebEngineLoadingInfo &info);
    void rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status);
    bool recordRendererEnd();
    QUrl stoppedAddress() const;
    void stoppedNoticeClicked();

    QWebEngineProfile *m_profile;
    TChromiumPage *m_page = nullptr;
    bool m_interceptDialogs = false;
    Rest m_rest = Rest::Awake;
    int m_loadsRequested = 0;
    QUrl m_reportedUrl; // reported by urlChanged during the current load
    bool m_lastLoadFailed = false;
    QString m_lastAddress; // the last address asked for but about:blank

    TStoppedNotice *m_notice = nullptr;
    QPointer<TLoadingCover> m_cover; // while it covers
    Stop m_stop = Stop::None;
    QElapsedTimer m_clock;
    QList<qint64> m_rendererEnds; // m_clock times of the recent ends
    struct Restart
    {
        QString title, button;
        std::function<void()> action;
    } m_restart;
};

// Runs the web engine in Chinese (its error pages included); called by
// CreateSharedProfile, before the engine starts.
void UseChineseWebEngine();

// The one profile the four browsers share: named and persistent (cache,
// storage, persistent cookies), pages asked for in Chinese.  Session
// cookies live in memory only, so the site's sign-in ends with the client
// as the client's own does: every start begins signed out on both sides.
QWebEngineProfile *CreateSharedProfile(QObject *parent);
