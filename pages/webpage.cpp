#include "pages/webpage.h"

#include "web/tchromium.h"
#include "web/webshell.h"
#include "widgets/busyindicator.h"

#include <QVBoxLayout>

#include <utility>

TWebPage::TWebPage(const QString &name, const TPageContext &context, TChromium *browser,
                   std::function<QString()> address, QWidget *parent)
    : TPage(name, context, parent), m_browser(browser), m_address(std::move(address))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
}

void TWebPage::preload()
{
    if (m_browser->loadsRequested() > 0)
        return; // only into a fresh browser
    m_preloaded = m_address();
    m_preloadEnded = false;
    // The view counts itself as loading only once the load has started,
    // some event turns after it was asked for.
    connect(m_browser, &TChromium::loadEnd, this, [this] { m_preloadEnded = true; },
            Qt::SingleShotConnection);
    m_browser->loadAddress(m_preloaded);
}

// Whether the address loaded ahead is the one to show and loaded, or is
// loading, as it should: not when it failed, its renderer ended, or the
// address has changed since (another user, another subject).
bool TWebPage::takePreloaded()
{
    const QString preloaded = std::exchange(m_preloaded, QString());
    return !preloaded.isEmpty() && preloaded == m_address() && !m_browser->needsLoadAgain() &&
           !m_browser->isResting();
}

void TWebPage::enter()
{
    if (takePreloaded()) {
        makeCurrent();
        if (m_preloadEnded) {
            busy().hide();
            return;
        }
        web().CoverWhileLoading(m_browser);
        busy().startPageLoadLimit();
        return;
    }
    const QString target = m_address();
    // Not loaded again while it shows the page; a page that failed to load
    // (an error page under the same address) or whose renderer ended is
    // loaded again.
    if (isCurrent() && m_browser->mainFrameUrl().toString() == target && !m_browser->needsLoadAgain()) {
        busy().hide();
        return;
    }
    makeCurrent();
    web().ShowLoadingPage(m_browser);
    m_browser->loadAddress(target);
    busy().startPageLoadLimit();
}

TRandomPracticePage::TRandomPracticePage(const TPageContext &context, QWidget *parent)
    : TPage(QStringLiteral("tbtm_sjlx"), context, parent)
{
}

void TRandomPracticePage::enter()
{
    web().LaunchPracticeByAddress(QStringLiteral("-1"), QStringLiteral("rand"), QStringLiteral("-1"));
}
