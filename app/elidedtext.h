#pragma once

// Texts that may not fit their label: shown elided with "…" where the label
// is too small for them, with the whole text in the tooltip (and as the
// label's accessible name), and elided anew whenever the label's size or
// font changes.  Used for texts whose length the program does not know:
// titles and lines from the server, statistics, the status line.

#include <QString>

class QAbstractItemView;
class QFont;
class QLabel;
class QSize;

// The text as it fits `room` in `font`: whole, or cut with "…" at the end of
// the last line that fits (one line unless `wrap`).
QString ElideToFit(const QString &text, const QFont &font, const QSize &room, bool wrap);

// Shows `text` in `label` as it fits, now and after every resize.
void SetElidedText(QLabel *label, const QString &text);
// The whole text last given to SetElidedText (the label's text otherwise).
QString FullText(const QLabel *label);

// Items of a list or tree that the view draws elided show their whole text
// as a tooltip; items that fit show none.
void ShowElidedItemsAsToolTips(QAbstractItemView *view);
