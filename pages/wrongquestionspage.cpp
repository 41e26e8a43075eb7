/*
 * Sets up the wrong-question page as a collection page described by a traits table: its slot
 * names, button names and texts, delete prefix, request names, practice action and server calls.
 * The constructor wires the card list's delete signal and the remove-all and practise buttons to
 * handlers that forward to the base class, which works on UserErrorArr through list().
 */
#include "pages/wrongquestionspage.h"

#include "core/server/tservermethods1client.h"

#include <QPushButton>

namespace {

// The delete prefix, request and practice action match the wrong-question values in the main
// window's collection code.
const TCollectionTraits kWrongQuestionsPage = {
    TCardList::Kind::Errors, "tbtm_ctcz", "vrtscrlbx_UserError", "tv_ctcz_Bottom",
    "Button7", "移除全部错题", "Button6", "暂无错题重做",
    "Button_UserError", "DeleteError", "errtest",
    &TUserInfoArr::UserTestLogid,
    &TServerMethods1Client::GetUserErrorTest, &TServerMethods1Client::DeleteUserError,
};

} // namespace

TWrongQuestionsPage::TWrongQuestionsPage(const TPageContext &context, QWidget *parent)
    : TCollectionPage(kWrongQuestionsPage, context, parent)
{
    // Delete clicks come from the card list, not from each card's button.
    connect(m_cards, &TCardList::deleteClicked, this, &TWrongQuestionsPage::DeleteUserErrorClick);
    connect(removeAllButton(), &QPushButton::clicked, this, &TWrongQuestionsPage::Button7Click);
    connect(practiseButton(), &QPushButton::clicked, this, &TWrongQuestionsPage::Button6Click);
}

void TWrongQuestionsPage::ShowUserErrorList()
{
    showList();
}

void TWrongQuestionsPage::DeleteUserErrorClick(QObject *sender)
{
    deleteCard(sender);
}

void TWrongQuestionsPage::Button7Click()
{
    removeAllCards();
}

void TWrongQuestionsPage::Button6Click()
{
    practisePage();
}
