#include "tchromium.h"

#include <QLoggingCategory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

Q_LOGGING_CATEGORY(lcWeb, "quillmoor.web", QtWarningMsg)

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
    : QWebEngineView(parent), m_page(new TChromiumPage(profile, this))
{
    setObjectName(name);
    setPage(m_page);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        m_reportedUrl = url;
        Q_EMIT loadStart(this, url);
    });
    // A load that succeeds is a second source of "load start" for the loads
    // whose address did not change (a reload, a redirect back to the page
    // shown).  A load already reported at its commit is not reported again:
    // other browsers' addresses may have been seen in between, and a repeat
    // would then act on the page's markers a second time.
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        switch (info.status()) {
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
    });
    connect(m_page, &TChromiumPage::jsDialog, this,
            [this](const QString &message) { Q_EMIT jsDialog(this, message); });
}

void TChromium::loadAddress(const QString &address)
{
    ++m_loadsRequested;
    m_page->load(QUrl(address));
}

void TChromium::loadDocument(const QString &html)
{
    m_page->setHtml(html, QUrl(QStringLiteral("about:blank")));
}

void TChromium::runScript(const QString &script)
{
    m_page->runJavaScript(script);
}

QUrl TChromium::mainFrameUrl() const
{
    return m_page->url();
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
    // The four browsers show pages of one site: one renderer process serves
    // them all instead of one each (some 40 MiB apiece).  A process model
    // given by the user stays.
    if (!flags.contains("--process-per-") && !flags.contains("--single-process"))
        add("--process-per-site");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

QWebEngineProfile *CreateSharedProfile(QObject *parent)
{
    UseChineseWebEngine();
    auto *profile = new QWebEngineProfile(QStringLiteral("quillmoor"), parent);
    profile->setHttpAcceptLanguage(QStringLiteral("zh-CN,zh;q=0.9"));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    return profile;
}
