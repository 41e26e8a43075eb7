// The keyboard: shortcuts to the pages, the navigation entries as keyboard
// targets, and Tab kept inside the popup overlay while it shows.

#include "tform_windows_main.h"

#include "popup.h"
#include "timage.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>

namespace {

// The entries in strip order with their keys: Ctrl+1 ... Ctrl+9, Ctrl+0, Ctrl+-.
struct EntryKey
{
    const char *name;
    Qt::Key key;
    const char *shown;
};

const EntryKey kEntryKeys[] = {
    {"home", Qt::Key_1, "1"}, {"zjlx", Qt::Key_2, "2"}, {"mnkc", Qt::Key_3, "3"}, {"sjlx", Qt::Key_4, "4"},
    {"kszn", Qt::Key_5, "5"}, {"wdbj", Qt::Key_6, "6"}, {"wdsc", Qt::Key_7, "7"}, {"ctcz", Qt::Key_8, "8"},
    {"tjfx", Qt::Key_9, "9"}, {"stcz", Qt::Key_0, "0"}, {"grzx", Qt::Key_Minus, "-"},
};

// Enter or Space on a focused entry acts as its click.
class EntryKeys : public QObject
{
public:
    explicit EntryKeys(TForm_windows_main *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space)
            return false;
        m_window->Layout_homeClick(watched);
        return true;
    }

private:
    TForm_windows_main *m_window;
};

} // namespace

void TForm_windows_main::buildKeyboard()
{
    auto *entryKeys = new EntryKeys(this);
    QWidget *strip = HorzScrollBox_nav->widget();
    for (const EntryKey &e : kEntryKeys) {
        const QString name = QLatin1String(e.name);
        auto *entry = strip->findChild<QWidget *>(QStringLiteral("Layout_") + name, Qt::FindDirectChildrenOnly);
        auto *label = entry->findChild<QLabel *>(QStringLiteral("Label_") + name);
        // A keyboard target with a visible focus frame; the tooltip names
        // its shortcut.
        entry->setFocusPolicy(Qt::TabFocus);
        entry->setAttribute(Qt::WA_StyledBackground);
        entry->setStyleSheet(QStringLiteral("#Layout_%1:focus { border: 2px solid white; border-radius: 6px; }").arg(name));
        entry->installEventFilter(entryKeys);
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
}

// While the overlay shows, Tab and Shift+Tab go round its own controls.
bool TForm_windows_main::focusNextPrevChild(bool next)
{
    if (!TreeView_pop->isVisible())
        return QWidget::focusNextPrevChild(next);
    return TreeView_pop->cycleFocus(next);
}
