// The question card lists of the notes, favourites, wrong-question and
// search pages: card slots created per position, reused while the page
// shows and given back once it has been left.

#include "pages/cardlist.h"

#include "core/rules/cardrules.h"
#include "widgets/clickable.h"
#include "widgets/elidedtext.h"
#include "widgets/eventpump.h"
#include "widgets/fonts.h"
#include "widgets/freedmemory.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>


constexpr int kCardHeight = 101;

// The parts of a card's panel, made in this order (those its kind has):
// `Layout_Client_` holds the title and, unless there is a lower part, the
// other lines; `Layout_Bottom_` the lines under the title; `Layout_Right_`
// the buttons; `line` is the rule under the card.
enum class CardPart { Client, Lower, Right, Rule };

// A line of text on a card: the name it goes by (its label has no object
// name), the part it stands in, its top and height there, whether it is the
// title (in the title font), and what it shows of the entry at a position.
// It runs from 10 px into its part to its part's right edge.
struct TCardLine
{
    const char *name;
    CardPart part;
    int top;
    int height;
    bool title;
    QString (*text)(const TUserInfoArr &entries, qsizetype j);
};

// A button in a card's right part: its name before the position, glyph,
// tooltip, spoken name (texts every card's button shares), left edge and
// width, and the signal a click sends.
struct TCardButton
{
    const char *name;
    QString glyph;
    QString tip;
    QString spoken;
    int x;
    int width;
    void (TCardList::*clicked)(QObject *sender);
};

// What a kind's card holds.  `stem` names its parts: "Pnl_UserFav3",
// "Layout_Client_UserFav3", ...  The buttons are listed in the order they
// are made; Tab walks them from left to right.
struct TCardKind
{
    const char *stem;
    QList<TCardLine> lines;
    QList<TCardButton> buttons;

    bool hasLowerPart() const
    {
        return std::any_of(lines.begin(), lines.end(), [](const TCardLine &l) { return l.part == CardPart::Lower; });
    }
};

namespace {

QString TitleLine(const TUserInfoArr &e, qsizetype j)
{
    return CardTitle(e.testtype.value(j), e.title.value(j), e.a3title.value(j), e.btitle.value(j));
}

QString AnswerLine(const TUserInfoArr &e, qsizetype j)
{
    return CardAnswer(e.testtype.value(j), e.rightanswer.value(j), e.answercontent.value(j));
}

QString AnalysisLine(const TUserInfoArr &e, qsizetype j)
{
    return CardAnalysis(e.analyse.value(j));
}

QString NoteLine(const TUserInfoArr &e, qsizetype j)
{
    return CardNote(e.note.value(j));
}

TCardButton RemoveButton(const char *name, const QString &spoken)
{
    return {name, QStringLiteral("✕"), QStringLiteral("删除"), spoken, 100, 40, &TCardList::deleteClicked};
}

// The cards of each kind.  A line or button listed here is made, filled
// and placed on its kind's cards with no other change.
const TCardKind &CardKindOf(TCardList::Kind kind)
{
    using enum CardPart;
    static const TCardKind notes{
        "UserNote",
        {{"Label_TestTitle", Client, 0, 30, true, TitleLine},
         {"Label_RightAnswer", Lower, 0, 22, false, AnswerLine},
         {"Label_AnAlyse", Lower, 22, 22, false, AnalysisLine},
         {"Label_UserNote", Lower, 44, 22, false, NoteLine}},
        // The edit button's name reads "UserFav" on note cards too.
        {RemoveButton("Button_UserNote", QStringLiteral("删除笔记")),
         {"Button_Update_UserFav", QStringLiteral("✎"), QStringLiteral("编辑笔记"), QStringLiteral("编辑笔记"), 30, 50,
          &TCardList::editClicked}}};
    static const TCardKind favourites{
        "UserFav",
        {{"Label_TestTitle", Client, 0, 35, true, TitleLine},
         {"Label_RightAnswer", Client, 35, 25, false, AnswerLine},
         {"Label_AnAlyse", Client, 60, 25, false, AnalysisLine}},
        {RemoveButton("Button_UserFav", QStringLiteral("删除收藏"))}};
    static const TCardKind errors{
        "UserError",
        {{"Label_TestTitle", Client, 0, 35, true, TitleLine},
         {"Label_RightAnswer", Client, 35, 25, false, AnswerLine},
         {"Label_AnAlyse", Client, 60, 25, false, AnalysisLine}},
        {RemoveButton("Button_UserError", QStringLiteral("删除错题"))}};
    static const TCardKind searchResults{
        "FindTest",
        {{"Label_TestTitle", Client, 0, 35, true, TitleLine},
         {"Label_RightAnswer", Client, 35, 25, false, AnswerLine},
         {"Label_AnAlyse", Client, 60, 25, false, AnalysisLine}},
        {}};
    switch (kind) {
    case TCardList::Kind::Notes:
        return notes;
    case TCardList::Kind::Favourites:
        return favourites;
    case TCardList::Kind::Errors:
        return errors;
    case TCardList::Kind::Search:
        break;
    }
    return searchResults;
}

// The parts a kind's card has, in the order they are made.
QVarLengthArray<CardPart, 4> PartsOf(const TCardKind &kind)
{
    QVarLengthArray<CardPart, 4> parts{CardPart::Client};
    if (kind.hasLowerPart())
        parts.append(CardPart::Lower);
    if (!kind.buttons.isEmpty())
        parts.append(CardPart::Right);
    parts.append(CardPart::Rule);
    return parts;
}

// Where a part stands on a card of width w.  The text parts end where the
// buttons' part begins, or 10 px short of the card's right edge on a card
// without buttons; the client part ends above the lower part if there is one.
QRect PartRect(const TCardKind &kind, CardPart part, int w)
{
    constexpr int kButtonsWidth = 200;
    constexpr int kLowerTop = 31;
    const int textWidth = kind.buttons.isEmpty() ? w - 10 : w - kButtonsWidth;
    switch (part) {
    case CardPart::Client:
        return {0, 0, textWidth, kind.hasLowerPart() ? kLowerTop - 1 : kCardHeight - 1};
    case CardPart::Lower:
        return {0, kLowerTop, textWidth, kCardHeight - kLowerTop};
    case CardPart::Right:
        return {w - kButtonsWidth, 0, kButtonsWidth, kCardHeight - 1};
    case CardPart::Rule:
        break;
    }
    return {0, kCardHeight - 1, w, 1};
}

// Places a card's parts in its panel, for the panel's width, and stretches
// their lines to the parts' right edges.  The panel's widgets are its
// parts, in the order they were made.
void PlaceCardParts(const TCardKind &kind, QWidget *panel)
{
    const QVarLengthArray<CardPart, 4> parts = PartsOf(kind);
    qsizetype next = 0;
    for (QObject *child : panel->children()) {
        auto *part = qobject_cast<QWidget *>(child);
        if (!part || next == parts.size())
            continue;
        part->setGeometry(PartRect(kind, parts[next++], panel->width()));
        for (QLabel *label : part->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            label->resize(part->width() - 10, label->height());
    }
}

// The cards of one page stacked in rows of one card height, in blocks of
// kBlockRows cards.  Cards are placed one by one as they are filled, so a
// list of a thousand never costs one long layout pass, and the blocks keep
// the number of sibling widgets small (showing a widget costs time in
// proportion to its siblings) and let a rebuild hide a whole page of cards
// at once.  restack() closes the gaps that hidden cards leave.
class CardColumn : public QWidget
{
public:
    explicit CardColumn(const TCardKind &kind) : m_kind(kind) {}
    static constexpr int kBlockRows = 25;

    // The parent of the card at position j.  A new block stays hidden
    // until its cards are filled (showFilled): cards made and filled in a
    // hidden block are shown in one pass, and they change nothing on the
    // screen meanwhile.
    QWidget *parentFor(int j)
    {
        while (m_blocks.size() <= j / kBlockRows) {
            auto *block = new QWidget(this);
            block->setGeometry(0, int(m_blocks.size()) * kBlockRows * kCardHeight, width(), 0);
            block->setFont(m_cardFont);
            block->setPalette(m_cardPalette);
            m_blocks.append(block);
        }
        return m_blocks[j / kBlockRows];
    }
    // The font and colours of the cards, given to their blocks: set once
    // per block rather than once per card.
    void setCardLook(const QFont &font, const QPalette &palette)
    {
        m_cardFont = font;
        m_cardPalette = palette;
    }
    void add(QWidget *panel) { m_panels.append(panel); }
    qsizetype blockCount() const { return m_blocks.size(); }
    // Deletes the last block with its cards; the number of card positions
    // left.
    qsizetype dropLastBlock()
    {
        delete m_blocks.takeLast();
        m_panels.resize(qMin(m_panels.size(), m_blocks.size() * kBlockRows));
        return m_panels.size();
    }
    // Lets go of the room of the lists once every block is gone.
    void forgetSlots()
    {
        m_blocks = {};
        m_panels = {};
    }
    void setRowCount(int rows) { setMinimumHeight(rows * kCardHeight); }
    // Hides every card; showFilled() shows them again block by block.
    // Hiding walks every widget of a block, so events are handled between
    // blocks: a thousand cards take some 15 ms to hide.
    void hideAll()
    {
        EventPump pump;
        for (QWidget *block : std::as_const(m_blocks)) {
            block->hide();
            pump();
        }
    }
    // Puts the card at position j in row j (no gaps before it).
    void place(QWidget *panel, int j)
    {
        QWidget *block = m_blocks[j / kBlockRows];
        const int rowInBlock = j % kBlockRows;
        panel->setGeometry(0, rowInBlock * kCardHeight, width(), kCardHeight);
        const QRect blockRect(0, (j - rowInBlock) * kCardHeight, width(), (rowInBlock + 1) * kCardHeight);
        if (block->geometry() != blockRect && (rowInBlock == 0 || block->height() < blockRect.height()))
            block->setGeometry(blockRect);
    }
    // Shows the block of position j once its last card is filled (or the
    // list ends in it): its cards appear together, filled.
    void showFilled(int j, int count)
    {
        QWidget *block = m_blocks[j / kBlockRows];
        if (block->isHidden() && (j % kBlockRows == kBlockRows - 1 || j == count - 1))
            block->show();
    }

    void restack()
    {
        int row = 0;
        for (qsizetype b = 0; b < m_blocks.size(); ++b) {
            int inBlock = 0;
            for (qsizetype j = b * kBlockRows; j < qMin(m_panels.size(), (b + 1) * kBlockRows); ++j)
                if (!m_panels[j]->isHidden())
                    m_panels[j]->move(0, kCardHeight * inBlock++);
            m_blocks[b]->setGeometry(0, row * kCardHeight, width(), inBlock * kCardHeight);
            row += inBlock;
        }
        setRowCount(row);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (event->oldSize().width() == width())
            return;
        for (QWidget *block : std::as_const(m_blocks))
            block->resize(width(), block->height());
        for (QWidget *panel : std::as_const(m_panels)) {
            panel->resize(width(), kCardHeight);
            PlaceCardParts(m_kind, panel);
        }
    }

private:
    const TCardKind &m_kind;
    QList<QWidget *> m_blocks;
    QList<QWidget *> m_panels;
    QFont m_cardFont;
    QPalette m_cardPalette;
};

QScrollArea *makeCardArea(QWidget *page, const QString &name, const TCardKind &kind)
{
    auto *area = new QScrollArea(page);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus); // its cards' buttons take the focus, and it scrolls to them
    auto *content = new CardColumn(kind);
    SetBackground(content, Qt::white);
    area->setWidget(content);
    area->hide();
    return area;
}

// Card texts come from the server and are shown as they are: never read as
// markup, so a question about "<b>" shows those characters.
TElidedLabel *cardLabel(QWidget *parent)
{
    auto *label = new TElidedLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    return label;
}

} // namespace

TCardList::TCardList(Kind kind, const QString &areaName, QWidget *page)
    : QObject(page), m_kind(CardKindOf(kind)), m_area(makeCardArea(page, areaName, m_kind))
{
    m_cardPalette = page->palette();
    m_cardPalette.setColor(QPalette::WindowText, QColor(0x69, 0x69, 0x69)); // dim grey
    // The line under a card: its parent's palette with a translucent fill
    // (opacity 0.2), made once for every card.
    m_linePalette = m_cardPalette;
    m_linePalette.setColor(QPalette::Window, QColor(0, 0, 0, 51));
    m_titleFont = DesignFont(18);
    static_cast<CardColumn *>(m_area->widget())->setCardLook(DesignFont(15), m_cardPalette);
}

TCardList::Hold::Hold(TCardList &cards) : m_cards(cards)
{
    ++m_cards.m_holds;
}

TCardList::Hold::~Hold()
{
    if (--m_cards.m_holds == 0 && m_cards.m_giveBack)
        m_cards.scheduleGiveBack();
}

void TCardList::createCardSlot(qint32 j)
{
    auto *content = static_cast<CardColumn *>(m_area->widget());
    const QString position = QString::number(j);
    CardSlot &slot = m_slots[j];

    // The cards take their block's font and colour; only the title differs.
    auto *panel = new QWidget(content->parentFor(j));
    panel->setObjectName(QLatin1String("Pnl_") + QLatin1String(m_kind.stem) + position);
    QWidget *client = createPart(panel, "Layout_Client_", position);
    QWidget *lower = m_kind.hasLowerPart() ? createPart(panel, "Layout_Bottom_", position) : nullptr;
    for (const TCardLine &line : m_kind.lines) {
        TElidedLabel *label = cardLabel(line.part == CardPart::Lower ? lower : client);
        if (line.title)
            label->setFont(m_titleFont);
        label->setGeometry(10, line.top, 100, line.height);
        slot.lines.append(label);
    }
    if (!m_kind.buttons.isEmpty())
        createButtons(createPart(panel, "Layout_Right_", position), position, slot);
    auto *line = new QFrame(panel);
    line->setObjectName(QStringLiteral("line"));
    line->setPalette(m_linePalette);
    line->setAutoFillBackground(true);
    // The parts get their places for the list's width now, so that the
    // texts are fitted once, to the room they will show in.  The list
    // places them again when its width changes (CardColumn::resizeEvent).
    panel->resize(content->width(), kCardHeight);
    PlaceCardParts(m_kind, panel);
    content->add(panel);
    Panel[j] = panel;
}

QWidget *TCardList::createPart(QWidget *panel, const char *prefix, const QString &position)
{
    auto *part = new QWidget(panel);
    part->setObjectName(QLatin1String(prefix) + QLatin1String(m_kind.stem) + position);
    return part;
}

// The kind's buttons in the order it lists them, kept in the slot in Tab
// order: from left to right.
void TCardList::createButtons(QWidget *right, const QString &position, CardSlot &slot)
{
    for (const TCardButton &made : m_kind.buttons) {
        auto *button = new QPushButton(made.glyph, right);
        button->setObjectName(QLatin1String(made.name) + position);
        button->setToolTip(made.tip);
        button->setGeometry(made.x, (kCardHeight - 30) / 2, made.width, 30);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, button, clicked = made.clicked] {
            Q_EMIT (this->*clicked)(button);
        });
        MakeKeyButton(button, made.spoken);
        slot.buttons.append(button);
    }
    std::sort(slot.buttons.begin(), slot.buttons.end(),
              [](const QPushButton *a, const QPushButton *b) { return a->x() < b->x(); });
    for (qsizetype i = 1; i < slot.buttons.size(); ++i)
        QWidget::setTabOrder(slot.buttons[i - 1], slot.buttons[i]);
}

void TCardList::resizeSlots(qsizetype count)
{
    Panel.resize(count);
    m_slots.resize(count);
}

void TCardList::rebuild(const TUserInfoArr &list, const QStringList &idList)
{
    // Copies (the columns are shared, not copied): events are handled while
    // the cards are filled, and the lists may be replaced meanwhile.
    const TUserInfoArr entries = list;
    const QStringList ids = idList;
    const qint32 n = qint32(entries.testsid.size());
    // Events are handled while the cards are made: should the page be left
    // meanwhile, its slots stay until the rebuild is over.
    const Hold hold(*this);

    // Slots beyond the list are hidden.  The others are refilled and shown
    // one by one below; while the area is hidden (a page visit hides it) all
    // of them are hidden first, or showing the area would show them at once.
    auto *content = static_cast<CardColumn *>(m_area->widget());
    if (m_area->isHidden())
        content->hideAll();
    // A rebuilt list opens at its first card, wherever the last one was left.
    m_area->verticalScrollBar()->setValue(0);
    for (qint32 j = n; j < Panel.size(); ++j)
        if (Panel[j])
            Panel[j]->hide();
    if (n == 0)
        return;
    if (n > Panel.size())
        resizeSlots(n);
    // The area shows from the start so that each block of cards is shown
    // and laid out on its own turn instead of all of them at once at the end.
    content->setRowCount(n);
    m_area->show();
    // Events are handled every few milliseconds, so that a long list never
    // freezes the window; the busy indicator keeps the page's other actions
    // out meanwhile.
    EventPump pump;
    for (qint32 j = 0; j < n; ++j) {
        pump();
        if (!Panel[j])
            createCardSlot(j);
        fillCard(j, entries, ids.value(j));
        content->place(Panel[j], j);
        Panel[j]->show();
        content->showFilled(j, n);
    }
}

void TCardList::fillCard(qint32 j, const TUserInfoArr &entries, const QString &idText)
{
    // The id goes where the handlers read it: the panel and its buttons.
    // The server's text is kept as well and is what goes back to it: an
    // id beyond 32 bits has no integer Tag.
    const int tag = idText.toInt();
    const CardSlot &slot = m_slots[j];
    Panel[j]->setProperty("Tag", tag);
    Panel[j]->setProperty("IdText", idText);
    for (QPushButton *button : slot.buttons) {
        button->setProperty("Tag", tag);
        button->setProperty("IdText", idText);
    }
    for (qsizetype i = 0; i < slot.lines.size(); ++i)
        slot.lines[i]->setFullText(m_kind.lines[i].text(entries, j));
}

void TCardList::hideArea()
{
    // Hiding walks every widget below; with the cards' blocks hidden first,
    // the area's own hide and the rebuild's skip them.  Events are handled
    // between blocks: the blocks stay meanwhile.
    const Hold hold(*this);
    static_cast<CardColumn *>(m_area->widget())->hideAll();
    m_area->hide();
}

void TCardList::hideCards()
{
    for (QWidget *panel : std::as_const(Panel))
        if (panel)
            panel->hide();
}

void TCardList::restack()
{
    static_cast<CardColumn *>(m_area->widget())->restack();
}

bool TCardList::anyShown() const
{
    return std::any_of(Panel.begin(), Panel.end(), [](QWidget *p) { return p && !p->isHidden(); });
}

QStringList TCardList::visibleQuestionIds(const TUserInfoArr &entries) const
{
    QStringList ids;
    for (qsizetype j = 0; j < entries.testsid.size() && j < Panel.size(); ++j)
        if (Panel[j] && !Panel[j]->isHidden())
            ids << entries.testsid[j];
    return ids;
}

QWidget *TCardList::firstControl() const
{
    for (qsizetype j = 0; j < Panel.size(); ++j) {
        if (Panel[j] && !Panel[j]->isHidden())
            return m_slots[j].buttons.isEmpty() ? nullptr : m_slots[j].buttons.first();
    }
    return nullptr;
}

QWidget *TCardList::lastControl() const
{
    for (qsizetype j = Panel.size() - 1; j >= 0; --j)
        if (Panel[j] && !Panel[j]->isHidden())
            return m_slots[j].buttons.isEmpty() ? nullptr : m_slots[j].buttons.last();
    return nullptr;
}

TElidedLabel *TCardList::noteLabel(int position) const
{
    if (position < 0 || position >= Panel.size() || !Panel[position])
        return nullptr;
    for (qsizetype i = 0; i < m_kind.lines.size(); ++i)
        if (qstrcmp(m_kind.lines[i].name, "Label_UserNote") == 0)
            return m_slots[position].lines[i];
    return nullptr;
}

bool TCardList::pageIsCurrent() const
{
    QWidget *page = m_area->parentWidget();
    auto *pages = qobject_cast<QStackedWidget *>(page->parentWidget());
    return pages && pages->currentWidget() == page;
}

void TCardList::giveBack()
{
    m_giveBack = true;
    scheduleGiveBack();
}

void TCardList::scheduleGiveBack()
{
    if (m_giveBackScheduled)
        return;
    m_giveBackScheduled = true;
    QTimer::singleShot(0, this, &TCardList::giveBackSome);
}

void TCardList::giveBackSome()
{
    m_giveBackScheduled = false;
    if (!m_giveBack || m_holds > 0)
        return; // the last hold to end schedules it again
    if (pageIsCurrent()) {
        m_giveBack = false; // back on the page before they were all gone
        return;
    }
    // Deleting a block of cards takes under a millisecond: blocks go until
    // the turn's budget is spent, so that the window never waits long.
    auto *content = static_cast<CardColumn *>(m_area->widget());
    QElapsedTimer spent;
    spent.start();
    while (content->blockCount() > 0) {
        resizeSlots(content->dropLastBlock());
        if (spent.nsecsElapsed() > EventPump::kBudgetNs && content->blockCount() > 0) {
            scheduleGiveBack();
            return;
        }
    }
    m_giveBack = false;
    content->setRowCount(0);
    content->forgetSlots();
    // Emptied lists keep their room unless told otherwise.
    Panel = {};
    m_slots = {};
    ReleaseFreedMemory();
}
