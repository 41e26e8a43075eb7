#pragma once

// The question search page `tbtm_stcz`: the results as cards above the
// search bar, whose keyword edit carries a placeholder; the search runs the
// "stcz" request and "练习本页" practises the found questions.

#include "pages/cardlist.h"
#include "pages/page.h"

class QLineEdit;
class QPushButton;

class TSearchPage : public TPage
{
    Q_OBJECT
public:
    TSearchPage(const TPageContext &context, QWidget *parent);

    void enter() override;
    void leave() override;
    QWidget *firstControl() const override;
    void layoutPage(int width, int height) override;
    void forgetSubject() override;

    void ShowFindTestList();
    void Button9Click();
    void Edit1Exit();
    void Button10Click();
    void Button8Click();

    // The questions the last search found.
    TUserInfoArr FindTestArr;

protected:
    void retryAfterUnreachable() override { Button10Click(); }

private:
    TCardList *m_cards;
    // Whether the results showed when the page was left, and where the
    // list stood: the page comes back as it was.
    bool m_resultsShown = false;
    int m_resultsScroll = 0;
    QLabel *Label5;
    QWidget *TreeView5;
    QWidget *lyt_FindBar;
    QLineEdit *Edit1;
    QPushButton *Button9;
    QPushButton *Button10;
    QPushButton *Button8;
};
