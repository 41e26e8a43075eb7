#pragma once

// Texts of the question cards and the note check.

#include <QString>
#include <QStringList>

#include "core/server/data_structure.h"

#include <memory>

class TClientModule1;
class TServerMethods1Client;

// "A3test": case text, " - ", question; "Btest": btitle; others: title.
QString CardTitle(const QString &testtype, const QString &title, const QString &a3title,
                  const QString &btitle);

// "答案：" and the answer: for "TKTEST" the answer text unchanged; for a
// single letter "B.<content>"; for several letters each letter with the
// content piece at the same position, joined by "|".
QString CardAnswer(const QString &testtype, const QString &rightanswer,
                   const QString &answercontent);

QString CardAnalysis(const QString &analyse);
QString CardNote(const QString &note);

// True when the text holds none of the 24 characters a note may not contain.
bool NoSpecialChars(const QString &text);

// Ids joined by "," without blanks or a trailing comma.
QString IdListText(const QStringList &ids);

// An id as the server sent it can go back to it: not empty and without the
// list's separator, which would make it name other rows.  Ids are sent back
// as text, unchanged, whatever their size.
bool IsSendableId(const QString &id);

// The card position a control's name carries after `prefix`
// ("Button_UserFav12" after "Button_UserFav" is 12); -1 when there is none.
int PositionAfter(const QString &name, const char *prefix);

// The card pages' requests, on the worker thread.  A collection's list
// (GetUserNote, GetUserFav, GetUserErrorTest) and the questions a search
// finds; a delete of collection entries (DeleteUserNote, DeleteUserFav,
// DeleteUserError) answers whether the server removed them.
using UserListCall = std::shared_ptr<TUserInfoObject> (TServerMethods1Client::*)(qint32 appid, qint32 userid);
using DeleteCall = bool (TServerMethods1Client::*)(const QString &ids);
TUserInfoArr FetchUserList(TClientModule1 &module, UserListCall call, qint32 appId, qint32 userId);
TUserInfoArr FetchFoundTests(TClientModule1 &module, const QString &findKey, qint32 appId);
bool DeleteEntries(TClientModule1 &module, DeleteCall call, const QString &ids);
