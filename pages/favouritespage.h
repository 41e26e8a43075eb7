#pragma once

// The favourites page `tbtm_wdsc`: the questions the user keeps as cards.

#include "pages/collectionpage.h"

class TFavouritesPage : public TCollectionPage
{
    Q_OBJECT
public:
    TFavouritesPage(const TPageContext &context, QWidget *parent);

    // The user's favourites.
    TUserInfoArr UserFavArr;

    void ShowUserFavList();
    void DeleteUserFavClick(QObject *sender);
    void Button3Click(); // remove all favourites
    void Button2Click(); // practise the page

protected:
    TUserInfoArr &list() override { return UserFavArr; }
};
