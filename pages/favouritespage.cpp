/*
 * Fits the shared collection page to the favourites. The traits table gives the page, widget and
 * request names, the card ids a delete sends and the two server calls. The constructor connects
 * the card list's delete signal and the bar's two buttons to handlers that only pass on to the
 * shared steps.
 */
#include "pages/favouritespage.h"

#include "core/server/tservermethods1client.h"

#include <QPushButton>

namespace {

// The values follow the field order of TCollectionTraits, so a swapped string would name the wrong
// widget or request.
const TCollectionTraits kFavouritesPage = {
    TCardList::Kind::Favourites, "tbtm_wdsc", "vrtscrlbx_UserFav", "tv_wdsc_Bottom",
    "Button3", "移除全部收藏", "Button2", "暂无我的收藏",
    "Button_UserFav", "DeleteFav", "fav",
    &TUserInfoArr::userfavid,
    &TServerMethods1Client::GetUserFav, &TServerMethods1Client::DeleteUserFav,
};

} // namespace

TFavouritesPage::TFavouritesPage(const TPageContext &context, QWidget *parent)
    : TCollectionPage(kFavouritesPage, context, parent)
{
    connect(m_cards, &TCardList::deleteClicked, this, &TFavouritesPage::DeleteUserFavClick);
    connect(removeAllButton(), &QPushButton::clicked, this, &TFavouritesPage::Button3Click);
    connect(practiseButton(), &QPushButton::clicked, this, &TFavouritesPage::Button2Click);
}

void TFavouritesPage::ShowUserFavList()
{
    showList();
}

void TFavouritesPage::DeleteUserFavClick(QObject *sender)
{
    deleteCard(sender);
}

void TFavouritesPage::Button3Click()
{
    removeAllCards();
}

void TFavouritesPage::Button2Click()
{
    practisePage();
}
