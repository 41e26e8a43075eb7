#include "loadingcover.h"

#include <QEvent>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {
// The loading page's own background, shown before its first frame.
const QColor kLoadingBackground(0xE8, 0xF2, 0xFC);
} // namespace

TLoadingCover::TLoadingCover(QWebEngineProfile *profile, QWidget *browser)
    : QWebEngineView(browser), m_profile(profile)
{
    setObjectName(browser->objectName() + QStringLiteral("_loading"));
    setAccessibleName(QStringLiteral("正在加载"));
    setContextMenuPolicy(Qt::NoContextMenu);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents); // clicks are not for the loading page
    hide();
    browser->installEventFilter(this);
    m_liftTimer.setSingleShot(true);
    connect(&m_liftTimer, &QTimer::timeout, this, &TLoadingCover::lift);
}

void TLoadingCover::cover(const QString &html)
{
    m_liftTimer.stop();
    dropPage();
    m_page = new QWebEnginePage(m_profile, this);
    m_page->setBackgroundColor(kLoadingBackground);
    setPage(m_page);
    m_page->setHtml(html, QUrl(QStringLiteral("about:blank")));
    setGeometry(parentWidget()->rect());
    show();
    raise();
}

void TLoadingCover::liftAfter(int ms)
{
    if (!isHidden() && !m_liftTimer.isActive())
        m_liftTimer.start(ms);
}

void TLoadingCover::lift()
{
    m_liftTimer.stop();
    if (isHidden())
        return;
    hide();
    dropPage(); // the loading page's renderer is not kept for the next cover
}

void TLoadingCover::dropPage()
{
    if (!m_page)
        return;
    QWebEnginePage *old = m_page;
    m_page = nullptr;
    setPage(nullptr);
    old->deleteLater(); // not from inside one of its own signals
}

bool TLoadingCover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}
