/*
 * Binds the notes page to the shared collection page: the traits table gives its page, control and
 * label names, texts, list field and server calls, and each click handler hands on to a base-class
 * step. Edit clicks leave the page through editRequested, and noteSaved writes a saved note back
 * into its card.
 */
#include "pages/notespage.h"

#include "core/rules/cardrules.h"
#include "core/server/tservermethods1client.h"
#include "widgets/elidedtext.h"

#include <QPushButton>

namespace {

const TCollectionTraits kNotesPage = {
    TCardList::Kind::Notes, "tbtm_wdbj", "vrtscrlbx_UserNote", "tv_wdbj_Bottom",
    "Button5", "移除全部笔记", "Button4", "暂无我的笔记",
    "Button_UserNote", "DeleteNote", "note",
    &TUserInfoArr::usernoteid,
    &TServerMethods1Client::GetUserNote, &TServerMethods1Client::DeleteUserNote,
};

} // namespace

TNotesPage::TNotesPage(const TPageContext &context, QWidget *parent)
    : TCollectionPage(kNotesPage, context, parent)
{
    connect(m_cards, &TCardList::deleteClicked, this, &TNotesPage::DeleteUserNoteClick);
    connect(removeAllButton(), &QPushButton::clicked, this, &TNotesPage::Button5Click);
    connect(practiseButton(), &QPushButton::clicked, this, &TNotesPage::Button4Click);
    // The page does not open the editor itself; whoever connects to editRequested receives the
    // clicked button as sender.
    connect(m_cards, &TCardList::editClicked, this, &TNotesPage::editRequested);
}

void TNotesPage::ShowUserNoteList()
{
    showList();
}

void TNotesPage::DeleteUserNoteClick(QObject *sender)
{
    deleteCard(sender);
}

void TNotesPage::Button5Click()
{
    removeAllCards();
}

void TNotesPage::Button4Click()
{
    practisePage();
}

void TNotesPage::noteSaved(int position, const QString &text)
{
    // The note line shows the new note as it fits, with the whole text
    // kept for the next resize, its tooltip and its spoken name.
    if (TElidedLabel *label = m_cards->noteLabel(position))
        label->setFullText(CardNote(text));
}
