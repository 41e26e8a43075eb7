#include "pages/collectionpage.h"

#include "core/rules/cardrules.h"
#include "core/server/session.h"
#include "web/practicelauncher.h"
#include "widgets/busyindicator.h"
#include "widgets/clickable.h"
#include "widgets/fonts.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace {

constexpr int kBarHeight = 71;


const QString &DeleteFailedText()
{
    static const QString text = QStringLiteral("删除失败！");
    return text;
}

} // namespace

TCollectionPage::TCollectionPage(const TCollectionTraits &traits, const TPageContext &context, QWidget *parent)
    : TPage(QLatin1String(traits.page), context, parent), m_traits(traits)
{
    addEmptyLabel(QString::fromUtf8(traits.emptyText));
    m_cards = new TCardList(traits.kind, QLatin1String(traits.area), this);
    m_bar = new QWidget(this);
    m_bar->setObjectName(QLatin1String(traits.bar));
    m_bar->hide();
    for (const auto &[name, text, x] : {std::tuple{traits.removeAllButton, traits.removeAllText, 26},
                                        std::tuple{traits.practiseButton, "练习本页", 210}}) {
        auto *button = new QPushButton(QString::fromUtf8(text), m_bar);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(x, 18, 136, 30);
        button->setCursor(Qt::PointingHandCursor);
        StyleActionButton(button);
        MakeKeyButton(button);
    }
    addRequests();
}

// The list request (the page's navigation name) and the delete of its cards,
// whose answer comes back in the caller's flag.
void TCollectionPage::addRequests()
{
    using List = std::optional<TUserInfoArr>;
    addRequest<List>(
        navName(),
        [this] {
            return [call = m_traits.fetch, appId = session().TestAppId(),
                    userId = session().UserId()](TClientModule1 &module, List &entries) {
                entries = FetchUserList(module, call, appId, userId);
            };
        },
        [this](List &entries) {
            if (entries)
                list() = std::move(*entries);
        },
        [this](bool completed) {
            if (!completed || list().msg == NoDataMsg())
                m_emptyLabel->show();
        });
    requests().registerRequest(QLatin1String(m_traits.deleteRequest),
                               MakeRequestHandler<bool>(
                                   [call = m_traits.remove](const QString &ids) {
                                       return [call, ids](TClientModule1 &module, bool &removed) {
                                           removed = DeleteEntries(module, call, ids);
                                       };
                                   },
                                   [](bool, bool &removed) { return removed; }));
}

QPushButton *TCollectionPage::removeAllButton() const
{
    return m_bar->findChild<QPushButton *>(QLatin1String(m_traits.removeAllButton));
}

QPushButton *TCollectionPage::practiseButton() const
{
    return m_bar->findChild<QPushButton *>(QLatin1String(m_traits.practiseButton));
}

QWidget *TCollectionPage::firstControl() const
{
    if (QWidget *card = m_cards->firstControl(); card && card->isVisibleTo(this))
        return card;
    return TPage::firstControl();
}

void TCollectionPage::enter()
{
    m_emptyLabel->hide();
    // Hidden before the page shows: a page that comes up with its old cards
    // would show (and then hide) every one of them in one go.
    m_cards->hideArea();
    m_bar->hide();
    makeCurrent();
    list() = TUserInfoArr();
    bool flag = false;
    requests().GetInterfaceData(flag, navName());
    showList();
}

// The list is fetched and built anew on every visit: neither its records
// nor its cards are of use once the page has been left.
void TCollectionPage::leave()
{
    list() = TUserInfoArr();
    m_cards->giveBack();
}

void TCollectionPage::showList()
{
    const TUserInfoArr &entries = list();
    m_cards->rebuild(entries, entries.*m_traits.ids);
    if (!entries.testsid.isEmpty())
        m_bar->show();
    // Tab goes through the cards before the bar below them (the cards are
    // made after it).
    if (QWidget *last = m_cards->lastControl()) {
        QWidget::setTabOrder(last, removeAllButton());
        QWidget::setTabOrder(removeAllButton(), practiseButton());
    }
}

void TCollectionPage::layoutPage(int w, int h)
{
    TPage::layoutPage(w, h);
    m_cards->area()->setGeometry(0, 0, w, h - kBarHeight);
    m_bar->setGeometry(0, h - kBarHeight, w, kBarHeight);
    // The two buttons stand in a 370-wide area at the bar's right.
    removeAllButton()->move(w - 370 + 26, 18);
    practiseButton()->move(w - 370 + 210, 18);
}

void TCollectionPage::showEmpty()
{
    m_emptyLabel->show();
    m_bar->hide();
}

void TCollectionPage::deleteCard(QObject *sender)
{
    const QList<QWidget *> &panels = m_cards->panels();
    const int position = PositionAfter(sender ? sender->objectName() : QString(), m_traits.deletePrefix);
    if (position < 0 || position >= panels.size() || !panels[position])
        return;
    QWidget *panel = panels[position];
    const QString id = sender->property("IdText").toString();
    if (!IsSendableId(id)) {
        ShowMessage(DeleteFailedText()); // never another row's id
        return;
    }

    // The card is shown again if the server refuses, whatever happens
    // meanwhile.
    const TCardList::Hold hold(*m_cards);
    busy().show();
    panel->hide();
    m_cards->restack();
    bool removed = false;
    requests().GetInterfaceData(removed, QLatin1String(m_traits.deleteRequest), id);
    if (!removed) {
        panel->show();
        m_cards->restack();
        ShowMessage(DeleteFailedText());
    }
    if (!m_cards->anyShown())
        showEmpty();
    session().chapterRefresh().collectionChanged();
    busy().hide();
}

void TCollectionPage::removeAllCards()
{
    QStringList ids;
    QList<QWidget *> hidden;
    for (QWidget *panel : m_cards->panels()) {
        // A card whose id cannot go back as it came stays.
        if (panel && !panel->isHidden() && IsSendableId(panel->property("IdText").toString())) {
            ids << panel->property("IdText").toString();
            hidden << panel;
        }
    }
    if (ids.isEmpty())
        return;

    const TCardList::Hold hold(*m_cards);
    busy().show();
    for (QWidget *panel : std::as_const(hidden))
        panel->hide();
    m_cards->restack();
    bool removed = false;
    requests().GetInterfaceData(removed, QLatin1String(m_traits.deleteRequest), IdListText(ids));
    if (removed) {
        showEmpty();
    } else {
        for (QWidget *panel : std::as_const(hidden))
            panel->show();
        m_cards->restack();
        ShowMessage(DeleteFailedText());
    }
    session().chapterRefresh().collectionChanged();
    busy().hide();
}

void TCollectionPage::practisePage()
{
    if (list().testsid.isEmpty())
        return;
    const QString ids = IdListText(m_cards->visibleQuestionIds(list()));
    // Every card deleted: the bar that holds the button is hidden then, so
    // this only guards against an empty practice.
    if (ids.isEmpty())
        return;
    web().LaunchPracticeByAddress(QStringLiteral("-1"), QLatin1String(m_traits.practiceAction), ids);
}
