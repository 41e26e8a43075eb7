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


namespace {

constexpr int kCardHeight = 101;

// Places a card's parts in its panel, for the panel's width.
void PlaceCardParts(QWidget *panel)
{
    const int w = panel->width();
    const bool note = panel->objectName().startsWith(QLatin1String("Pnl_UserNote"));
    const bool search = panel->objectName().startsWith(QLatin1String("Pnl_FindTest"));
    const int right = search ? 0 : 200;
    for (QObject *child : panel->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        const QString name = widget->objectName();
        if (name.startsWith(QLatin1String("Layout_Client_"))) {
            widget->setGeometry(0, 0, search ? w - 10 : w - right, note ? 30 : kCardHeight - 1);
        } else if (name.startsWith(QLatin1String("Layout_Bottom_"))) {
            widget->setGeometry(0, 31, w - 200, 70);
        } else if (name.startsWith(QLatin1String("Layout_Right_"))) {
            widget->setGeometry(w - 200, 0, 200, kCardHeight - 1);
        } else if (name == QLatin1String("line")) {
            widget->setGeometry(0, kCardHeight - 1, w, 1);
        }
        for (QLabel *label : widget->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            label->resize(widget->width() - 10, label->height());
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
    using QWidget::QWidget;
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
            PlaceCardParts(panel);
        }
    }

private:
    QList<QWidget *> m_blocks;
    QList<QWidget *> m_panels;
    QFont m_cardFont;
    QPalette m_cardPalette;
};

QScrollArea *makeCardArea(QWidget *page, const QString &name)
{
    auto *area = new QScrollArea(page);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus); // its cards' buttons take the focus, and it scrolls to them
    auto *content = new CardColumn;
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
    : QObject(page), m_kind(kind), m_area(makeCardArea(page, areaName))
{
    static const char *const suffixes[] = {"UserNote", "UserFav", "UserError", "FindTest"};
    m_suffix = QLatin1String(suffixes[int(kind)]);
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
    const bool note = m_kind == Kind::Notes;
    const bool search = m_kind == Kind::Search;
    auto *content = static_cast<CardColumn *>(m_area->widget());
    const QString position = QString::number(j);
    auto named = [&](const char *prefix) -> QString { return QLatin1String(prefix) + m_suffix + position; };

    // The cards take their block's font and colour; only the title differs.
    auto *panel = new QWidget(content->parentFor(j));
    panel->setObjectName(named("Pnl_"));
    auto *client = new QWidget(panel);
    client->setObjectName(named("Layout_Client_"));
    Layout_Client[j] = client;
    TElidedLabel *title = cardLabel(client);
    title->setFont(m_titleFont);
    title->setGeometry(10, 0, 100, note ? 30 : 35);
    Label_TestTitle[j] = title;
    QWidget *lower = client;
    if (note) {
        lower = new QWidget(panel);
        lower->setObjectName(QLatin1String("Layout_Bottom_UserNote") + position);
        Layout_Bottom[j] = lower;
    }
    const int answerY = note ? 0 : 35;
    const int rowH = note ? 22 : 25;
    Label_RightAnswer[j] = cardLabel(lower);
    Label_RightAnswer[j]->setGeometry(10, answerY, 100, rowH);
    Label_AnAlyse[j] = cardLabel(lower);
    Label_AnAlyse[j]->setGeometry(10, answerY + rowH, 100, rowH);
    if (note) {
        Label_UserNote[j] = cardLabel(lower);
        Label_UserNote[j]->setGeometry(10, 44, 100, 22);
    }
    if (!search) {
        auto *right = new QWidget(panel);
        right->setObjectName(named("Layout_Right_"));
        Layout_Right[j] = right;
        auto *remove = new QPushButton(QStringLiteral("✕"), right);
        remove->setObjectName(named("Button_"));
        remove->setToolTip(QStringLiteral("删除"));
        remove->setGeometry(100, (kCardHeight - 30) / 2, 40, 30);
        remove->setCursor(Qt::PointingHandCursor);
        Button[j] = remove;
        connect(remove, &QPushButton::clicked, this, [this, remove] { Q_EMIT deleteClicked(remove); });
        static const char *const removeNames[] = {"删除笔记", "删除收藏", "删除错题", ""};
        MakeKeyButton(remove, QString::fromUtf8(removeNames[int(m_kind)]));
        if (note) {
            // The edit button's name reads "UserFav" on note cards too.
            auto *edit = new QPushButton(QStringLiteral("✎"), right);
            edit->setObjectName(QLatin1String("Button_Update_UserFav") + position);
            edit->setToolTip(QStringLiteral("编辑笔记"));
            edit->setGeometry(30, (kCardHeight - 30) / 2, 50, 30);
            edit->setCursor(Qt::PointingHandCursor);
            Button_Update[j] = edit;
            connect(edit, &QPushButton::clicked, this, [this, edit] { Q_EMIT editClicked(edit); });
            MakeKeyButton(edit, QStringLiteral("编辑笔记"));
            QWidget::setTabOrder(edit, remove); // ✎ stands left of ✕
        }
    }
    auto *line = new QFrame(panel);
    line->setObjectName(QStringLiteral("line"));
    line->setPalette(m_linePalette);
    line->setAutoFillBackground(true);
    Line[j] = line;
    // The parts get their places for the list's width now, so that the
    // texts are fitted once, to the room they will show in.  The list
    // places them again when its width changes (CardColumn::resizeEvent).
    panel->resize(content->width(), kCardHeight);
    PlaceCardParts(panel);
    content->add(panel);
    Panel[j] = panel;
}

void TCardList::resizeSlots(qsizetype count)
{
    for (auto *slots : {&Panel, &Layout_Client, &Layout_Bottom, &Layout_Right})
        slots->resize(count);
    for (auto *slots : {&Label_TestTitle, &Label_RightAnswer, &Label_AnAlyse, &Label_UserNote})
        slots->resize(count);
    Button.resize(count);
    Button_Update.resize(count);
    Line.resize(count);
}

void TCardList::rebuild(const TUserInfoArr &list, const QStringList &idList)
{
    // Copies (the columns are shared, not copied): events are handled while
    // the cards are filled, and the lists may be replaced meanwhile.
    const TUserInfoArr entries = list;
    const QStringList ids = idList;
    const bool note = m_kind == Kind::Notes;
    const bool search = m_kind == Kind::Search;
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
        // The id goes where the handlers read it: the panel and its buttons.
        // The server's text is kept as well and is what goes back to it: an
        // id beyond 32 bits has no integer Tag.
        const QString idText = ids.value(j);
        const int tag = idText.toInt();
        QList<QObject *> holders{Panel[j]};
        if (!search)
            holders << Button[j];
        if (note)
            holders << Button_Update[j];
        for (QObject *holder : holders) {
            holder->setProperty("Tag", tag);
            holder->setProperty("IdText", idText);
        }
        Label_TestTitle[j]->setFullText(CardTitle(entries.testtype.value(j), entries.title.value(j),
                                                  entries.a3title.value(j), entries.btitle.value(j)));
        Label_RightAnswer[j]->setFullText(
            CardAnswer(entries.testtype.value(j), entries.rightanswer.value(j), entries.answercontent.value(j)));
        Label_AnAlyse[j]->setFullText(CardAnalysis(entries.analyse.value(j)));
        if (note)
            Label_UserNote[j]->setFullText(CardNote(entries.note.value(j)));
        content->place(Panel[j], j);
        Panel[j]->show();
        content->showFilled(j, n);
    }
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
        if (!Panel[j] || Panel[j]->isHidden())
            continue;
        if (j < Button_Update.size() && Button_Update[j])
            return Button_Update[j];
        return j < Button.size() ? Button[j] : nullptr;
    }
    return nullptr;
}

QWidget *TCardList::lastControl() const
{
    for (qsizetype j = Panel.size() - 1; j >= 0; --j)
        if (Panel[j] && !Panel[j]->isHidden())
            return j < Button.size() ? Button[j] : nullptr;
    return nullptr;
}

TElidedLabel *TCardList::noteLabel(int position) const
{
    return position >= 0 && position < Label_UserNote.size() ? Label_UserNote[position] : nullptr;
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
    for (auto *slots : {&Panel, &Layout_Client, &Layout_Bottom, &Layout_Right})
        *slots = {};
    for (auto *slots : {&Label_TestTitle, &Label_RightAnswer, &Label_AnAlyse, &Label_UserNote})
        *slots = {};
    Button = {};
    Button_Update = {};
    Line = {};
    ReleaseFreedMemory();
}
