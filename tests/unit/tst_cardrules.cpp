/*
 * Checks the pure text rules behind study cards: the title chosen by question type, the answer
 * line built from right-answer letters and option text, and the check for forbidden characters in
 * user text. It also covers the fixed analysis and note prefixes, the comma-joined id list, and
 * the list position parsed from a control's object name. Every function takes plain values, so
 * each test is a _data table of inputs and expected results checked in the matching slot.
 */
#include "core/rules/cardrules.h"

#include <QTest>

class TestCardRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void title_data();
    void title();
    void answer_data();
    void answer();
    void noSpecialChars_data();
    void noSpecialChars();
    void prefixesAndIdList();
    void positionAfter_data();
    void positionAfter();
};

void TestCardRules::title_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("expected");
    // Only A3test puts the case heading before the question, and only Btest replaces the question
    // with the shared stem; every other type, an empty one included, gets the question alone.
    QTest::newRow("A3test") << "A3test" << "病例一 - 诊断是";
    QTest::newRow("Btest") << "Btest" << "配伍题干";
    QTest::newRow("single choice") << "A1test" << "诊断是";
    QTest::newRow("fill in") << "TKTEST" << "诊断是";
    QTest::newRow("unknown kind") << "" << "诊断是";
}

void TestCardRules::title()
{
    QFETCH(QString, type);
    QFETCH(QString, expected);
    QCOMPARE(CardTitle(type, "诊断是", "病例一", "配伍题干"), expected);
}

void TestCardRules::answer_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one letter") << "A1test" << "B" << "青霉素" << "答案：B.青霉素";
    // For multi-letter answers the content is split on '|' and each letter is paired with the
    // piece at the same index. So AC with 甲|丙 gives A.甲|C.丙, and with ABD the letter D takes the
    // third piece w.
    QTest::newRow("two letters") << "Xtest" << "AC" << "甲|丙" << "答案：A.甲|C.丙";
    QTest::newRow("three letters, blanks kept") << "Xtest" << "ABD" << "x|y z|w" << "答案：A.x|B.y z|D.w";
    // Missing pieces become empty text after the letter and dot rather than an error.
    QTest::newRow("fewer pieces than letters") << "Xtest" << "ABC" << "x" << "答案：A.x|B.|C.";
    // TKTEST ignores the content and prints the right answer verbatim, bar included.
    QTest::newRow("fill in keeps the bar") << "TKTEST" << "细胞壁|β-内酰胺" << "" << "答案：细胞壁|β-内酰胺";
    QTest::newRow("fill in") << "TKTEST" << "肝脏" << "" << "答案：肝脏";
    // An empty answer still takes the letter-dot form, so the result is the prefix followed by a
    // lone dot.
    QTest::newRow("no answer") << "A1test" << "" << "" << "答案：.";
}

void TestCardRules::answer()
{
    QFETCH(QString, type);
    QFETCH(QString, right);
    QFETCH(QString, content);
    QFETCH(QString, expected);
    QCOMPARE(CardAnswer(type, right, content), expected);
}

void TestCardRules::noSpecialChars_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("Chinese colon") << "注意：首选" << true;
    // A full-width colon, hyphen, underscore, dot, comma, angle and square brackets, spaces and a
    // line break are all allowed.
    QTest::newRow("hyphen, underscore, brackets, line break") << "a-b_c.d,e <f> [g]\nh" << true;
    QTest::newRow("question mark") << "为什么?" << false;
    QTest::newRow("apostrophe") << "it's" << false;
    QTest::newRow("ASCII colon") << "a:b" << false;
    // Each character of this string becomes its own row, named by its code point in four hex
    // digits and appended to Chinese text, so only that one character can make the check fail.
    for (const QChar ch : QStringLiteral("~!@#$%^+*&/\\?|:{}()';=\"`"))
        QTest::newRow(qPrintable(QStringLiteral("forbidden U+%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'))))
            << QStringLiteral("笔记") + ch << false;
}

void TestCardRules::noSpecialChars()
{
    QFETCH(QString, text);
    QFETCH(bool, allowed);
    QCOMPARE(NoSpecialChars(text), allowed);
}

void TestCardRules::prefixesAndIdList()
{
    QCOMPARE(CardAnalysis("见教材"), QStringLiteral("解析：见教材"));
    QCOMPARE(CardNote("重点"), QStringLiteral("笔记：重点"));
    // An empty list gives empty text, with no separator.
    QCOMPARE(IdListText({"7", "9", "11"}), QStringLiteral("7,9,11"));
    QCOMPARE(IdListText({}), QString());
}

// The card position in a sender's name; anything else is no position, so a
// stray control never deletes another card.
void TestCardRules::positionAfter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("position");
    // The name must be exactly the prefix followed by decimal digits. A minus sign, trailing
    // letters, no digits, another prefix, or the prefix appearing later in the name all give -1.
    QTest::newRow("first") << "Button_UserFav0" << 0;
    QTest::newRow("large") << "Button_UserFav999" << 999;
    QTest::newRow("other list") << "Button_UserNote3" << -1;
    QTest::newRow("edit button of a note") << "Button_Update_UserFav3" << -1;
    QTest::newRow("no number") << "Button_UserFav" << -1;
    QTest::newRow("negative") << "Button_UserFav-1" << -1;
    QTest::newRow("trailing text") << "Button_UserFav3x" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestCardRules::positionAfter()
{
    QFETCH(QString, name);
    QFETCH(int, position);
    QCOMPARE(PositionAfter(name, "Button_UserFav"), position);
}

QTEST_GUILESS_MAIN(TestCardRules)
#include "tst_cardrules.moc"
