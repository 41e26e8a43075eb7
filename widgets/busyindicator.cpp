/*
 * Pairs a 96-pixel animated indicator over the main window with a single-shot page-load timer.
 * show and place raise it above its siblings, and isBusy needs it visible and carrying the wait
 * hint as tooltip, which setWaitHint sets. A launch starts the timer and pageLoaded hides the
 * indicator and stops it. On timeout the indicator hides unless waits are counted, in which case
 * the timer runs one more interval.
 */
#include "widgets/busyindicator.h"

#include "widgets/accessibility.h"
#include "widgets/tanindicator.h"

#include <QTimer>

namespace {
const QString &WaitHint()
{
    static const QString text = QStringLiteral("等待");
    return text;
}
} // namespace

TBusyIndicator::TBusyIndicator(QWidget *window)
    : QObject(window), m_indicator(new TAniIndicator(window)), m_pageLoadLimit(new QTimer(this))
{
    m_indicator->setObjectName(QStringLiteral("AniIndicator1"));
    m_indicator->resize(96, 96);
    m_indicator->hide();
    m_indicator->setAccessibleName(WaitHint());
    AnnounceWhenShown(m_indicator);
    m_pageLoadLimit->setSingleShot(true);
    m_pageLoadLimit->setInterval(30000);
    connect(m_pageLoadLimit, &QTimer::timeout, this, &TBusyIndicator::pageLoadLimitReached);
}

void TBusyIndicator::show()
{
    m_indicator->show();
    m_indicator->raise();
}

void TBusyIndicator::hide()
{
    m_indicator->hide();
}

bool TBusyIndicator::isShown() const
{
    return !m_indicator->isHidden();
}

bool TBusyIndicator::isBusy() const
{
    return m_indicator->isVisible() && m_indicator->toolTip() == WaitHint();
}

void TBusyIndicator::setWaitHint()
{
    m_indicator->setToolTip(WaitHint());
}

void TBusyIndicator::place(int windowWidth, int windowHeight)
{
    m_indicator->move((windowWidth - m_indicator->width()) / 2, (windowHeight - m_indicator->height()) / 2);
    m_indicator->raise();
}

void TBusyIndicator::startPageLoadLimit()
{
    m_pageLoadLimit->start();
}

void TBusyIndicator::pageLoaded()
{
    hide();
    m_pageLoadLimit->stop();
}

void TBusyIndicator::setPageLoadLimit(int ms)
{
    m_pageLoadLimit->setInterval(ms);
}

void TBusyIndicator::pageLoadLimitReached()
{
    if (m_indicator->isHidden())
        return;
    // With one request counted at the 30 s timeout, the check comes again at 60 s; endWait by
    // itself never hides the indicator.
    if (m_waits > 0)
        m_pageLoadLimit->start();
    else
        hide();
}
