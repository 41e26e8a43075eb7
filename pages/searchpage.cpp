// The question search page: the search bar with its placeholder, the search
// through the "stcz" request and practising the found questions.

#include "pages/searchpage.h"

#include "core/rules/cardrules.h"
#include "core/server/session.h"
#include "web/practicelauncher.h"
#include "widgets/busyindicator.h"
#include "widgets/clickable.h"
#include "widgets/fonts.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

namespace {

constexpr int kSearchBarHeight = 71;
constexpr int kHintHeight = 32;
constexpr int kGlyphWidth = 50;

const QString &PlaceholderText()
{
    static const QString text = QStringLiteral("请输入您要查找的关键字");
    return text;
}

// The placeholder over the keyword edit: a search glyph with the caption
// beside it while it covers the edit, the glyph alone once shrunk.
class SearchPlaceholder : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Covering the edit it hides the edit's text; shrunk to the glyph it
        // lets the edit's frame (and focus frame) show through.
        const bool covering = width() > 2 * kGlyphWidth;
        if (covering)
            p.fillRect(rect(), Qt::white);
        const QColor grey(0x9A, 0xA5, 0xB1);
        QPen pen(grey, 2);
        p.setPen(pen);
        const QPointF centre(kGlyphWidth / 2.0 - 3, height() / 2.0 - 2);
        p.drawEllipse(centre, 7, 7);
        p.drawLine(centre + QPointF(5, 5), centre + QPointF(11, 11));
        if (covering) {
            p.setFont(font());
            p.drawText(rect().adjusted(kGlyphWidth, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
        }
    }
};

// Reports the keyword edit's focus changes, the reason with the focus in.
class FocusWatch : public QObject
{
public:
    FocusWatch(QObject *parent, std::function<void(Qt::FocusReason)> in, std::function<void()> out)
        : QObject(parent), m_in(std::move(in)), m_out(std::move(out))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            m_in(static_cast<QFocusEvent *>(event)->reason());
        else if (event->type() == QEvent::FocusOut)
            m_out();
        return false;
    }

private:
    std::function<void(Qt::FocusReason)> m_in;
    std::function<void()> m_out;
};

} // namespace

TSearchPage::TSearchPage(const TPageContext &context, QWidget *parent)
    : TPage(QStringLiteral("tbtm_stcz"), context, parent)
{
    addEmptyLabel(QStringLiteral("暂无试题信息"));
    m_cards = new TCardList(TCardList::Kind::Search, QStringLiteral("vrtscrlbx_FindTest"), this);
    Label5 = new QLabel(QStringLiteral("温馨提示：您可以输入一个跟试题有关的关键词，例如：“青霉素”"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setFont(DesignFont(14));
    Label5->setAlignment(Qt::AlignCenter);
    QPalette hint = Label5->palette();
    hint.setColor(QPalette::WindowText, QColor(0xA9, 0xA9, 0xA9));
    Label5->setPalette(hint);

    TreeView5 = new QWidget(this);
    TreeView5->setObjectName(QStringLiteral("TreeView5"));
    SetBackground(TreeView5, QColor(0xF3, 0xF7, 0xFB));
    lyt_FindBar = new QWidget(TreeView5);
    lyt_FindBar->setObjectName(QStringLiteral("lyt_FindBar"));
    lyt_FindBar->resize(834, 67);

    Edit1 = new QLineEdit(lyt_FindBar);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(20);
    Edit1->setGeometry(0, 24, 489, 32);
    Edit1->setAlignment(Qt::AlignCenter);
    Edit1->setFont(DesignFont(15));
    Edit1->setTextMargins(kGlyphWidth, 0, 0, 0);
    Button9 = new SearchPlaceholder(PlaceholderText(), Edit1);
    Button9->setObjectName(QStringLiteral("Button9"));
    Button9->setProperty("StyleLookup", QStringLiteral("searchtoolbuttonmultiview"));
    Button9->setFont(DesignFont(15));
    Button9->setCursor(Qt::IBeamCursor);
    Button9->setFocusPolicy(Qt::NoFocus);
    Button9->setGeometry(1, 1, 487, 30); // align client, inside the edit's border
    connect(Button9, &QPushButton::clicked, this, &TSearchPage::Button9Click);
    Edit1->installEventFilter(new FocusWatch(
        Edit1,
        [this](Qt::FocusReason reason) {
            // Reached by the tab key while the placeholder covers the edit.
            // Given the focus as the page opens, it stays covered until the
            // user types.
            if (Button9->width() > kGlyphWidth) {
                if (reason != Qt::OtherFocusReason)
                    Button9Click();
            } else if (Edit1->text() == PlaceholderText()) {
                Edit1->selectAll();
            }
        },
        [this] { Edit1Exit(); }));

    Button10 = new QPushButton(QStringLiteral("查找试题"), lyt_FindBar);
    Button10->setObjectName(QStringLiteral("Button10"));
    Button10->setGeometry(512, 24, 128, 30);
    Button8 = new QPushButton(QStringLiteral("练习本页"), lyt_FindBar);
    Button8->setObjectName(QStringLiteral("Button8"));
    Button8->setGeometry(674, 24, 136, 30);
    // The two buttons leave the focus in the edit, so that a click on
    // "查找试题" with an empty edit finds it empty and not yet left.
    // They take the focus by Tab only.
    for (QPushButton *button : {Button10, Button8}) {
        StyleActionButton(button);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        MakeKeyButton(button);
    }
    Edit1->setAccessibleName(QStringLiteral("查找关键字"));
    connect(Button10, &QPushButton::clicked, this, &TSearchPage::Button10Click);
    connect(Button8, &QPushButton::clicked, this, &TSearchPage::Button8Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &TSearchPage::Button10Click);
    // Typing while the placeholder covers the edit uncovers it.
    connect(Edit1, &QLineEdit::textEdited, this, [this] {
        if (Button9->width() > kGlyphWidth)
            Button9->setGeometry(1, 1, kGlyphWidth, Edit1->height() - 2);
    });
    using Found = std::optional<TUserInfoArr>;
    addRequest<Found>(
        QStringLiteral("stcz"),
        [this] {
            return [findKey = Edit1->text(), appId = session().TestAppId()](TClientModule1 &module, Found &found) {
                found = FetchFoundTests(module, findKey, appId);
            };
        },
        [this](Found &found) {
            if (found)
                FindTestArr = std::move(*found);
        },
        [this](bool completed) {
            if (!completed || FindTestArr.msg == NoDataMsg())
                m_emptyLabel->show();
        });
}

void TSearchPage::enter()
{
    makeCurrent();
    // The results stay in the state while the page is away, their cards
    // do not: they are made again, at the place the list stood.
    const qsizetype found = FindTestArr.testsid.size();
    if (!m_resultsShown || found == 0 || m_cards->slotCount() >= found)
        return;
    ShowFindTestList();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // the list's length, for the scroll bar
    m_cards->area()->verticalScrollBar()->setValue(m_resultsScroll);
}

void TSearchPage::leave()
{
    m_resultsShown = !m_cards->area()->isHidden();
    m_resultsScroll = m_cards->area()->verticalScrollBar()->value();
    m_cards->giveBack();
}

// The user comes to type a keyword.
QWidget *TSearchPage::firstControl() const
{
    return Edit1;
}

// Search results are questions of the subject they were found in:
// practising them under another subject would send ids it does not have.
void TSearchPage::forgetSubject()
{
    FindTestArr = TUserInfoArr();
    m_resultsShown = false;
    m_cards->hideArea();
    m_cards->hideCards();
    m_emptyLabel->hide();
}

void TSearchPage::ShowFindTestList()
{
    m_cards->rebuild(FindTestArr, FindTestArr.testsid);
}

void TSearchPage::layoutPage(int w, int h)
{
    TPage::layoutPage(w, h);
    const int resultsHeight = h - kSearchBarHeight - kHintHeight;
    TreeView5->setGeometry(0, h - kSearchBarHeight, w, kSearchBarHeight);
    // The controls stand 24 px down in their area; centre them in the bar.
    lyt_FindBar->move((w - lyt_FindBar->width()) / 2, (kSearchBarHeight - 32) / 2 - 24);
    Label5->setGeometry(0, resultsHeight, w, kHintHeight);
    m_cards->area()->setGeometry(0, 0, w, resultsHeight);
    // The empty label covers the result area only, so the bar stays usable.
    m_emptyLabel->setGeometry(0, 0, w, resultsHeight);
}

void TSearchPage::Button9Click()
{
    Edit1->clear();
    Button9->setGeometry(1, 1, kGlyphWidth, Edit1->height() - 2);
    Edit1->setFocus();
}

void TSearchPage::Edit1Exit()
{
    if (Edit1->text().isEmpty())
        Edit1->setText(PlaceholderText());
}

void TSearchPage::Button10Click()
{
    if (Edit1->text().isEmpty()) {
        Button9->setGeometry(1, 1, Edit1->width() - 2, Edit1->height() - 2);
        return;
    }
    if (Edit1->text() == PlaceholderText() || busy().isShown())
        return;
    // Busy first: hiding many result cards handles events between blocks,
    // and a second click in that time must find the search under way.
    busy().show();
    m_cards->hideArea();
    bool ThreadSearchFlg = false;
    m_emptyLabel->hide();
    // A search that gave up hides the last results: they belong to another
    // keyword, and "练习本页" practises shown cards only.  Its display step
    // has shown the empty label.
    if (requests().GetInterfaceData(ThreadSearchFlg, QStringLiteral("stcz")))
        ShowFindTestList();
    else
        m_cards->hideCards();
    busy().hide();
}

void TSearchPage::Button8Click()
{
    if (FindTestArr.testsid.isEmpty() || busy().isShown())
        return; // nothing found, or the results are still being shown
    const QString ids = IdListText(m_cards->visibleQuestionIds(FindTestArr));
    if (ids.isEmpty())
        return;
    web().LaunchPracticeByAddress(QStringLiteral("-1"), QStringLiteral("search"), ids);
}
