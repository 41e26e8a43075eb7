/*
 * Builds the texts shown on question cards and checks note text and ids. It also wraps the card
 * pages' server requests. The text functions depend only on their arguments. The fetch and delete
 * helpers go through RequireProxy on the client module and turn the answer objects into row
 * arrays.
 */
#include "core/rules/cardrules.h"

#include "core/server/requestrunner.h"
#include "core/server/tclientmodule1.h"

QString CardTitle(const QString &testtype, const QString &title, const QString &a3title,
                  const QString &btitle)
{
    if (testtype == QLatin1String("A3test"))
        return a3title + QStringLiteral(" - ") + title;
    if (testtype == QLatin1String("Btest"))
        return btitle;
    return title;
}

QString CardAnswer(const QString &testtype, const QString &rightanswer,
                   const QString &answercontent)
{
    const QString prefix = QStringLiteral("答案：");
    if (testtype == QLatin1String("TKTEST"))
        return prefix + rightanswer;
    // An empty or one-letter answer takes the whole content: rightanswer "B" with content "x"
    // gives "答案：B.x".
    if (rightanswer.size() <= 1)
        return prefix + rightanswer + QLatin1Char('.') + answercontent;
    const QStringList pieces = answercontent.split(QLatin1Char('|'));
    QStringList groups;
    // Each letter takes the content piece at its index, and a missing piece comes out empty: "AC"
    // with "p|q" gives "A.p|C.q".
    for (qsizetype i = 0; i < rightanswer.size(); ++i)
        groups.append(rightanswer.at(i) + QLatin1Char('.') + pieces.value(i));
    return prefix + groups.join(QLatin1Char('|'));
}

QString CardAnalysis(const QString &analyse)
{
    return QStringLiteral("解析：") + analyse;
}

QString CardNote(const QString &note)
{
    return QStringLiteral("笔记：") + note;
}

bool NoSpecialChars(const QString &text)
{
    static const QString forbidden = QStringLiteral("~!@#$%^+*&/\\?|:{}()';=\"`");
    for (const QChar ch : text)
        if (forbidden.contains(ch))
            return false;
    return true;
}

QString IdListText(const QStringList &ids)
{
    return ids.join(QLatin1Char(','));
}

bool IsSendableId(const QString &id)
{
    return !id.trimmed().isEmpty() && !id.contains(QLatin1Char(','));
}

int PositionAfter(const QString &name, const char *prefix)
{
    if (!name.startsWith(QLatin1String(prefix)))
        return -1;
    bool ok = false;
    // A name that is only the prefix, or has non-digits after it, fails toInt and gives -1.
    const int position = name.mid(int(qstrlen(prefix))).toInt(&ok);
    return ok && position >= 0 ? position : -1;
}

TUserInfoArr FetchUserList(TClientModule1 &module, UserListCall call, qint32 appId, qint32 userId)
{
    // Calls the chosen member function through the proxy pointer that RequireProxy returns.
    return UserInfoObjectToArr((*RequireProxy(module).*call)(appId, userId).get());
}

TUserInfoArr FetchFoundTests(TClientModule1 &module, const QString &findKey, qint32 appId)
{
    return UserInfoObjectToArr(RequireProxy(module)->FindTests(findKey, appId, 1).get());
}

bool DeleteEntries(TClientModule1 &module, DeleteCall call, const QString &ids)
{
    return (*RequireProxy(module).*call)(ids);
}
