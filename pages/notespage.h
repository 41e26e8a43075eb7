#pragma once

// The notes page `tbtm_wdbj`: the user's notes as cards, each with its note
// line and an edit button that opens the note editor.

#include "pages/collectionpage.h"

class TNotesPage : public TCollectionPage
{
    Q_OBJECT
public:
    TNotesPage(const TPageContext &context, QWidget *parent);

    // The user's notes.
    TUserInfoArr UserNoteArr;

    void ShowUserNoteList();
    void DeleteUserNoteClick(QObject *sender);
    void Button5Click(); // remove all notes
    void Button4Click(); // practise the page

    // The note of the card at `position` was saved with this text.
    void noteSaved(int position, const QString &text);

Q_SIGNALS:
    void editRequested(QObject *sender);

protected:
    TUserInfoArr &list() override { return UserNoteArr; }
};
