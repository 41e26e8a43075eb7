/*
 * Shows an overlay over the whole window: a translucent cover with a white box centered on it. The
 * box holds a title, a close button and a stack of five pages that are found by object name. Once
 * the overlay is built, place sizes it to the window and centers the box. showEvent moves the
 * focus into the overlay, to the first visible target registered with addFocusTarget or else to
 * the close button, and remembers the control that had it. hideEvent gives the focus back to that
 * control or calls the fallback.
 */
#include "widgets/popup.h"

#include "widgets/clickable.h"
#include "widgets/fonts.h"
#include "widgets/tanindicator.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>

namespace {

// Box size in pixels; the title bar takes the top 49.
constexpr int kPopBoxWidth = 481;
constexpr int kPopBoxHeight = 369;
constexpr int kPopTitleHeight = 49;


} // namespace

TPopup::TPopup(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("TreeView_pop"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TreeView_pop { background: rgba(20, 40, 70, 110); }"));
    hide();

    popBox = MakeColourBox(this, QStringLiteral("popBox"), QStringLiteral("white"));
    popBox->resize(kPopBoxWidth, kPopBoxHeight);
    auto *titleBar = MakeColourBox(popBox, QStringLiteral("popTitleBar"), QStringLiteral("#F3F7FB"));
    titleBar->setGeometry(0, 0, kPopBoxWidth, kPopTitleHeight);

    lbl_pop_title = new QLabel(popBox);
    lbl_pop_title->setObjectName(QStringLiteral("lbl_pop_title"));
    lbl_pop_title->setStyleSheet(QStringLiteral("color: dimgrey; font-size: 15px;"));
    lbl_pop_title->setGeometry(24, 16, 300, 20);

    Button_close_pop = new QPushButton(QStringLiteral("X"), popBox);
    Button_close_pop->setObjectName(QStringLiteral("Button_close_pop"));
    Button_close_pop->setGeometry(416, 11, 40, 22);
    Button_close_pop->setCursor(Qt::PointingHandCursor);
    Button_close_pop->setStyleSheet(QStringLiteral(
        "#Button_close_pop { border: none; background: transparent; color: #8A96A3;"
        " font-size: 15px; } #Button_close_pop:hover { color: #E0463A; }"));
    connect(Button_close_pop, &QPushButton::clicked, this, &TPopup::Button_close_popClick);
    MakeKeyButton(Button_close_pop, QStringLiteral("关闭"));

    tbc_pop = new QStackedWidget(popBox);
    tbc_pop->setObjectName(QStringLiteral("tbc_pop"));
    // The pages fill the box below the title bar: 369 - 49 = 320 pixels high.
    tbc_pop->setGeometry(0, kPopTitleHeight, kPopBoxWidth, kPopBoxHeight - kPopTitleHeight);
    // The pages have no fields of their own; page() and setCurrentPage find them again by these
    // names.
    for (const char *name : {"tbtm_appList", "tbtm_AniIndicator", "tbtm_gyrj", "tbtm_UpdateNote", "tbtm_pop_Web"}) {
        auto *page = new QWidget(tbc_pop);
        page->setObjectName(QLatin1String(name));
        tbc_pop->addWidget(page);
    }
    auto *popIndicator = new TAniIndicator(page("tbtm_AniIndicator"));
    popIndicator->setObjectName(QStringLiteral("AniIndicator2"));
    popIndicator->setGeometry(176, 108, 129, 105);

    // Escape is the close button.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With this context, Escape closes the overlay only while the focus is inside it.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &TPopup::Button_close_popClick);
}

QWidget *TPopup::page(const char *name) const
{
    // Returns null for a name that is not one of the five pages.
    return tbc_pop->findChild<QWidget *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

void TPopup::setCurrentPage(const char *name)
{
    tbc_pop->setCurrentWidget(page(name));
}

void TPopup::setTitle(const QString &title)
{
    lbl_pop_title->setText(title);
}

void TPopup::toggle()
{
    setVisible(!isVisible());
    // raise keeps the overlay above its sibling widgets each time it shows.
    raise();
}

void TPopup::addFocusTarget(QWidget *target)
{
    m_focusTargets.append(target);
}

void TPopup::place(int windowWidth, int windowHeight)
{
    setGeometry(0, 0, windowWidth, windowHeight);
    // For a 1000 by 700 window the box goes to ((1000-481)/2, (700-369)/2) = (259, 165); a window
    // smaller than the box gives negative positions.
    popBox->move((windowWidth - kPopBoxWidth) / 2, (windowHeight - kPopBoxHeight) / 2);
    raise();
}

void TPopup::Button_close_popClick()
{
    hide();
}

// The overlay takes the focus when it shows, away from the page behind it.
void TPopup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWidget *focus = QApplication::focusWidget();
    m_opener = focus && !isAncestorOf(focus) ? focus : nullptr;
    // Targets are tried in the order they were added; the first one shown within the overlay takes
    // the focus.
    for (QWidget *target : std::as_const(m_focusTargets))
        if (target->isVisibleTo(this)) {
            target->setFocus(Qt::OtherFocusReason);
            return;
        }
    Button_close_pop->setFocus(Qt::OtherFocusReason);
}

// The focus goes back to the control that had it before the overlay showed.
void TPopup::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    QWidget *focus = QApplication::focusWidget();
    if (focus && !isAncestorOf(focus))
        return; // already taken elsewhere (a page opened by the overlay)
    // When the opener is gone or hidden, the fallback set from outside places the focus instead.
    if (m_opener && m_opener->isVisible())
        m_opener->setFocus(Qt::OtherFocusReason);
    else if (m_focusFallback)
        m_focusFallback();
}

bool TPopup::cycleFocus(bool next)
{
    QList<QWidget *> chain;
    // The chain holds every visible, enabled, tab-focusable widget inside the overlay, nested ones
    // included, in findChildren order.
    for (QWidget *w : findChildren<QWidget *>())
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    // True is returned in every case, even with nothing to focus.
    if (chain.isEmpty())
        return true;
    // A focus outside the chain gives -1, and the first widget in the chain is taken.
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    // Stepping by size - 1 moves back one place modulo the size: with four widgets, going back
    // from index 0 gives (0+3)%4 = 3, the last.
    const qsizetype step = next ? 1 : chain.size() - 1;
    chain.at(at < 0 ? 0 : (at + step) % chain.size())->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
