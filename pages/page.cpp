/*
 * Base behaviour for pages held in a QStackedWidget. It calls leave when the page stops being
 * current, lays out the empty label and the unreachable notice, and routes request outcomes. A
 * failed request named after the page shows the notice; every other outcome runs the page's
 * display step.
 */
#include "pages/page.h"

#include "widgets/accessibility.h"
#include "widgets/stackpage.h"
#include "widgets/unreachablenotice.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>

TPage::TPage(const QString &name, const TPageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(name);
    // Leaving is tracked only under a stacked widget; m_wasCurrent starts false, so leave runs
    // only after the page has once been current.
    if (auto *pages = qobject_cast<QStackedWidget *>(parent)) {
        connect(pages, &QStackedWidget::currentChanged, this, [this] {
            const bool current = isCurrent();
            if (m_wasCurrent && !current)
                leave();
            m_wasCurrent = current;
        });
    }
}

void TPage::layoutPage(int width, int height)
{
    // The empty label covers the whole page and is raised above the page's other controls.
    if (m_emptyLabel) {
        m_emptyLabel->setGeometry(0, 0, width, height);
        m_emptyLabel->raise();
    }
    if (m_notice)
        m_notice->placeInPage();
}

void TPage::requestStarting(const QString &request)
{
    // Only the page's own request, named like its navigation name, hides the notice, and only on
    // pages that made one with addEmptyLabel.
    if (m_notice && request == navName())
        m_notice->hide(); // tried again: the outcome of this request decides
}

void TPage::requestEnded(const QString &request, bool completed, const std::function<void(bool)> &display)
{
    // A completed request, or one with another name, goes to the display step even on a page with
    // a notice.
    if (m_notice && request == navName() && !completed) {
        showUnreachable();
        return;
    }
    display(completed);
}

void TPage::showUnreachable()
{
    m_notice->placeInPage();
    m_notice->show();
}

QLabel *TPage::addEmptyLabel(const QString &text)
{
    m_emptyLabel = new QLabel(text, this);
    m_emptyLabel->setObjectName(QStringLiteral("lbl_%1_zwnr").arg(navName()));
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(42);
    m_emptyLabel->setFont(font);
    m_emptyLabel->setStyleSheet(QStringLiteral("color: #A9A9A9;"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->hide();
    AnnounceWhenShown(m_emptyLabel);
    // 重试 runs the page's request again: the search its search, the other
    // pages their entry.
    m_notice = new TUnreachableNotice(navName(), this);
    connect(m_notice, &TUnreachableNotice::retryClicked, this, [this] { retryAfterUnreachable(); });
    return m_emptyLabel;
}

QWidget *TPage::firstControl() const
{
    // The first child in findChildren order that takes Tab wins; isVisibleTo(this) lets the page
    // find it while the page itself is still hidden.
    for (QWidget *w : findChildren<QWidget *>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this))
            return w;
    return nullptr;
}

void TPage::focusFirstControl()
{
    // The focus moves only when the control is actually on screen.
    if (QWidget *control = firstControl(); control && control->isVisible())
        control->setFocus(Qt::OtherFocusReason);
}

void TPage::makeCurrent()
{
    SelectStackPage(this);
}

bool TPage::isCurrent() const
{
    auto *pages = qobject_cast<QStackedWidget *>(parentWidget());
    // A page outside a stacked widget is never current.
    return pages && pages->currentWidget() == this;
}
