#include "web/tchromium.h"

#include "core/web/pageevents.h"
#include "web/loadingcover.h"
#include "web/stoppednotice.h"
#include "widgets/freedmemory.h"

#include <QChildEvent>
#include <QLoggingCategory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

Q_LOGGING_CATEGORY(lcWeb, "quillmoor.web", QtWarningMsg)

namespace {

// A page whose address has changed but that has not finished loading shows
// from this long after the change, as it comes.
constexpr int kCoverAfterAddressMs = 1000;

bool IsBlank(const QUrl &url)
{
    return url.isEmpty() || url == QUrl(QStringLiteral("about:blank"));
}

// Three ends of the renderer within a minute make a crash loop: loading
// the page again by itself would only end it again.
constexpr int kCrashLoopEnds = 3;
constexpr qint64 kCrashLoopWindowMs = 60 * 1000;

QString StopReason(QWebEnginePage::RenderProcessTerminationStatus status)
{
    switch (status) {
    case QWebEnginePage::KilledTerminationStatus:
        return QStringLiteral("页面被系统关闭，可能是内存不足。");
    case QWebEnginePage::CrashedTerminationStatus:
        return QStringLiteral("页面意外崩溃。");
    default:
        return QStringLiteral("页面意外退出。");
    }
}

} // namespace

TChromiumPage::TChromiumPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
}

void TChromiumPage::javaScriptAlert(const QUrl &origin, const QString &msg)
{
    if (!m_intercept)
        return QWebEnginePage::javaScriptAlert(origin, msg);
    Q_EMIT jsDialog(msg);
}

bool TChromiumPage::javaScriptConfirm(const QUrl &origin, const QString &msg)
{
    if (!m_intercept)
        return QWebEnginePage::javaScriptConfirm(origin, msg);
    Q_EMIT jsDialog(msg);
    return true;
}

bool TChromiumPage::javaScriptPrompt(const QUrl &origin, const QString &msg,
                                     const QString &defaultValue, QString *result)
{
    if (!m_intercept)
        return QWebEnginePage::javaScriptPrompt(origin, msg, defaultValue, result);
    Q_EMIT jsDialog(msg);
    *result = defaultValue;
    return true;
}

void TChromiumPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                             int lineNumber, const QString &sourceID)
{
    const QString where = sourceID + QLatin1Char(':') + QString::number(lineNumber);
    if (level == ErrorMessageLevel)
        qCWarning(lcWeb, "%s: %s", qPrintable(where), qPrintable(message));
    else
        qCInfo(lcWeb, "%s: %s", qPrintable(where), qPrintable(message));
}

TChromium::TChromium(QWebEngineProfile *profile, const QString &name, QWidget *parent)
    : QWebEngineView(parent), m_profile(profile)
{
    setObjectName(name);
    setContextMenuPolicy(Qt::NoContextMenu);
    m_notice = new TStoppedNotice(name.section(QLatin1Char('_'), 1), this);
    connect(m_notice, &TStoppedNotice::buttonClicked, this, &TChromium::stoppedNoticeClicked);
    m_clock.start();
    attachPage(new TChromiumPage(profile, this));
}

void TChromium::attachPage(TChromiumPage *page)
{
    m_page = page;
    m_page->setInterceptDialogs(m_interceptDialogs);
    setPage(m_page);
    connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        if (m_rest == Rest::Blanking)
            return;
        m_reportedUrl = url;
        if (m_cover && !IsBlank(url))
            m_cover->liftAfter(kCoverAfterAddressMs);
        Q_EMIT loadStart(this, url);
    });
    connect(m_page, &QWebEnginePage::loadingChanged, this, &TChromium::pageLoading);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &TChromium::rendererEnded);
    connect(m_page, &TChromiumPage::jsDialog, this,
            [this](const QString &message) { Q_EMIT jsDialog(this, message); });
}

void TChromium::pageLoading(const QWebEngineLoadingInfo &info)
{
    const QWebEngineLoadingInfo::LoadStatus status = info.status();
    const bool ended = status == QWebEngineLoadingInfo::LoadSucceededStatus ||
                       status == QWebEngineLoadingInfo::LoadFailedStatus;
    if (m_rest == Rest::Blanking) {
        // The blank page is in: the old document has unloaded.  The page
        // goes once this signal has returned.  (A load of the old page that
        // the blanking cut short ends here first.)
        if (ended && info.url() == QUrl(QStringLiteral("about:blank")))
            QMetaObject::invokeMethod(this, [this] {
                if (m_rest != Rest::Blanking)
                    return;
                replacePage();
                m_rest = Rest::Dropped;
            }, Qt::QueuedConnection);
        return;
    }
    // The page the cover waited for is there (or its error page).
    if (ended && m_cover && !IsBlank(info.url()))
        m_cover->lift();
    // The first load asked for after the renderer ended has ended: its page
    // (or the error page) shows in place of the notice.
    if (ended && m_stop == Stop::Reloading) {
        m_stop = Stop::None;
        m_notice->dismiss();
    }
    // A load that succeeds is a second source of "load start" for the loads
    // whose address did not change (a reload, a redirect back to the page
    // shown).  A load already reported at its commit is not reported again:
    // other browsers' addresses may have been seen in between, and a repeat
    // would then act on the page's markers a second time.
    switch (status) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_reportedUrl.clear();
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        if (info.url() != m_reportedUrl)
            Q_EMIT loadStart(this, info.url());
        m_reportedUrl.clear();
        m_lastLoadFailed = false;
        Q_EMIT loadEnd(this);
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        m_lastLoadFailed = true;
        Q_EMIT loadEnd(this);
        break;
    default:
        break;
    }
    // A rest that waits for this load: tried once the signal has returned,
    // when the page no longer counts itself as loading.
    if (m_rest == Rest::Pending && (ended || status == QWebEngineLoadingInfo::LoadStoppedStatus))
        QMetaObject::invokeMethod(this, [this] {
            if (m_rest != Rest::Pending || m_page->isLoading())
                return; // woken, or another load goes on and will end in turn
            m_rest = Rest::Awake;
            rest();
        }, Qt::QueuedConnection);
}

void TChromium::setInterceptDialogs(bool intercept)
{
    m_interceptDialogs = intercept;
    m_page->setInterceptDialogs(intercept);
}

void TChromium::rest()
{
    if (m_cover)
        m_cover->lift();
    // A page whose renderer ended has no document left to unload: it goes
    // at once (a load on it could end unreported).
    if (m_stop == Stop::Shown && m_rest == Rest::Awake) {
        replacePage();
        m_rest = Rest::Dropped;
    }
    m_stop = Stop::None; // not shown again: the next visit loads anew
    m_notice->dismiss();
    if (m_rest != Rest::Awake || (m_page->url().isEmpty() && !m_page->isLoading()))
        return; // resting already, or nothing was ever loaded
    if (m_page->isLoading()) {
        m_rest = Rest::Pending; // its load end is reported first (the busy indicator waits for it)
        return;
    }
    m_rest = Rest::Blanking;
    m_page->load(QUrl(QStringLiteral("about:blank")));
}

// A new page in place of the old one.  The old page is deleted later, not
// here: this may run while it is still delivering a signal.
void TChromium::replacePage()
{
    TChromiumPage *old = m_page;
    old->disconnect(this);
    old->setParent(nullptr); // the view would delete a page it owns at once
    attachPage(new TChromiumPage(m_profile, this));
    old->setParent(this); // gone with the view at the latest, before the profile
    m_reportedUrl.clear();
    m_lastLoadFailed = false;
    connect(old, &QObject::destroyed, [] { ReleaseFreedMemory(); });
    old->deleteLater();
}

void TChromium::wake()
{
    if (m_rest == Rest::Blanking)
        replacePage(); // the blanking is dropped with its page
    m_rest = Rest::Awake;
}

// A load asked for: wakes a resting page.  After the renderer's end the
// load goes to a new page (the old one's load events are not reliable
// after its renderer ended: a load end can go missing), and the notice
// stays until the load ends.
void TChromium::beginLoad()
{
    wake();
    if (m_stop == Stop::Shown) {
        replacePage();
        m_stop = Stop::Reloading;
    }
}

void TChromium::loadAddress(const QString &address)
{
    beginLoad();
    ++m_loadsRequested;
    if (address != QLatin1String("about:blank"))
        m_lastAddress = address;
    m_page->load(QUrl(address));
}

void TChromium::loadDocument(const QString &html)
{
    beginLoad();
    m_page->setHtml(html, QUrl(QStringLiteral("about:blank")));
}

void TChromium::runScript(const QString &script)
{
    wake();
    m_page->runJavaScript(script);
}

// A new page gets its own surface, a new child of the view, when it first
// renders: the loading page and the stopped notice stay above it.
void TChromium::childEvent(QChildEvent *event)
{
    QWebEngineView::childEvent(event);
    if (event->type() != QEvent::ChildAdded || !event->child()->isWidgetType())
        return;
    if (m_cover && event->child() != m_cover)
        m_cover->raise();
    if (m_notice && event->child() != m_notice)
        m_notice->raise();
}

void TChromium::coverWithLoadingPage(const QString &html)
{
    if (m_cover)
        m_cover->lift();
    m_cover = new TLoadingCover(m_profile, html, this);
    // The cover's surface and page are freed in blocks all over the heap.
    connect(m_cover, &QObject::destroyed, [] { ReleaseFreedMemory(); });
    m_notice->raise(); // a notice that shows stays above
}

bool TChromium::isCovered() const
{
    return m_cover && !m_cover->isHidden();
}

QUrl TChromium::mainFrameUrl() const
{
    return m_page->url();
}

void TChromium::offerRestart(const QString &title, const QString &button, std::function<void()> restart)
{
    m_restart = {title, button, std::move(restart)};
}

void TChromium::rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status)
{
    if (status == QWebEnginePage::NormalTerminationStatus || m_rest != Rest::Awake)
        return; // let go on purpose, or a page going to rest: nothing was lost
    if (m_cover)
        m_cover->lift(); // the notice tells what happened instead
    const bool looping = recordRendererEnd();
    m_stop = Stop::Shown;
    const QString reason = StopReason(status);
    if (m_restart.action) {
        m_notice->showNotice(m_restart.title, reason, m_restart.button);
        return;
    }
    const QString reload = QStringLiteral("重新加载");
    if (looping || stoppedAddress().isEmpty()) {
        m_notice->showNotice(QStringLiteral("页面已停止响应"),
                             reason + QLatin1Char('\n') +
                                 (looping ? QStringLiteral("短时间内多次停止响应，请稍后点击“重新加载”。")
                                          : QStringLiteral("请点击“重新加载”。")),
                             reload);
        return;
    }
    m_notice->showNotice(QStringLiteral("页面已停止响应"), reason + QStringLiteral("\n正在重新加载……"), reload);
    // Not from inside the page's own signal.
    QMetaObject::invokeMethod(this, [this] {
        if (m_stop == Stop::Shown)
            reloadStopped();
    }, Qt::QueuedConnection);
}

// Records an end of the renderer; true from the third within a minute on.
bool TChromium::recordRendererEnd()
{
    const qint64 now = m_clock.elapsed();
    m_rendererEnds.append(now);
    while (now - m_rendererEnds.first() > kCrashLoopWindowMs)
        m_rendererEnds.removeFirst();
    return m_rendererEnds.size() >= kCrashLoopEnds;
}

// The page that showed: its address, or the last one asked for when the
// renderer ended before that loaded (the address reads about:blank under the
// loading page).  A page marker in it is not sent again.
QUrl TChromium::stoppedAddress() const
{
    QUrl address = m_page->url();
    if (address.isEmpty() || address == QUrl(QStringLiteral("about:blank")))
        address = QUrl(m_lastAddress);
    if (FindMarker(MarkerAddress(address)) != PageMarker::None)
        address = address.adjusted(QUrl::RemoveFragment);
    return address;
}

void TChromium::reloadStopped()
{
    const QUrl address = stoppedAddress();
    if (!address.isEmpty())
        loadAddress(address.toString(QUrl::FullyEncoded));
}

void TChromium::stoppedNoticeClicked()
{
    if (m_restart.action)
        m_restart.action();
    else
        reloadStopped();
}

void UseChineseWebEngine()
{
    // Chromium's own pages (the error page of a site that cannot be reached)
    // follow its --lang switch, which otherwise comes from the process
    // locale: English under a C or English locale.  Read once, when the web
    // engine starts, so this must run before the first profile or view.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const auto add = [&flags](const char *flag) {
        if (!flags.isEmpty())
            flags += ' ';
        flags += flag;
    };
    if (!flags.contains("--lang="))
        add("--lang=zh-CN");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

QWebEngineProfile *CreateSharedProfile(QObject *parent)
{
    UseChineseWebEngine();
    auto *profile = new QWebEngineProfile(QStringLiteral("quillmoor"), parent);
    profile->setHttpAcceptLanguage(QStringLiteral("zh-CN,zh;q=0.9"));
    // The site signs in with a session cookie; kept on disk it would sign
    // the site in after a restart while the client, which learns its user
    // from the sign-in page only, starts signed out.  Session cookies that an
    // earlier version stored are dropped when the cookie store opens.
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    return profile;
}
