#pragma once

// What the notes, favourites and wrong-question pages share: a card list
// over a bar with "移除全部…" and "练习本页", deleting one card, removing
// all shown cards and practising the shown cards.  Each page says how it
// differs in a TCollectionTraits and names its handlers.

#include "core/rules/cardrules.h"
#include "pages/cardlist.h"
#include "pages/page.h"

class QPushButton;

struct TCollectionTraits
{
    TCardList::Kind kind;
    const char *page;            // "tbtm_wdsc"
    const char *area;            // the card list's scroll area
    const char *bar;             // the bar under it
    const char *removeAllButton; // its two buttons
    const char *removeAllText;
    const char *practiseButton;
    const char *emptyText;
    const char *deletePrefix;   // the delete buttons' names before the position
    const char *deleteRequest;  // the delete request
    const char *practiceAction; // the practice action
    QStringList TUserInfoArr::*ids; // the card ids a delete sends
    UserListCall fetch;             // the server calls of the list request
    DeleteCall remove;              // and of the delete request
};

class TCollectionPage : public TPage
{
    Q_OBJECT
public:
    TCollectionPage(const TCollectionTraits &traits, const TPageContext &context, QWidget *parent);

    void enter() override;
    void leave() override;
    QWidget *firstControl() const override;
    void layoutPage(int width, int height) override;

protected:
    // The page's list: its records, kept by each page under its own name.
    virtual TUserInfoArr &list() = 0;
    void showList();
    void deleteCard(QObject *sender);
    void removeAllCards();
    void practisePage();

    // The bar's "移除全部…" and "练习本页" buttons.
    QPushButton *removeAllButton() const;
    QPushButton *practiseButton() const;

    TCardList *m_cards;

private:
    void addRequests();
    void showEmpty();

    TCollectionTraits m_traits;
    QWidget *m_bar;
};
