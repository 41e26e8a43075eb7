#pragma once

// The web side of the client: the browser profile, the four browsers, the
// loading page, the two ways of launching a practice page and the handling
// of the service's pages (page markers, the sign-in form, the credentials
// it reports).  What a page of the service asks of the client it tells by
// signals: a user signed in, go to the home page, go to the chapters.

#include "core/web/pageevents.h"
#include "web/practicelauncher.h"

#include <QObject>
#include <QString>

#include <functional>

class QUrl;
class QWebEngineProfile;
class QWidget;
class TBusyIndicator;
class TChromium;
class TSession;

class TWebShell : public QObject, public TPracticeLauncher
{
    Q_OBJECT
public:
    // `practicePage` is the page `tbtm_web` where practice pages show.
    TWebShell(TSession &session, TBusyIndicator &busy, QWidget *practicePage, QObject *parent);
    ~TWebShell() override;

    // The personal centre, practice, statistics and guide browsers; the
    // pages that show them take them into their layouts.
    TChromium *chrmfmx_grzx = nullptr;
    TChromium *chrmfmx_Test = nullptr;
    TChromium *chrmfmx_tjfx = nullptr;
    TChromium *chrmfmx_Help = nullptr;

    void ShowLoadingPage(TChromium *browser) override;
    // Asks the sign-in page to remind the user to sign in.
    void ShowSignInTip();
    // The practice page at its address, in `chrmfmx_Test`.
    void LaunchPracticeByAddress(const QString &testclassid, const QString &action, const QString &testids) override;
    void LaunchPracticeByTransferPage(const QString &testclassid, const QString &scores,
                                      const QString &testtypeids, const QString &testnums) override;
    // The last practice launch once more (its page stopped: 重新开始练习).
    void RelaunchPractice();

    void chrmfmx_grzxLoadStart(TChromium *sender, const QUrl &url);
    void chrmfmx_grzxLoadEnd(TChromium *sender);
    void chrmfmx_grzxJsdialog(TChromium *sender, const QString &message);

    // The practice, statistics and personal-centre browsers outside the
    // page now shown rest: a visit to their page always loads it anew.  The
    // guide browser keeps its page.
    void restBrowsersOutside(const QWidget *shownPage);
    // Off: every browser keeps its last page (a reference for measuring).
    void setRestingBrowsers(bool rest) { m_restBrowsers = rest; }

    // Off: no loading page covers a browser while it loads (tests that look
    // at the browsers only).
    void setShowLoadingPage(bool show) { m_showLoadingPage = show; }

Q_SIGNALS:
    void signedIn(const SignInMarker &marker);
    void homeRequested();
    void chaptersRequested();
    // AppInfo.ini could not be written.
    void settingsNotSaved();

private:
    TSession &m_session;
    // The last address whose load start was handled.
    QString OldURL;
    // The loading page's text, read once.
    QString Memo_loading_html;
    bool m_restBrowsers = true;
    bool m_signInTipPending = false; // asked for before a page of the site had loaded
    TBusyIndicator &m_busy;
    QWidget *m_practicePage;
    QWebEngineProfile *m_profile;
    bool m_showLoadingPage = true;
    std::function<void()> m_lastLaunch;
};
