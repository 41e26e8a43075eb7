#pragma once

// The note editor, the popup's page `tbtm_UpdateNote`: shows the note of a
// note card, saves a changed note (one save at a time, the busy indicator
// showing) and tells the notes page the new text.

#include "core/server/notesave.h"

#include <QObject>

class QPushButton;
class TBusyIndicator;
class TMainState;
class TMemo;
class TPopup;
class TRequestPort;

class TNoteEditor : public QObject
{
    Q_OBJECT
public:
    TNoteEditor(TMainState &state, TRequestPort &requests, TBusyIndicator &busy, TPopup &popup,
                std::function<void(const QString &)> showMessage, QObject *parent);

    void EditUserNoteClick(QObject *sender);
    void btn_Update_okClick();
    void setNoteSaveTiming(const NoteSaveTiming &timing) { m_noteSaveTiming = timing; }

Q_SIGNALS:
    void noteSaved(int position, const QString &text);

private:
    TMainState &m_state;
    TRequestPort &m_requests;
    TBusyIndicator &m_busy;
    TPopup &m_popup;
    std::function<void(const QString &)> m_showMessage;
    TMemo *mmo_UpdateNote;
    QPushButton *btn_Update_ok;
    QPushButton *btn_Update_close;
    NoteSaveTiming m_noteSaveTiming;
    bool m_noteSaving = false;
};
