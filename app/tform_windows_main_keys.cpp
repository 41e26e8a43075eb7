// The keyboard: shortcuts to the pages, the navigation entries as keyboard
// targets, and Tab kept inside the popup overlay while it shows.

#include "app/tform_windows_main.h"

#include "core/rules/navstrip.h"
#include "widgets/clickable.h"
#include "widgets/moremenu.h"
#include "widgets/popup.h"
#include "widgets/timage.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>

namespace {

// Keeps the spoken name of the maximise button in step with the window:
// "最大化" or "还原".
class MaxButtonName : public QObject
{
public:
    MaxButtonName(QWidget *window, QWidget *button) : QObject(window), m_button(button) { update(window); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange)
            update(static_cast<QWidget *>(watched));
        return false;
    }

private:
    void update(QWidget *window)
    {
        m_button->setAccessibleName(window->isMaximized() ? QStringLiteral("还原") : QStringLiteral("最大化"));
    }

    QWidget *m_button;
};

QString keyText(const QKeySequence &keys)
{
    return keys.toString(QKeySequence::NativeText);
}

} // namespace

void TForm_windows_main::buildKeyboard()
{
    QWidget *strip = HorzScrollBox_nav->widget();
    for (const NavEntry &e : NavEntries()) {
        const QString name = QLatin1String(e.name);
        auto *entry = strip->findChild<QWidget *>(QStringLiteral("Layout_") + name, Qt::FindDirectChildrenOnly);
        auto *label = entry->findChild<QLabel *>(QStringLiteral("Label_") + name);
        // A keyboard target with a visible focus frame; the tooltip names
        // its shortcut.
        MakeClickable(entry, QAccessible::PushButton, [this, entry] { Layout_homeClick(entry); }, label->text());
        const QString tip = QStringLiteral("%1 (Ctrl+%2)").arg(label->text(), QLatin1String(e.shown));
        for (QWidget *part : entry->findChildren<QWidget *>())
            part->setToolTip(tip);
        entry->setToolTip(tip);

        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | e.key), this);
        shortcut->setObjectName(QStringLiteral("Shortcut_") + name);
        connect(shortcut, &QShortcut::activated, this, [this, name] {
            if (!TreeView_pop->isVisible()) // the overlay is a dialog: no page changes behind it
                Layout_homeClick(navIcon(name));
        });
    }
    buildTitleBarKeys();
}

// The title-bar pictures as buttons, with the desktop's usual keys: the
// more-menu on F10 and Alt+M, minimise, maximise and restore, and Alt+F4.
void TForm_windows_main::buildTitleBarKeys()
{
    struct Button
    {
        const char *name;
        void (TForm_windows_main::*click)();
        QList<QKeySequence> keys;
    };
    const Button buttons[] = {
        {"Image_More", &TForm_windows_main::openMoreMenuByKeyboard, {Qt::Key_F10, Qt::ALT | Qt::Key_M}},
        {"Image_Min", &TForm_windows_main::Image_MinClick, {}},
        {"Image_Max", &TForm_windows_main::Image_MaxClick, {}},
        {"Image_Close", &TForm_windows_main::Image_CloseClick, {Qt::ALT | Qt::Key_F4}},
    };
    for (const Button &b : buttons) {
        auto *image = Layout2->findChild<TImage *>(QLatin1String(b.name));
        MakeClickable(image, QAccessible::PushButton, [this, b] { (this->*b.click)(); }, image->toolTip());
        if (b.keys.isEmpty())
            continue;
        QStringList shown;
        for (const QKeySequence &keys : b.keys) {
            auto *shortcut = new QShortcut(keys, this);
            connect(shortcut, &QShortcut::activated, this, b.click);
            shown << keyText(keys);
        }
        image->setToolTip(QStringLiteral("%1 (%2)").arg(image->toolTip(), shown.join(QStringLiteral(", "))));
    }
    // Super+Up maximises, Super+Down restores a maximised window and
    // minimises a normal one.
    auto *maximise = new QShortcut(QKeySequence(Qt::META | Qt::Key_Up), this);
    connect(maximise, &QShortcut::activated, this, [this] {
        if (!isMaximized())
            Image_MaxClick();
    });
    auto *lower = new QShortcut(QKeySequence(Qt::META | Qt::Key_Down), this);
    connect(lower, &QShortcut::activated, this, [this] {
        if (isMaximized())
            Image_MaxClick();
        else
            Image_MinClick();
    });
    installEventFilter(new MaxButtonName(this, Layout2->findChild<TImage *>(QStringLiteral("Image_Max"))));
}

// F10 and Alt+M: the more-menu opens with its first item focused; the
// overlay, a dialog, keeps the keys to itself.
void TForm_windows_main::openMoreMenuByKeyboard()
{
    if (TreeView_pop->isVisible())
        return;
    Image_MoreClick();
    ColorBox5->focusFirstItem();
}

// While the overlay shows, Tab and Shift+Tab go round its own controls.
bool TForm_windows_main::focusNextPrevChild(bool next)
{
    if (!TreeView_pop->isVisible())
        return QWidget::focusNextPrevChild(next);
    return TreeView_pop->cycleFocus(next);
}
