#include "web/loadingcover.h"

#include <QEvent>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {
// The loading page's own background, shown before its first frame.
const QColor kLoadingBackground(0xE8, 0xF2, 0xFC);
} // namespace

TLoadingCover::TLoadingCover(QWebEngineProfile *profile, const QString &html, QWidget *browser)
    : QWebEngineView(browser)
{
    setObjectName(browser->objectName() + QStringLiteral("_loading"));
    setAccessibleName(QStringLiteral("正在加载"));
    setContextMenuPolicy(Qt::NoContextMenu);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents); // clicks are not for the loading page
    m_liftTimer.setSingleShot(true);
    connect(&m_liftTimer, &QTimer::timeout, this, &TLoadingCover::lift);
    browser->installEventFilter(this);

    auto *page = new QWebEnginePage(profile, this); // deleted with the view
    page->setBackgroundColor(kLoadingBackground);
    setPage(page);
    page->setHtml(html, QUrl(QStringLiteral("about:blank")));
    setGeometry(browser->rect());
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
    // Not at once: this may run inside a signal of the browser's page.
    deleteLater();
}

bool TLoadingCover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}
