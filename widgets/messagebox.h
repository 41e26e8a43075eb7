#pragma once

// The client's modal message boxes: the toolkit's boxes with their texts,
// buttons (Chinese, from the installed translations) and modality, in the
// client's look (white, blue accents).

#include <QString>

class QWidget;

enum class MessageKind { Information, Question, Error };

// Shows the box and waits for it.  True for 是 on a question; for the
// other kinds true when it was acknowledged.
bool ShowClientMessage(QWidget *parent, MessageKind kind, const QString &title, const QString &text);
