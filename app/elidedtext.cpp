#include "elidedtext.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHelpEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QTextLayout>
#include <QToolTip>

namespace {

const char kFullText[] = "quillmoorFullText";

QString elideLines(const QString &text, const QFont &font, const QSize &room)
{
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    int lastStart = 0;
    bool overflow = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(room.width());
        if (height + line.height() > room.height() + 0.5 && height > 0) {
            overflow = true;
            break;
        }
        height += line.height();
        lastStart = line.textStart();
    }
    layout.endLayout();
    if (!overflow)
        return text;
    return text.left(lastStart) + metrics.elidedText(text.mid(lastStart), Qt::ElideRight, room.width());
}

// Elides a label's text anew when its size, font or style changes.
class Elider : public QObject
{
public:
    using QObject::QObject;
    static void apply(QLabel *label)
    {
        label->ensurePolished();
        const QString full = label->property(kFullText).toString();
        const QString shown = ElideToFit(full, label->font(), label->contentsRect().size(), label->wordWrap());
        // Set only what changed: a resize re-elides every card of a long
        // list, and each setter repaints or tells a screen reader.
        if (label->text() != shown)
            label->setText(shown);
        const QString tip = shown == full ? QString() : full;
        if (label->toolTip() != tip)
            label->setToolTip(tip);
        if (label->accessibleName() != full)
            label->setAccessibleName(full);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            apply(static_cast<QLabel *>(watched));
            break;
        default:
            break;
        }
        return false;
    }
};

// Answers the tooltip question of a view's viewport for elided items.
class ItemToolTips : public QObject
{
public:
    explicit ItemToolTips(QAbstractItemView *view) : QObject(view), m_view(view) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_view->indexAt(help->pos());
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect rect = m_view->visualRect(index);
        // The item's text, with the margins the style gives it, against the
        // room the view gives the item.
        const int needed = m_view->fontMetrics().horizontalAdvance(text) + 2 * kTextMargin;
        if (index.isValid() && !text.isEmpty() && needed > rect.width())
            QToolTip::showText(help->globalPos(), text, m_view->viewport(), rect);
        else
            QToolTip::hideText();
        return true;
    }

private:
    static constexpr int kTextMargin = 4;
    QAbstractItemView *m_view;
};

} // namespace

QString ElideToFit(const QString &text, const QFont &font, const QSize &room, bool wrap)
{
    if (text.isEmpty() || room.width() <= 0)
        return text;
    if (wrap)
        return elideLines(text, font, room);
    // Line breaks in a one-line label would be drawn as nothing; what counts
    // is the width.
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, room.width());
}

void SetElidedText(QLabel *label, const QString &text)
{
    if (!label->property(kFullText).isValid())
        label->installEventFilter(new Elider(label));
    label->setProperty(kFullText, text);
    Elider::apply(label);
}

QString FullText(const QLabel *label)
{
    const QVariant full = label->property(kFullText);
    return full.isValid() ? full.toString() : label->text();
}

void ShowElidedItemsAsToolTips(QAbstractItemView *view)
{
    view->viewport()->installEventFilter(new ItemToolTips(view));
}
