#include "widgets/accessibility.h"

#include "widgets/clickable.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEvent>
#include <QLabel>

namespace {

const char kContainerProperty[] = "accessibleContainerRole";
const char kStatusProperty[] = "announcedStatus";

// A control's spoken name: the name it was given, a label's text, the texts
// of the labels it holds, or its tooltip.
QString SpokenName(const QWidget *widget)
{
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        if (!label->isHidden() && !label->text().isEmpty())
            texts << label->text();
    if (!texts.isEmpty())
        return texts.join(QLatin1Char(' '));
    return widget->toolTip();
}

// A widget whose name is its spoken name (SpokenName).
class NamedAccessible : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return SpokenName(widget());
        return QAccessibleWidget::text(t);
    }
};

// A picture, label or panel that acts on a click (see clickable.h).
class ClickableAccessible : public NamedAccessible
{
public:
    explicit ClickableAccessible(QWidget *widget) : NamedAccessible(widget, ClickableRole(widget)) {}

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            PressClickable(widget());
        else
            QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == pressAction())
            return {QStringLiteral("Return"), QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

// A status that is announced when it shows: an alert with its text.
class StatusAccessible : public NamedAccessible
{
public:
    explicit StatusAccessible(QWidget *widget) : NamedAccessible(widget, QAccessible::AlertMessage) {}
};

QAccessibleInterface *ClientFactory(const QString &className, QObject *object)
{
    // Asked once per class of the object, from its own class up: what it is
    // shown as does not depend on the class, so it is decided at the first
    // question.  What decides is a property set on it: a widget without any
    // (most of them; a long card list has thousands) is Qt's to show.
    if (className != QLatin1String(object->metaObject()->className()) || object->dynamicPropertyNames().isEmpty())
        return nullptr;
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // Qt's own button interface already has the role, name and press action.
    if (ClickableRole(widget) != QAccessible::NoRole && !qobject_cast<QAbstractButton *>(widget))
        return new ClickableAccessible(widget);
    if (const QVariant role = widget->property(kContainerProperty); role.isValid())
        return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
    if (widget->property(kStatusProperty).toBool())
        return new StatusAccessible(widget);
    return nullptr;
}

class Announcer : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && QAccessible::isActive()) {
            QAccessibleEvent alert(watched, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
            QAccessibleEvent name(watched, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&name);
        }
        return false;
    }
};

// Whether the desktop's accessibility bus says assistive technology is on.
// The bus is asked only when it runs already: asking would start it.
bool AccessibilityBusEnabled()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected() || !session.interface() ||
        !session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")))
        return false;
    for (const char *property : {"IsEnabled", "ScreenReaderEnabled"}) {
        QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.a11y.Status") << QLatin1String(property);
        const QDBusMessage reply = session.call(get, QDBus::Block, 1000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
            qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool())
            return true;
    }
    return false;
}

} // namespace

void InstallAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(ClientFactory);
}

void SetAccessibleContainer(QWidget *widget, QAccessible::Role role)
{
    widget->setProperty(kContainerProperty, int(role));
    RenewAccessible(widget);
}

void AnnounceWhenShown(QWidget *status)
{
    status->setProperty(kStatusProperty, true);
    RenewAccessible(status);
    status->installEventFilter(new Announcer(status));
}

void EnableWebAccessibilityWhenBusActive()
{
#ifdef Q_OS_LINUX
    const char variable[] = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";
    if (qEnvironmentVariableIsSet(variable))
        return;
    if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") || AccessibilityBusEnabled())
        qputenv(variable, "1");
#endif
}
