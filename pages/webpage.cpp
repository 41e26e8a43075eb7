#include "pages/webpage.h"

#include "web/tchromium.h"
#include "web/practicelauncher.h"
#include "widgets/busyindicator.h"

#include <QVBoxLayout>

TWebPage::TWebPage(const QString &name, const TPageContext &context, TChromium *browser,
                   std::function<QString()> address, QWidget *parent)
    : TPage(name, context, parent), m_browser(browser), m_address(std::move(address))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
}

void TWebPage::enter()
{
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
