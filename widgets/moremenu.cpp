/*
 * Builds the more-menu: three labels stacked in a blue box that light up under the pointer or the
 * focus and act on a left release. Each choice hides the menu and emits one signal. While the menu
 * shows, an application-wide filter hides it on a press outside it or on Escape; the filter is
 * installed in showEvent and removed in hideEvent. When focusFirstItem opens the menu from the
 * keyboard, it remembers the opener, and closeByKeyboard gives the focus back to that widget or,
 * failing that, to the window's Image_More.
 */
#include "widgets/moremenu.h"

#include "widgets/accessibility.h"
#include "widgets/clickable.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

// While the menu shows: a press anywhere outside it (a web page, a button,
// another window) or Escape closes it, as a drop-down menu does.  The ☰
// button's own press is left to the button, which opens the menu.
class OutsideClose : public QObject
{
public:
    explicit OutsideClose(TMoreMenu *menu) : QObject(menu), m_menu(menu) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter is installed on the whole application, so it sees every object's events;
        // non-widgets, and everything while the menu is hidden, pass untouched.
        if (!m_menu->isVisible() || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress && !m_menu->isAncestorOf(widget) && widget != m_menu &&
            widget->objectName() != QLatin1String("Image_More")) {
            m_menu->hide();
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !m_menu->isAncestorOf(widget)) {
            m_menu->hide();
            return true; // the Escape was the menu's
        }
        // A press outside is not kept: the menu closes and the press still reaches what was
        // pressed.
        return false;
    }

private:
    TMoreMenu *m_menu;
};

} // namespace

TMoreMenu::TMoreMenu(QWidget *strip) : QWidget(strip)
{
    setObjectName(QStringLiteral("ColorBox5"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ColorBox5 { background: #1E90FF; }"));
    resize(kWidth, kHeight);
    hide();
    ListBox_menu = new QWidget(this);
    ListBox_menu->setObjectName(QStringLiteral("ListBox_menu"));
    // The list starts 2 pixels down and holds three 22-pixel rows (66 pixels), inside the box's
    // 70-pixel height.
    ListBox_menu->setGeometry(0, 2, kWidth, 66);
    const QString texts[] = {QStringLiteral("切换科目"), QStringLiteral("淘宝商城"), QStringLiteral("关于软件")};
    // The pointers to the member fields let the loop fill ListBoxItem1 to ListBoxItem3 in order.
    QLabel **items[] = {&ListBoxItem1, &ListBoxItem2, &ListBoxItem3};
    for (int i = 0; i < 3; ++i) {
        auto *item = new QLabel(texts[i], ListBox_menu);
        item->setObjectName(QStringLiteral("ListBoxItem%1").arg(i + 1));
        item->setAlignment(Qt::AlignCenter);
        item->setGeometry(0, i * 22, kWidth, 22);
        item->setMouseTracking(true);
        item->setCursor(Qt::PointingHandCursor);
        // The menu filters each item's events itself; eventFilter below handles hover, release,
        // keys and focus.
        item->installEventFilter(this);
        *items[i] = item;
        setMenuItemSelected(item, false);
    }
    void (TMoreMenu::*clicks[])() = {&TMoreMenu::ListBoxItem1Click, &TMoreMenu::ListBoxItem2Click,
                                     &TMoreMenu::ListBoxItem3Click};
    for (int i = 0; i < 3; ++i)
        MakeClickable(*items[i], QAccessible::MenuItem, [this, click = clicks[i]] {
            // The focus goes back first: what the item opens returns it there.
            closeByKeyboard();
            (this->*click)();
        });
    SetAccessibleContainer(ListBox_menu, QAccessible::PopupMenu);
    ListBox_menu->setAccessibleName(QStringLiteral("更多"));
    // Created once here, but installed only while the menu shows.
    m_outsideClose = new OutsideClose(this);
}

void TMoreMenu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The application-wide filter is active only between show and hide, so it costs nothing while
    // the menu is closed.
    qApp->installEventFilter(m_outsideClose);
}

void TMoreMenu::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(m_outsideClose);
    QWidget::hideEvent(event);
}

void TMoreMenu::focusFirstItem()
{
    QWidget *focus = QApplication::focusWidget();
    // A focus already inside the menu is not kept as the opener; with a null opener,
    // closeByKeyboard falls back to Image_More.
    m_opener = focus && !isAncestorOf(focus) ? focus : nullptr;
    ListBoxItem1->setFocus(Qt::TabFocusReason);
}

bool TMoreMenu::itemKeyPress(QLabel *item, int key)
{
    QLabel *items[] = {ListBoxItem1, ListBoxItem2, ListBoxItem3};
    // The index of the item among the three; the arrows wrap around, so Down from the last item
    // (index 2) gives (2+1)%3 = 0, the first, and Up from the first gives (0+2)%3 = 2, the last.
    const int at = int(std::find(std::begin(items), std::end(items), item) - std::begin(items));
    switch (key) {
    case Qt::Key_Down:
        items[(at + 1) % 3]->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_Up:
        items[(at + 2) % 3]->setFocus(Qt::BacktabFocusReason);
        return true;
    case Qt::Key_Home:
        items[0]->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_End:
        items[2]->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_Escape:
        closeByKeyboard();
        return true;
    default:
        return false;
    }
}

void TMoreMenu::closeByKeyboard()
{
    hide();
    // m_opener is a QPointer, so a destroyed opener reads as null; a hidden opener is also
    // skipped.
    if (m_opener && m_opener->isVisible())
        m_opener->setFocus(Qt::OtherFocusReason);
    else if (auto *more = parentWidget()->window()->findChild<QWidget *>(QStringLiteral("Image_More")))
        more->setFocus(Qt::OtherFocusReason);
}

void TMoreMenu::setMenuItemSelected(QLabel *item, bool selected)
{
    // The property records the lit state, so that mouse moves over a lit item do not set its style
    // sheet again.
    item->setProperty("selected", selected);
    item->setStyleSheet(selected ? QStringLiteral("color: #1E90FF; background: white;")
                                 : QStringLiteral("color: white; background: transparent;"));
}

// Serves all three items: it lights whichever label sent the event, once per entry.
void TMoreMenu::ListBoxItem1MouseMove(QLabel *sender)
{
    if (!sender->property("selected").toBool())
        setMenuItemSelected(sender, true);
}

void TMoreMenu::ListBoxItem1MouseLeave(QLabel *sender)
{
    setMenuItemSelected(sender, false);
}

void TMoreMenu::ListBoxItem1Click()
{
    hide();
    // The chosen item is unlit, so it does not show lit when the menu opens again.
    setMenuItemSelected(ListBoxItem1, false);
    Q_EMIT chooseSubjectClicked();
}

void TMoreMenu::ListBoxItem2Click()
{
    hide();
    setMenuItemSelected(ListBoxItem2, false);
    Q_EMIT shopClicked();
}

void TMoreMenu::ListBoxItem3Click()
{
    hide();
    setMenuItemSelected(ListBoxItem3, false);
    Q_EMIT aboutClicked();
}

bool TMoreMenu::eventFilter(QObject *watched, QEvent *event)
{
    auto *item = qobject_cast<QLabel *>(watched);
    if (!item)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter:
        ListBoxItem1MouseMove(item);
        return false;
    case QEvent::Leave:
        ListBoxItem1MouseLeave(item);
        return false;
    case QEvent::MouseButtonRelease:
        // Only a left release chooses; other buttons pass on.
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        // An item that is neither of the first two is taken to be ListBoxItem3.
        if (item == ListBoxItem1)
            ListBoxItem1Click();
        else if (item == ListBoxItem2)
            ListBoxItem2Click();
        else
            ListBoxItem3Click();
        return true;
    case QEvent::MouseButtonPress:
        // Passed on, the press would reach the drag area.
        return true;
    case QEvent::KeyPress:
        // Keys that itemKeyPress does not handle return false and pass on.
        return itemKeyPress(item, static_cast<QKeyEvent *>(event)->key());
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // The focused item shows as the pointer's item does.
        setMenuItemSelected(item, event->type() == QEvent::FocusIn);
        return false;
    default:
        return false;
    }
}
