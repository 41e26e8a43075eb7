#include "widgets/elidedtext.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QHelpEvent>
#include <QLabel>
#include <QTextLayout>
#include <QToolTip>

#include <vector>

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

// The advances of single characters in a few fonts, measured once each.
class AdvanceCache
{
public:
    static AdvanceCache &instance()
    {
        static AdvanceCache cache;
        return cache;
    }

    qreal advance(const QFont &font, QChar ch)
    {
        Fonts &entry = entryFor(font);
        const auto found = entry.advances.constFind(ch.unicode());
        if (found != entry.advances.cend())
            return *found;
        const qreal advance = entry.metrics.horizontalAdvance(ch);
        entry.advances.insert(ch.unicode(), advance);
        return advance;
    }

    qreal height(const QFont &font) { return entryFor(font).metrics.height(); }

private:
    struct Fonts
    {
        QFont font;
        QFontMetricsF metrics;
        QHash<char16_t, qreal> advances;
    };

    Fonts &entryFor(const QFont &font)
    {
        for (Fonts &entry : m_fonts)
            if (entry.font == font)
                return entry;
        // A handful of fonts show elided texts; should more come, the
        // oldest goes.
        if (m_fonts.size() >= 8)
            m_fonts.erase(m_fonts.begin());
        m_fonts.push_back(Fonts{font, QFontMetricsF(font), {}});
        return m_fonts.back();
    }

    std::vector<Fonts> m_fonts;
};

// Whether a character is drawn with its own advance, whatever stands beside
// it: a letter, digit, punctuation or symbol of the scripts whose glyphs
// neither join nor reorder.  Controls (a tab goes to a tab stop), marks,
// surrogates and other scripts are left to the full measure.
bool standsAlone(QChar ch)
{
    if (ch.isSurrogate() || ch.unicode() < 0x20)
        return false;
    switch (ch.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default:
        break;
    }
    switch (ch.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return true;
    default:
        return false;
    }
}

// True when the text surely fits `width` on one line in `font`, from the
// advances of its characters one by one, without laying it out: with a
// tenth and a line height to spare for kerning and rounding.  False when it
// may not fit, or cannot be told this way.
bool SurelyFits(const QString &text, const QFont &font, int width)
{
    if (font.letterSpacing() != 0 || font.wordSpacing() != 0 || font.capitalization() != QFont::MixedCase)
        return false;
    AdvanceCache &cache = AdvanceCache::instance();
    const qreal room = (width - cache.height(font)) / 1.1;
    qreal sum = 0;
    for (const QChar ch : text) {
        if (!standsAlone(ch))
            return false;
        sum += cache.advance(font, ch);
        if (sum > room)
            return false;
    }
    return true;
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
    // Most texts fit with room to spare: that is told without laying them out.
    if (SurelyFits(text, font, room.width()))
        return text;
    // Line breaks in a one-line label would be drawn as nothing; what counts
    // is the width.
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, room.width());
}

void SetElidedText(QLabel *label, const QString &text)
{
    if (auto *elided = qobject_cast<TElidedLabel *>(label)) {
        elided->setFullText(text);
        return;
    }
    if (!label->property(kFullText).isValid())
        label->installEventFilter(new Elider(label));
    label->setProperty(kFullText, text);
    Elider::apply(label);
}

QString FullText(const QLabel *label)
{
    if (const auto *elided = qobject_cast<const TElidedLabel *>(label))
        return elided->fullText();
    const QVariant full = label->property(kFullText);
    return full.isValid() ? full.toString() : label->text();
}

void ShowElidedItemsAsToolTips(QAbstractItemView *view)
{
    view->viewport()->installEventFilter(new ItemToolTips(view));
}

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent) {}

void TElidedLabel::setFullText(const QString &text)
{
    if (text == m_full && !m_room.isEmpty())
        return;
    m_full = text;
    fit(true);
}

void TElidedLabel::fit(bool again)
{
    ensurePolished();
    const QSize room = contentsRect().size();
    if (!again && room == m_room)
        return;
    m_room = room;
    const QString shown = ElideToFit(m_full, font(), room, wordWrap());
    // The name first: a label with a name announces no text change.
    if (accessibleName() != m_full)
        setAccessibleName(m_full);
    if (text() != shown)
        setText(shown);
    const QString tip = shown == m_full ? QString() : m_full;
    if (toolTip() != tip)
        setToolTip(tip);
}

bool TElidedLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        fit(false);
        break;
    case QEvent::FontChange:
    case QEvent::StyleChange:
        fit(true);
        break;
    default:
        break;
    }
    return QLabel::event(event);
}
