/*
 * Builds the note editor's controls on the popup page and runs the open-and-save cycle for one
 * note. EditUserNoteClick stores the note's id in the memo's "StyleName" property and its list
 * position in "Tag", and btn_Update_okClick reads both back, so those two properties carry the
 * open note between the calls. The save waits in a nested event loop until it finishes or the
 * session closes. Only then does the new text go into the shared notes list, and only if that
 * position still holds the same id, followed by noteSaved.
 */
#include "pages/noteeditor.h"

#include "core/rules/cardrules.h"
#include "core/server/session.h"
#include "widgets/busyindicator.h"
#include "widgets/clickable.h"
#include "widgets/fonts.h"
#include "widgets/popup.h"
#include "widgets/tmemo.h"

#include <QEventLoop>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>

TNoteEditor::TNoteEditor(TSession &session, TUserInfoArr &notes, TBusyIndicator &busy, TPopup &popup,
                         std::function<void(const QString &)> showMessage, QObject *parent)
    : QObject(parent), m_session(session), m_notes(notes), m_busy(busy), m_popup(popup),
      m_showMessage(std::move(showMessage))
{
    // The memo and the rule below take the width of the tab's parent, the popup's page area.
    QWidget *tab = popup.page("tbtm_UpdateNote");
    const int width = tab->parentWidget()->width();
    mmo_UpdateNote = new TMemo(tab);
    mmo_UpdateNote->setObjectName(QStringLiteral("mmo_UpdateNote"));
    mmo_UpdateNote->setMaxLength(1000);
    mmo_UpdateNote->setGeometry(0, 0, width, 273);
    mmo_UpdateNote->setFrameShape(QFrame::NoFrame);
    mmo_UpdateNote->setFont(DesignFont(15));
    mmo_UpdateNote->document()->setDocumentMargin(12);
    // An empty "StyleName" and a "Tag" of 0 mean no note is open; btn_Update_okClick returns at
    // once on an empty id.
    mmo_UpdateNote->setProperty("StyleName", QString());
    mmo_UpdateNote->setProperty("Tag", 0);
    mmo_UpdateNote->setAccessibleName(QStringLiteral("笔记"));
    auto *rule = new QFrame(tab);
    rule->setGeometry(0, 273, width, 1);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: #DBE6F1;"));

    btn_Update_ok = new QPushButton(QStringLiteral("确认修改"), tab);
    btn_Update_ok->setObjectName(QStringLiteral("btn_Update_ok"));
    btn_Update_ok->setGeometry(281, 285, 88, 30);
    btn_Update_ok->setDefault(true);
    btn_Update_close = new QPushButton(QStringLiteral("取消"), tab);
    btn_Update_close->setObjectName(QStringLiteral("btn_Update_close"));
    btn_Update_close->setGeometry(377, 285, 88, 30);
    for (QPushButton *button : {btn_Update_ok, btn_Update_close})
        button->setCursor(Qt::PointingHandCursor);
    MakeKeyButton(btn_Update_ok);
    MakeKeyButton(btn_Update_close);
    StyleActionButton(btn_Update_ok);
    StyleSecondaryButton(btn_Update_close);
    connect(btn_Update_ok, &QPushButton::clicked, this, &TNoteEditor::btn_Update_okClick);
    connect(btn_Update_close, &QPushButton::clicked, &popup, &TPopup::Button_close_popClick);
    // Ctrl+Enter saves; Enter stays a line break.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *save = new QShortcut(keys, mmo_UpdateNote);
        // With WidgetShortcut, Ctrl+Enter saves only while the memo itself has the focus.
        save->setContext(Qt::WidgetShortcut);
        connect(save, &QShortcut::activated, this, &TNoteEditor::btn_Update_okClick);
    }
    popup.addFocusTarget(mmo_UpdateNote);
}

void TNoteEditor::EditUserNoteClick(QObject *sender)
{
    // The position is read from the sender's object name after "Button_Update_UserFav"; a position
    // below 0 or past the testsid entries ends the click before anything opens.
    const int position = PositionAfter(sender ? sender->objectName() : QString(), "Button_Update_UserFav");
    if (position < 0 || position >= m_notes.testsid.size())
        return;
    const QString id = sender->property("IdText").toString();
    if (!IsSendableId(id))
        return; // a note the server could not be told about

    m_popup.toggle();
    m_popup.setCurrentPage("tbtm_UpdateNote");
    m_popup.setTitle(QStringLiteral("查看笔记"));
    // QList::value returns an empty string when the note list is shorter than position, so such a
    // card opens with an empty memo.
    mmo_UpdateNote->setText(m_notes.note.value(position));
    mmo_UpdateNote->setProperty("StyleName", id);
    mmo_UpdateNote->setProperty("Tag", position);
    mmo_UpdateNote->moveCursor(QTextCursor::End);
    mmo_UpdateNote->setFocus();
}

void TNoteEditor::btn_Update_okClick()
{
    // The nested event loop below can deliver another click or Ctrl+Enter while a save runs; this
    // flag turns them away.
    if (m_noteSaving)
        return; // one save at a time; the busy indicator shows it
    const QString text = mmo_UpdateNote->text();
    const QString id = mmo_UpdateNote->property("StyleName").toString();
    const int position = mmo_UpdateNote->property("Tag").toInt();
    if (id.isEmpty())
        return; // no note is open
    if (!NoSpecialChars(text)) {
        m_showMessage(QStringLiteral("不能包含特殊字符"));
        return;
    }

    m_busy.show();
    m_noteSaving = true;
    m_busy.beginWait();
    const auto state = StartNoteSave(m_session.ensureModule(), id, text, m_noteSaveTiming);
    QEventLoop wait;
    // The quit is posted, not called, so a notify that arrives before exec() has started still
    // ends the wait, and one from another thread runs in the loop's thread.
    state->setNotify([&wait] { QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection); });
    const auto connection = connect(&m_session, &TSession::closing, &wait, &QEventLoop::quit);
    // The loop runs again after each quit because a quit alone does not mean this save ended; the
    // state and the session decide.
    while (!state->finished() && !m_session.isClose())
        wait.exec();
    // The notify lambda holds a reference to the local loop, so it is cleared before the loop goes
    // out of scope.
    state->setNotify(nullptr);
    disconnect(connection);
    m_busy.endWait();
    m_noteSaving = false;
    // On a closed session the save is cancelled and the method leaves without hiding the busy
    // indicator or the popup.
    if (m_session.isClose()) {
        state->cancel();
        return;
    }
    m_busy.hide();
    // Unless isDelete is set, the save counts as failed.
    if (!state->isDelete.load()) {
        // The editor stays open with the user's text for another try.
        m_showMessage(QStringLiteral("笔记保存失败，请检查网络后重试"));
        return;
    }
    // The list may have been fetched again while the save ran; only the
    // same note at the same place takes the new text.
    TUserInfoArr &notes = m_notes;
    if (notes.usernoteid.value(position) == id) {
        // The note list can be shorter than the id list; it grows so that position exists.
        if (notes.note.size() <= position)
            notes.note.resize(position + 1);
        notes.note[position] = text;
        Q_EMIT noteSaved(position, text);
    }
    // Clearing the id and position makes a later OK with no note open stop at the empty-id check.
    m_popup.hide();
    mmo_UpdateNote->setText(QString());
    mmo_UpdateNote->setProperty("StyleName", QString());
    mmo_UpdateNote->setProperty("Tag", 0);
}
