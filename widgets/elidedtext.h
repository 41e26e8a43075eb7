#pragma once

// Texts that may not fit their label: shown elided with "…" where the label
// is too small for them, with the whole text in the tooltip (and as the
// label's accessible name), and elided anew whenever the label's size or
// font changes.  Used for texts whose length the program does not know:
// titles and lines from the server, statistics, the status line.

#include <QLabel>
#include <QString>

class QAbstractItemView;
class QFont;
class QSize;

// The text as it fits `room` in `font`: whole, or cut with "…" at the end of
// the last line that fits (one line unless `wrap`).
QString ElideToFit(const QString &text, const QFont &font, const QSize &room, bool wrap);

// Shows `text` in `label` as it fits, now and after every resize.
void SetElidedText(QLabel *label, const QString &text);

// A label that shows its text as SetElidedText does, keeping the whole text
// and the room it was fitted to in itself: for lists of thousands, where a
// filter object and a property per label, and a second fitting of the same
// text to the same room once the label shows, cost time and memory.
// SetElidedText and FullText take it like any label.
class TElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_full; }

protected:
    bool event(QEvent *event) override;

private:
    // Fits the text to the label's room; unless `again`, only when the
    // room differs from the one it was last fitted to.
    void fit(bool again);

    QString m_full;
    QSize m_room;
};
// The whole text last given to SetElidedText (the label's text otherwise).
QString FullText(const QLabel *label);

// Items of a list or tree that the view draws elided show their whole text
// as a tooltip; items that fit show none.
void ShowElidedItemsAsToolTips(QAbstractItemView *view);
