#pragma once

// The note editor, the popup's page `tbtm_UpdateNote`: shows the note of a
// note card, saves a changed note (one save at a time, the busy indicator
// showing) and tells the notes page the new text.  It reads and changes the
// notes page's list (`notes`).

#include "core/server/data_structure.h"
#include "core/server/notesave.h"

#include <QObject>

class QPushButton;
class TBusyIndicator;
class TSession;
class TMemo;
class TPopup;

class TNoteEditor : public QObject
{
    Q_OBJECT
public:
    TNoteEditor(TSession &session, TUserInfoArr &notes, TBusyIndicator &busy, TPopup &popup,
                std::function<void(const QString &)> showMessage, QObject *parent);

    void EditUserNoteClick(QObject *sender);
    void btn_Update_okClick();
    void setNoteSaveTiming(const NoteSaveTiming &timing) { m_noteSaveTiming = timing; }

Q_SIGNALS:
    void noteSaved(int position, const QString &text);

private:
    TSession &m_session;
    TUserInfoArr &m_notes;
    TBusyIndicator &m_busy;
    TPopup &m_popup;
    std::function<void(const QString &)> m_showMessage;
    TMemo *mmo_UpdateNote;
    QPushButton *btn_Update_ok;
    QPushButton *btn_Update_close;
    NoteSaveTiming m_noteSaveTiming;
    bool m_noteSaving = false;
};
