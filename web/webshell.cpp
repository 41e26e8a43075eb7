#include "web/webshell.h"

#include "core/server/session.h"
#include "core/settings/appinfo.h"
#include "core/settings/inifile.h"
#include "core/web/weburls.h"
#include "web/tchromium.h"
#include "widgets/busyindicator.h"
#include "widgets/stackpage.h"

#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineProfile>

TWebShell::TWebShell(TSession &session, TBusyIndicator &busy, QWidget *practicePage, QObject *parent)
    : QObject(parent), m_session(session), m_busy(busy), m_practicePage(practicePage),
      m_profile(CreateSharedProfile(nullptr))
{
    chrmfmx_grzx = new TChromium(m_profile, QStringLiteral("chrmfmx_grzx"), nullptr);
    chrmfmx_Test = new TChromium(m_profile, QStringLiteral("chrmfmx_Test"), practicePage);
    auto *layout = new QVBoxLayout(practicePage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chrmfmx_Test);
    chrmfmx_tjfx = new TChromium(m_profile, QStringLiteral("chrmfmx_tjfx"), nullptr);
    chrmfmx_Help = new TChromium(m_profile, QStringLiteral("chrmfmx_Help"), nullptr);

    chrmfmx_grzx->setInterceptDialogs(true);
    // A practice page posted through the transfer page has no address to
    // load again, and a reload would lose the practice anyway: the launch
    // that opened it is offered instead.
    chrmfmx_Test->offerRestart(QStringLiteral("练习已中断"), QStringLiteral("重新开始练习"),
                               [this] { RelaunchPractice(); });
    for (TChromium *b : {chrmfmx_Test, chrmfmx_grzx})
        connect(b, &TChromium::loadStart, this, &TWebShell::chrmfmx_grzxLoadStart);
    for (TChromium *b : {chrmfmx_tjfx, chrmfmx_Test, chrmfmx_grzx})
        connect(b, &TChromium::loadEnd, this, &TWebShell::chrmfmx_grzxLoadEnd);
    connect(chrmfmx_grzx, &TChromium::jsDialog, this, &TWebShell::chrmfmx_grzxJsdialog);
}

TWebShell::~TWebShell()
{
    // The pages must be gone before the profile they use.
    for (TChromium *browser : {chrmfmx_grzx, chrmfmx_Test, chrmfmx_tjfx, chrmfmx_Help})
        delete browser;
    delete m_profile;
}

namespace {

// The first field of a form that the user can type into.
const char kFocusFirstField[] =
    "(function () { var f = document.querySelector('input:not([type=hidden]):not([disabled])');"
    "  if (f) f.focus(); })();";

} // namespace

// The loading page covers the browser while the caller loads the real page
// into it: the two load side by side.  A browser that shows a page is
// cleared first, so that its document unloads before the next one is asked
// for; a fresh or resting one has nothing to clear.
void TWebShell::ShowLoadingPage(TChromium *browser)
{
    if (!browser->isResting() && !browser->mainFrameUrl().isEmpty())
        browser->loadAddress(QStringLiteral("about:blank"));
    // The page loaded next counts as new, as after any change of page, even
    // when its address is the last one seen.
    if (!m_session.isNowUser())
        OldURL = QStringLiteral("about:blank");
    if (Memo_loading_html.isEmpty())
        Memo_loading_html = LoadingPageHtml();
    if (m_showLoadingPage)
        browser->coverWithLoadingPage(Memo_loading_html);
}

void TWebShell::restBrowsersOutside(const QWidget *shownPage)
{
    if (!m_restBrowsers)
        return;
    for (TChromium *browser : {chrmfmx_Test, chrmfmx_tjfx, chrmfmx_grzx})
        if (!shownPage || !shownPage->isAncestorOf(browser))
            browser->rest();
}

void TWebShell::ShowSignInTip()
{
    // The site's own scripts draw the tip: while the personal centre has no
    // loaded page of the site (the loading page, the sign-in page on its
    // way), the tip waits for that page's load end.
    const QString address = chrmfmx_grzx->mainFrameUrl().toString();
    if (chrmfmx_grzx->isLoading() || chrmfmx_grzx->needsLoadAgain() || address.isEmpty() ||
        address == QLatin1String("about:blank")) {
        m_signInTipPending = true;
        return;
    }
    chrmfmx_grzx->runScript(SignInTipScript());
}

void TWebShell::LaunchPracticeByAddress(const QString &testclassid, const QString &action, const QString &testids)
{
    m_lastLaunch = [=, this] { LaunchPracticeByAddress(testclassid, action, testids); };
    SelectStackPage(m_practicePage);
    m_session.chapterRefresh().practiceLaunched(action);
    m_busy.show();
    chrmfmx_Test->setFocus(Qt::OtherFocusReason); // the keyboard goes on in the practice
    ShowLoadingPage(chrmfmx_Test);
    chrmfmx_Test->loadAddress(MakePracticeUrl(QString::number(m_session.TestAppId()), testclassid, action, testids,
                                              QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("all")));
    m_busy.startPageLoadLimit();
}

void TWebShell::LaunchPracticeByTransferPage(const QString &testclassid, const QString &scores,
                                             const QString &testtypeids, const QString &testnums)
{
    m_lastLaunch = [=, this] { LaunchPracticeByTransferPage(testclassid, scores, testtypeids, testnums); };
    SelectStackPage(m_practicePage);
    chrmfmx_Test->setFocus(Qt::OtherFocusReason);
    chrmfmx_Test->loadAddress(QStringLiteral("about:blank"));
    chrmfmx_Test->loadDocument(MakeTransferPage(QString::number(m_session.TestAppId()), testclassid,
                                                QStringLiteral("practice"), QStringLiteral("-1"), scores,
                                                testtypeids, testnums));
}

void TWebShell::RelaunchPractice()
{
    // A copy: the launch records itself anew while it runs.
    if (const std::function<void()> launch = m_lastLaunch)
        launch();
}

void TWebShell::chrmfmx_grzxLoadStart(TChromium *sender, const QUrl &url)
{
    if (m_session.isNowUser())
        return;
    const QString address = MarkerAddress(url.isValid() ? url : sender->mainFrameUrl());
    if (address == OldURL)
        return;
    OldURL = address;
    switch (FindMarker(address)) {
    case PageMarker::Home:
        Q_EMIT homeRequested();
        break;
    case PageMarker::LoginOut:
        m_session.setUserId(-1);
        break;
    case PageMarker::LoginOk:
        if (const auto marker = ParseSignInMarker(address))
            Q_EMIT signedIn(*marker); // a malformed marker changes nothing
        break;
    case PageMarker::GoTestClass:
        sender->loadAddress(QStringLiteral("about:blank"));
        Q_EMIT chaptersRequested();
        break;
    case PageMarker::None:
        break;
    }
}

void TWebShell::chrmfmx_grzxLoadEnd(TChromium *sender)
{
    const QString address = sender->mainFrameUrl().toString();
    if (address != QLatin1String("about:blank"))
        m_busy.pageLoaded();
    if (m_signInTipPending && address != QLatin1String("about:blank") && !sender->needsLoadAgain()) {
        m_signInTipPending = false;
        sender->runScript(SignInTipScript());
    }
    if (!IsSignInPage(address))
        return;
    const LoginInfo info = LoadLoginInfo(m_session.appInfoFile());
    sender->runScript(FillUserNameScript(info.userName));
    sender->runScript(FillPassWordScript(info.passWord));
    sender->runScript(FillRememberScript(info.isRemembe));
    // The user types the name next: the page's first field and the view
    // take the focus.
    sender->runScript(QLatin1String(kFocusFirstField));
    if (sender->isVisible())
        sender->setFocus(Qt::OtherFocusReason);
}

void TWebShell::chrmfmx_grzxJsdialog(TChromium *, const QString &message)
{
    const auto credentials = ParseCredentialMessage(message);
    if (!credentials)
        return; // not a credential message: nothing is stored
    try {
        SaveLoginInfo(m_session.appInfoFile(), credentials->userName, credentials->passWord, credentials->remember);
    } catch (const IniWriteError &) {
        Q_EMIT settingsNotSaved(); // the stored credentials stay as they were
    } catch (const std::exception &) {
        // A remember flag that is neither true nor false: nothing is stored.
    }
}
