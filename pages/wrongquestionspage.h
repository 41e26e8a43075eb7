#pragma once

// The wrong-question page `tbtm_ctcz`: the questions the user answered wrongly,
// as cards, to be practised again.

#include "pages/collectionpage.h"

class TWrongQuestionsPage : public TCollectionPage
{
    Q_OBJECT
public:
    TWrongQuestionsPage(const TPageContext &context, QWidget *parent);

    // The user's wrong questions.
    TUserInfoArr UserErrorArr;

    void ShowUserErrorList();
    void DeleteUserErrorClick(QObject *sender);
    void Button7Click(); // remove all wrong questions
    void Button6Click(); // practise the page

protected:
    TUserInfoArr &list() override { return UserErrorArr; }
};
