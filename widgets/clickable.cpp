#include "widgets/clickable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QTreeWidget>

namespace {

const char kRoleProperty[] = "clickableRole";

// The focus frame: a two-tone rectangle drawn over the focused control, so
// that it shows on the blue navigation band as on the white pages.  One
// frame for the whole program, moved into whichever clickable control has
// the focus; the pointer goes through it.
class FocusFrame : public QWidget
{
public:
    FocusFrame()
    {
        setObjectName(QStringLiteral("FocusFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // A control's style sheet reaches its children: its background
        // would cover the control.
        setStyleSheet(QStringLiteral("background: transparent;"));
    }

    void follow(QWidget *target)
    {
        setParent(target);
        setGeometry(target->rect());
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(QColor(0x1B, 0x5A, 0x99), 2));
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5));
    }
};

// Whether the user's last input was a key (rather than the pointer): the
// focus frame shows for the keyboard user only, so that a click (which may
// put the focus on a page's first control) looks as it always did.
class InputModality : public QObject
{
public:
    static bool keyboardLast()
    {
        static auto *modality = [] {
            auto *m = new InputModality(qApp);
            qApp->installEventFilter(m);
            return m;
        }();
        return modality->m_keyboard;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            m_keyboard = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            m_keyboard = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;
    bool m_keyboard = false;
};

// Keys and focus of every clickable control: one filter, the actions by control.
class Clickables : public QObject
{
public:
    static Clickables &instance()
    {
        static auto *clickables = [] {
            InputModality::keyboardLast(); // watching the input from now on
            return new Clickables(qApp);
        }();
        return *clickables;
    }

    void add(QWidget *widget, std::function<void()> press)
    {
        if (!m_press.contains(widget))
            connect(widget, &QObject::destroyed, this, [this, widget] { m_press.remove(widget); });
        m_press.insert(widget, std::move(press));
        widget->installEventFilter(this);
    }

    bool press(QWidget *widget) const
    {
        const auto found = m_press.constFind(widget);
        if (found == m_press.cend())
            return false;
        // A copy: the action may rebuild what holds the control.
        const std::function<void()> action = *found;
        action();
        return true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!m_frame || m_frame->parentWidget() != widget || m_frame->isHidden())
                frame()->follow(widget); // a key on a control the pointer focused
            if (!IsActivationKey(event))
                return false;
            press(widget);
            return true;
        case QEvent::KeyRelease:
            // Space's release is the button's own click: already acted.
            return IsActivationKey(event);
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (InputModality::keyboardLast() || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                frame()->follow(widget);
            else if (m_frame)
                m_frame->hide();
            return false;
        }
        case QEvent::FocusOut:
            if (m_frame && m_frame->parentWidget() == widget)
                m_frame->hide();
            return false;
        case QEvent::Resize:
            if (m_frame && m_frame->parentWidget() == widget)
                m_frame->setGeometry(widget->rect());
            return false;
        default:
            return false;
        }
    }

private:
    using QObject::QObject;

    FocusFrame *frame()
    {
        if (!m_frame)
            m_frame = new FocusFrame;
        return m_frame;
    }

    QHash<const QObject *, std::function<void()>> m_press;
    QPointer<FocusFrame> m_frame;
};

// Enter and Space on a tree: the click handler on its current item.
class TreeKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !IsActivationKey(event))
            return false;
        auto *tree = static_cast<QTreeWidget *>(watched);
        if (QTreeWidgetItem *item = tree->currentItem())
            Q_EMIT tree->itemClicked(item, 0);
        return true;
    }
};

} // namespace

bool IsActivationKey(const QEvent *event)
{
    const auto *key = static_cast<const QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier && !key->isAutoRepeat() &&
           (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space);
}

void MakeClickable(QWidget *widget, QAccessible::Role role, std::function<void()> press, const QString &name)
{
    widget->setFocusPolicy(Qt::TabFocus);
    widget->setProperty(kRoleProperty, int(role));
    if (!name.isEmpty())
        widget->setAccessibleName(name);
    Clickables::instance().add(widget, std::move(press));
    // A button keeps Qt's own accessible object, which reads its name and
    // state as they are: only the others change what they are shown as.
    if (!qobject_cast<QAbstractButton *>(widget))
        RenewAccessible(widget);
}

void RenewAccessible(QWidget *widget)
{
    // Qt makes and keeps one as soon as a control announces a change (a
    // label does when its text is set), whether a screen reader runs or not.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void MakeKeyButton(QAbstractButton *button, const QString &name)
{
    MakeClickable(button, QAccessible::PushButton, [button] { button->click(); }, name);
}

void ActivateItemsByKey(QTreeWidget *tree, const QString &name)
{
    tree->setAccessibleName(name);
    tree->installEventFilter(new TreeKeys(tree));
}

bool PressClickable(QWidget *widget)
{
    return Clickables::instance().press(widget);
}

QAccessible::Role ClickableRole(const QWidget *widget)
{
    const QVariant role = widget->property(kRoleProperty);
    return role.isValid() ? QAccessible::Role(role.toInt()) : QAccessible::NoRole;
}
