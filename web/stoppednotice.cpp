/*
 * Covers a browser widget with a notice: a fixed-width white box holding a title, a wrapped reason
 * and a button, centred on a grey backdrop. It stays hidden until showNotice() fills the texts,
 * shows it over the whole parent, focuses the button and raises an accessibility alert. The event
 * filter keeps it sized to the parent, clicks are forwarded as buttonClicked, and dismiss() hides
 * it and returns focus to the browser if the button had it.
 */
#include "web/stoppednotice.h"

#include "widgets/fonts.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kBoxWidth = 460;
} // namespace

TStoppedNotice::TStoppedNotice(const QString &role, QWidget *browser) : QWidget(browser)
{
    // Names are built from the role; for example, role "x" gives "pnl_x_tzxy".
    setObjectName(QStringLiteral("pnl_") + role + QStringLiteral("_tzxy"));
    // Without this attribute, a plain QWidget does not paint its style-sheet background.
    setAttribute(Qt::WA_StyledBackground);
    // The "#name" selector limits the backdrop colour to this widget, not to the box or labels
    // inside it.
    setStyleSheet(QStringLiteral("#%1 { background: #F4F7FA; }").arg(objectName()));

    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("box_") + role + QStringLiteral("_tzxy"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #DBE6F1; border-radius: 6px; }")
                           .arg(box->objectName()));
    // With word wrap on the reason, long text grows the box downward instead of widening it.
    box->setFixedWidth(kBoxWidth);
    m_title = new QLabel(box);
    m_title->setObjectName(QStringLiteral("lbl_") + role + QStringLiteral("_tzxy"));
    m_title->setFont(DesignFont(22));
    m_title->setStyleSheet(QStringLiteral("color: #4A4A4A;"));
    m_title->setAlignment(Qt::AlignCenter);
    m_reason = new QLabel(box);
    m_reason->setFont(DesignFont(14));
    m_reason->setStyleSheet(QStringLiteral("color: #8A96A3;"));
    m_reason->setAlignment(Qt::AlignCenter);
    m_reason->setWordWrap(true);
    m_button = new QPushButton(box);
    m_button->setObjectName(QStringLiteral("btn_") + role + QStringLiteral("_tzxy"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setMinimumSize(120, 34);
    m_button->setStyleSheet(QStringLiteral(
        "QPushButton { background: #328BE5; color: white; border: none; border-radius: 4px; font-size: 15px;"
        " padding: 0 16px; }"
        " QPushButton:hover { background: #2A78C8; } QPushButton:focus { outline: none; border: 2px solid #1B5A99; }"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(20, 22, 20, 22);
    boxLayout->setSpacing(10);
    boxLayout->addWidget(m_title);
    boxLayout->addWidget(m_reason);
    boxLayout->addWidget(m_button, 0, Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box, 0, Qt::AlignCenter);

    hide();
    browser->installEventFilter(this);
    connect(m_button, &QPushButton::clicked, this, &TStoppedNotice::buttonClicked);
}

void TStoppedNotice::showNotice(const QString &title, const QString &reason, const QString &button)
{
    m_title->setText(title);
    m_reason->setText(reason);
    m_button->setText(button);
    setAccessibleName(title);
    setAccessibleDescription(reason);
    // Sized on each show as well, so the first showing fills the parent without waiting for a
    // resize.
    setGeometry(parentWidget()->rect());
    show();
    raise();
    // If the browser itself is hidden, show() leaves this hidden too, and no focus is taken.
    if (isVisible())
        m_button->setFocus(Qt::OtherFocusReason);
    // Read out at once by a screen reader, as a message box would be.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void TStoppedNotice::dismiss()
{
    if (isHidden())
        return;
    // Read before hide(), which moves focus away from the button.
    const bool hadFocus = m_button->hasFocus();
    hide();
    if (hadFocus)
        parentWidget()->setFocus(Qt::OtherFocusReason);
}

bool TStoppedNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Returning false lets the browser handle its own resize as usual.
    return false;
}
