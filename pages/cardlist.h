#pragma once

// A list of question cards in its scroll area (`vrtscrlbx_<kind>`): the
// cards of the notes, favourites, wrong-question and search pages.  Card
// slots are created per position as a list needs them and refilled by the
// next rebuild while the page shows; surplus slots are hidden.  Once the
// page has been left, its slots are given back (giveBack).  What a card
// holds (its lines, its buttons, the names of its parts) is described once
// per kind, in cardlist.cpp; slots are named by it: "Pnl_UserFav3",
// "Button_UserFav3", ...

#include "core/server/data_structure.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QVarLengthArray>

class QPushButton;
class QScrollArea;
class QWidget;
class TElidedLabel;
struct TCardKind;

class TCardList : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Notes, Favourites, Errors, Search };

    // `kind` chooses what the cards hold and how their parts are named:
    // "UserNote", "UserFav", "UserError" or "FindTest" cards.
    TCardList(Kind kind, const QString &areaName, QWidget *page);

    QScrollArea *area() const { return m_area; }

    // Refills the slots from the entries and shows them, handling events
    // while it goes.  `ids` are the card ids (what a delete sends).
    void rebuild(const TUserInfoArr &entries, const QStringList &ids);
    // Hides the area and its cards (the rebuild shows them again).
    void hideArea();
    // Hides every card, as a rebuild of an empty list does.
    void hideCards();
    // Moves the shown cards together after some were hidden or shown again.
    void restack();
    const QList<QWidget *> &panels() const { return Panel; }
    bool anyShown() const;
    // The question ids of the entries whose cards are shown, in list order.
    QStringList visibleQuestionIds(const TUserInfoArr &entries) const;
    // The first button of the first shown card, in Tab order; none on a
    // search list.
    QWidget *firstControl() const;
    // The last button of the last card, in Tab order; none on a search list.
    QWidget *lastControl() const;
    // The note line of a note card; none where the slot is not there.
    TElidedLabel *noteLabel(int position) const;

    // The page was left: its card slots go, the last ones first, in short
    // runs between turns of event handling, then the freed memory goes back
    // to the system.  Should the page show again first, what is left of
    // them is used by the next rebuild.  While a hold is on, the slots stay
    // until it ends.
    void giveBack();
    // The number of card slots there are now.
    int slotCount() const { return int(Panel.size()); }

    // Keeps the slots for as long as it lives: an action on a card that
    // waits (for the server, or while events are handled during a rebuild)
    // finds its card where it was.
    class Hold
    {
    public:
        explicit Hold(TCardList &cards);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        TCardList &m_cards;
    };

Q_SIGNALS:
    void deleteClicked(QObject *sender);
    void editClicked(QObject *sender); // note cards

private:
    // What a rebuild fills of a card slot besides its panel: its lines in
    // the order of the kind's description, its buttons in Tab order.
    struct CardSlot
    {
        QVarLengthArray<TElidedLabel *, 4> lines;
        QVarLengthArray<QPushButton *, 2> buttons;
    };

    void createCardSlot(qint32 j);
    QWidget *createPart(QWidget *panel, const char *prefix, const QString &position);
    void createButtons(QWidget *right, const QString &position, CardSlot &slot);
    void fillCard(qint32 j, const TUserInfoArr &entries, const QString &idText);
    void resizeSlots(qsizetype count);
    bool pageIsCurrent() const;
    void scheduleGiveBack();
    void giveBackSome();

    const TCardKind &m_kind;
    QScrollArea *m_area;
    QPalette m_cardPalette;
    QPalette m_linePalette;
    QFont m_titleFont;
    // The slots, one entry per position.
    QList<QWidget *> Panel;
    QList<CardSlot> m_slots;
    int m_holds = 0;
    bool m_giveBack = false;
    bool m_giveBackScheduled = false;
};
