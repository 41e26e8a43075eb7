// What the user does with the cards of the notes, favourites and
// wrong-question pages: delete one, remove all, practise the page, and view
// and change a note in the popup's note editor.

#include "cardrules.h"
#include "fonts.h"
#include "notesave.h"
#include "tanindicator.h"
#include "tchromium.h"
#include "tclientmodule1.h"
#include "tform_windows_main.h"
#include "tmemo.h"

#include <QEventLoop>
#include <QTextDocument>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// What the three collection pages differ in besides their card slots.
struct Collection
{
    // Matched against the start of the clicked button's object name; the digits after it pick the
    // card slot, so with "Button_UserFav" the button "Button_UserFav3" gives slot 3.
    const char *deletePrefix; // the delete buttons' names before the position
    const char *request;      // the delete request
    const char *action;       // the practice action
};

// Callers pass list == Notes and list == Favourites, so at most one flag is set. With neither set,
// the wrong-question values are returned, which covers the errors list and any other list.
Collection collectionOf(bool notes, bool favourites)
{
    if (notes)
        return {"Button_UserNote", "DeleteNote", "note"};
    if (favourites)
        return {"Button_UserFav", "DeleteFav", "fav"};
    return {"Button_UserError", "DeleteError", "errtest"};
}

// The number after `prefix` in a sender's name, -1 when there is none.
int positionAfter(const QObject *sender, const char *prefix)
{
    // A null sender gives an empty name. No prefix used here matches it, so the result is -1.
    const QString name = sender ? sender->objectName() : QString();
    if (!name.startsWith(QLatin1String(prefix)))
        return -1;
    bool ok = false;
    // toInt must parse everything after the prefix. "Button_UserNote12" gives 12.
    // "Button_UserNote1x" and a bare prefix clear ok and give -1, and a parsed "-1" is turned away
    // by the test below.
    const int position = name.mid(int(qstrlen(prefix))).toInt(&ok);
    return ok && position >= 0 ? position : -1;
}

bool anyShown(const QList<QWidget *> &panels)
{
    // Null slots count as not shown. isHidden looks only at the card's own hidden state, not its
    // parents', so a card that was not deleted counts even while its page is off screen.
    return std::any_of(panels.begin(), panels.end(), [](QWidget *p) { return p && !p->isHidden(); });
}

const QString &DeleteFailedText()
{
    // Built once on first use and shared by the single-card and the remove-all paths.
    static const QString text = QStringLiteral("删除失败！");
    return text;
}

} // namespace

QLabel *TForm_windows_main::emptyLabelOf(CardList list) const
{
    // Maps each list to the label that says it has no cards.
    switch (list) {
    case CardList::Notes:
        return lbl_wdbj_zwnr;
    case CardList::Favourites:
        return lbl_wdsc_zwnr;
    case CardList::Errors:
        return lbl_ctcz_zwnr;
    case CardList::Search:
        break;
    }
    // Reached for Search and for any value outside the enum.
    return lbl_stcz_zwnr;
}

void TForm_windows_main::showBusy()
{
    AniIndicator1->show();
    // raise puts the indicator above its siblings so the cards cannot cover it. Every caller hides
    // it again before returning.
    AniIndicator1->raise();
}

void TForm_windows_main::deleteCard(CardList list, QObject *sender)
{
    const Collection page = collectionOf(list == CardList::Notes, list == CardList::Favourites);
    const CardSlots slots = cardSlots(list);
    const int position = positionAfter(sender, page.deletePrefix);
    // An unparsable name, a position past the slots or an empty slot ends here with no request and
    // no message.
    if (position < 0 || position >= slots.panels.size() || !slots.panels[position])
        return;
    QWidget *panel = slots.panels[position];
    // The id comes from the clicked button itself, not from the list entry at that position.
    const QString id = sender->property("IdText").toString();
    if (!IsSendableId(id)) {
        ShowMessage(DeleteFailedText()); // never another row's id
        return;
    }

    // The card is hidden and the stack closed up before the request, so the page already looks
    // updated while it runs. On failure both steps are undone below.
    showBusy();
    panel->hide();
    restackCards(list);
    bool removed = false;
    // The result is read straight after this call, which reports success through the removed
    // reference.
    GetInterfaceData(removed, QLatin1String(page.request), id);
    if (!removed) {
        panel->show();
        restackCards(list);
        ShowMessage(DeleteFailedText());
    }
    // Runs after success and failure alike. After a failure the card is back, so the empty label
    // only appears when no other card is visible. Deleting the only remaining card is the usual
    // way to reach it.
    if (!anyShown(slots.panels)) {
        emptyLabelOf(list)->show();
        cardBar(list)->hide();
    }
    // Reset to "-1" on both outcomes, but not on the early returns above.
    PresentTestClassId = QStringLiteral("-1");
    AniIndicator1->hide();
}

void TForm_windows_main::removeAllCards(CardList list)
{
    const Collection page = collectionOf(list == CardList::Notes, list == CardList::Favourites);
    const CardSlots slots = cardSlots(list);
    QStringList ids;
    QList<QWidget *> hidden;
    // Only cards the user can still see are sent. Cards hidden by earlier single deletes are
    // skipped.
    for (QWidget *panel : std::as_const(slots.panels)) {
        // A card whose id cannot go back as it came stays.
        if (panel && !panel->isHidden() && IsSendableId(panel->property("IdText").toString())) {
            ids << panel->property("IdText").toString();
            hidden << panel;
        }
    }
    // No sendable visible card: nothing is requested and the indicator is never shown.
    if (ids.isEmpty())
        return;

    showBusy();
    for (QWidget *panel : std::as_const(hidden))
        panel->hide();
    restackCards(list);
    bool removed = false;
    // One request carries every collected id at once, for example all 1000 favourites in a single
    // call.
    GetInterfaceData(removed, QLatin1String(page.request), IdListText(ids));
    if (removed) {
        emptyLabelOf(list)->show();
        cardBar(list)->hide();
    } else {
        // Only the cards hidden here are restored, so earlier single deletes stay hidden.
        for (QWidget *panel : std::as_const(hidden))
            panel->show();
        restackCards(list);
        ShowMessage(DeleteFailedText());
    }
    PresentTestClassId = QStringLiteral("-1");
    AniIndicator1->hide();
}

QString TForm_windows_main::visibleQuestionIds(CardList list)
{
    const CardSlots slots = cardSlots(list);
    QStringList ids;
    // Index j pairs a question id with the card in the same slot. The loop stops at the shorter of
    // the two lists, so 5 ids and 3 panels give at most 3 ids.
    for (qsizetype j = 0; j < slots.entries.testsid.size() && j < slots.panels.size(); ++j)
        if (slots.panels[j] && !slots.panels[j]->isHidden())
            ids << slots.entries.testsid[j];
    return IdListText(ids);
}

void TForm_windows_main::practisePage(CardList list)
{
    const CardSlots slots = cardSlots(list);
    // A page that never had entries launches nothing.
    if (slots.entries.testsid.isEmpty())
        return;
    const QString ids = visibleQuestionIds(list);
    // Every card deleted: the bar that holds the button is hidden then, so
    // this only guards against an empty practice.
    if (ids.isEmpty())
        return;
    const Collection page = collectionOf(list == CardList::Notes, list == CardList::Favourites);
    // The action comes from the collection: "note", "fav" or "errtest".
    LaunchPracticeByAddress(QStringLiteral("-1"), QLatin1String(page.action), ids);
}

void TForm_windows_main::DeleteUserNoteClick(QObject *sender)
{
    // The three delete handlers differ only in the list. The list picks the button prefix and the
    // request.
    deleteCard(CardList::Notes, sender);
}

void TForm_windows_main::DeleteUserFavClick(QObject *sender)
{
    deleteCard(CardList::Favourites, sender);
}

void TForm_windows_main::DeleteUserErrorClick(QObject *sender)
{
    deleteCard(CardList::Errors, sender);
}

void TForm_windows_main::Button5Click()
{
    // Buttons 5, 3 and 7 remove all the cards of notes, favourites and wrong questions. Buttons 4,
    // 2 and 6 below practise those same pages.
    removeAllCards(CardList::Notes);
}

void TForm_windows_main::Button3Click()
{
    removeAllCards(CardList::Favourites);
}

void TForm_windows_main::Button7Click()
{
    removeAllCards(CardList::Errors);
}

void TForm_windows_main::Button4Click()
{
    practisePage(CardList::Notes);
}

void TForm_windows_main::Button2Click()
{
    practisePage(CardList::Favourites);
}

void TForm_windows_main::Button6Click()
{
    practisePage(CardList::Errors);
}

// --- the note editor ---------------------------------------------------------

void TForm_windows_main::buildNoteEditor()
{
    // The editor and its buttons are children of the popup's update-note tab, which is found by
    // its object name.
    QWidget *tab = tbc_pop->findChild<QWidget *>(QStringLiteral("tbtm_UpdateNote"));
    mmo_UpdateNote = new TMemo(tab);
    mmo_UpdateNote->setObjectName(QStringLiteral("mmo_UpdateNote"));
    // Caps the note at 1000 characters.
    mmo_UpdateNote->setMaxLength(1000);
    // The memo spans the popup's width down to y 273. The one-pixel rule sits just below it at y
    // 273, and the buttons sit at y 285.
    mmo_UpdateNote->setGeometry(0, 0, tbc_pop->width(), 273);
    mmo_UpdateNote->setFrameShape(QFrame::NoFrame);
    mmo_UpdateNote->setFont(DesignFont(15));
    mmo_UpdateNote->document()->setDocumentMargin(12);
    // StyleName holds the open note's id and Tag its position. An empty StyleName means no note is
    // open, and btn_Update_okClick tests for that.
    mmo_UpdateNote->setProperty("StyleName", QString());
    mmo_UpdateNote->setProperty("Tag", 0);
    auto *rule = new QFrame(tab);
    rule->setGeometry(0, 273, tbc_pop->width(), 1);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: #DBE6F1;"));

    btn_Update_ok = new QPushButton(QStringLiteral("确认修改"), tab);
    btn_Update_ok->setObjectName(QStringLiteral("btn_Update_ok"));
    btn_Update_ok->setGeometry(281, 285, 88, 30);
    // As the default button it is the one Enter presses in this tab.
    btn_Update_ok->setDefault(true);
    btn_Update_close = new QPushButton(QStringLiteral("取消"), tab);
    btn_Update_close->setObjectName(QStringLiteral("btn_Update_close"));
    btn_Update_close->setGeometry(377, 285, 88, 30);
    for (QPushButton *button : {btn_Update_ok, btn_Update_close})
        button->setCursor(Qt::PointingHandCursor);
    StyleActionButton(btn_Update_ok);
    StyleSecondaryButton(btn_Update_close);
    connect(btn_Update_ok, &QPushButton::clicked, this, &TForm_windows_main::btn_Update_okClick);
    connect(btn_Update_close, &QPushButton::clicked, this, &TForm_windows_main::Button_close_popClick);
}

void TForm_windows_main::EditUserNoteClick(QObject *sender)
{
    // The note edit buttons carry this prefix, and their position is checked against the notes
    // list.
    const int position = positionAfter(sender, "Button_Update_UserFav");
    if (position < 0 || position >= UserNoteArr.testsid.size())
        return;
    const QString id = sender->property("IdText").toString();
    if (!IsSendableId(id))
        return; // a note the server could not be told about

    // Toggles the popup, so it shows unless it was already showing.
    TreeView_pop->setVisible(!TreeView_pop->isVisible());
    TreeView_pop->raise();
    tbc_pop->setCurrentWidget(tbc_pop->findChild<QWidget *>(QStringLiteral("tbtm_UpdateNote")));
    lbl_pop_title->setText(QStringLiteral("查看笔记"));
    // value() gives an empty text when the note list is shorter than the id list.
    mmo_UpdateNote->setText(UserNoteArr.note.value(position));
    // Id and position are kept on the memo for btn_Update_okClick to read back.
    mmo_UpdateNote->setProperty("StyleName", id);
    mmo_UpdateNote->setProperty("Tag", position);
    // The caret starts after the existing text, so typing appends to the note.
    mmo_UpdateNote->moveCursor(QTextCursor::End);
    mmo_UpdateNote->setFocus();
}

void TForm_windows_main::btn_Update_okClick()
{
    // The nested event loop below still delivers clicks, so a second press reaches this slot while
    // the first save waits.
    if (m_noteSaving)
        return; // one save at a time; the busy indicator shows it
    const QString text = mmo_UpdateNote->text();
    const QString id = mmo_UpdateNote->property("StyleName").toString();
    const int position = mmo_UpdateNote->property("Tag").toInt();
    if (id.isEmpty())
        return; // no note is open
    if (!NoSpecialChars(text)) {
        ShowMessage(QStringLiteral("不能包含特殊字符"));
        return;
    }

    showBusy();
    if (!m_module)
        m_module = std::make_shared<TClientModule1>();
    m_noteSaving = true;
    const auto state = StartNoteSave(m_module, id, text, m_noteSaveTiming);
    QEventLoop wait;
    // Queued, so the quit reaches the loop in its own thread whichever thread calls the notify.
    state->setNotify([&wait] { QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection); });
    // Closing the window also ends the wait, so the loop cannot outlive a close.
    const auto connection = connect(this, &TForm_windows_main::closeRequested, &wait, &QEventLoop::quit);
    // The condition is checked before every exec. A save that finished before the loop started
    // never waits, and a wake for another reason waits again.
    while (!state->finished() && !isClose)
        wait.exec();
    // Both hooks refer to the local loop, so they are removed before it goes out of scope.
    state->setNotify(nullptr);
    disconnect(connection);
    m_noteSaving = false;
    // On close the save is cancelled and no widget is touched.
    if (isClose) {
        state->cancel();
        return;
    }
    AniIndicator1->hide();
    // isDelete is the save's success flag.
    if (!state->isDelete.load()) {
        // The editor stays open with the user's text for another try.
        ShowMessage(QStringLiteral("笔记保存失败，请检查网络后重试"));
        return;
    }
    // The list may have been fetched again while the save ran; only the
    // same note at the same place takes the new text.
    if (UserNoteArr.usernoteid.value(position) == id) {
        if (UserNoteArr.note.size() <= position)
            UserNoteArr.note.resize(position + 1);
        UserNoteArr.note[position] = text;
        // The card's label is rewritten through CardNote, and only when that slot holds a label.
        if (position < Label_UserNote_UserNote.size() && Label_UserNote_UserNote[position])
            Label_UserNote_UserNote[position]->setText(CardNote(text));
    }
    // Clearing StyleName marks the editor as closed, so a later press returns at the empty-id
    // check.
    TreeView_pop->hide();
    mmo_UpdateNote->setText(QString());
    mmo_UpdateNote->setProperty("StyleName", QString());
    mmo_UpdateNote->setProperty("Tag", 0);
}
