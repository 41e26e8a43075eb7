/*
 * Tests how server JSON becomes typed data objects and how those objects become the column records
 * the program uses. JsonToObject reads a type/id/fields envelope and yields an object of the named
 * class, or none for JSON null; ExpectObject then narrows it to one class. The ObjectToArr
 * functions copy the columns into records sized by the key column, and MergeClassCount and
 * RefreshClassCount join per-chapter counts onto a chapter list. Each failing step is expected to
 * throw ConversionError. The helpers counts and chapters build small inputs whose values make it
 * clear which source row ended up where.
 */
#include "core/server/catalogue.h"
#include "core/server/data_structure.h"

#include <QTest>

namespace {

// Favourite and note counts come from the row index, so row i gets i+1 favourites and i+10 notes,
// which shows which source row a merged value came from.
TUserTestsClassCountObject counts(QStringList ids, QStringList tested, QStringList right)
{
    TUserTestsClassCountObject o;
    o.testclassid = ids;
    o.testedcount = tested;
    o.rightcount = right;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        o.userfavcount.append(QString::number(i + 1));
        o.usernotecount.append(QString::number(i + 10));
    }
    o.msg = QStringLiteral("ok");
    return o;
}

// Three chapters of subject 19851: 101 at tree level 1 with sections 102 and 103 below it. Chapter
// 102 has an empty testnum, which a merge turns into "0".
TTestClassObject chapters()
{
    TTestClassObject o;
    o.testclassid = {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")};
    o.appid = {QStringLiteral("19851"), QStringLiteral("19851"), QStringLiteral("19851")};
    o.pid = {QStringLiteral("0"), QStringLiteral("101"), QStringLiteral("101")};
    o.tree = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2")};
    o.caption = {QStringLiteral("第一章"), QStringLiteral("第一节"), QStringLiteral("第二节")};
    o.testnum = {QStringLiteral("20"), QString(), QStringLiteral("7")};
    o.msg = QStringLiteral("ok");
    return o;
}

} // namespace

class TestDataStructure : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodesEveryClass_data();
    void decodesEveryClass();
    void roundTripKeepsFieldOrder();
    void malformedInput_data();
    void malformedInput();
    void nullGivesNoObject();
    void expectObjectRejectsAnotherClass();
    void plainCopyEmptyKeyArray();
    void plainCopyShortColumnsReadEmpty();
    void copyOfNoObjectFails();
    void mergeClassCount();
    void refreshClassCount();
    void refreshOverEmptyRecord();
    void catalogueLinesDecodeAsOneLine();
};

void TestDataStructure::decodesEveryClass_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("firstField");
    // Each entry is a class name and the first field of that class, split on ':' into the two
    // columns, with the raw entry as the row name.
    for (const char *c : {"TAppListObject:appid", "TTestClassObject:testclassid",
                          "TTestHelpObject:testhelpid", "TTestTypeObject:testtypeid",
                          "TUserInfoObject:testsid", "TUserTestsClassCountObject:testclassid",
                          "TUserTestLogObject:UserTestLogid"}) {
        const QStringList parts = QString::fromLatin1(c).split(QLatin1Char(':'));
        QTest::newRow(c) << parts[0] << parts[1];
    }
}

void TestDataStructure::decodesEveryClass()
{
    QFETCH(QString, className);
    QFETCH(QString, firstField);
    // A minimal envelope holding only the first field with two values plus msg; all other columns
    // are missing.
    const QString json = QStringLiteral("{\"type\":\"Data_structure.%1\",\"id\":1,\"fields\":{\"%2\":"
                                        "[\"7\",\"8\"],\"msg\":\"ok\"}}")
                             .arg(className, firstField);
    auto object = JsonToObject(json);
    QVERIFY(object);
    QCOMPARE(object->className(), className);
    QCOMPARE(object->msg, QStringLiteral("ok"));
    // ObjectToJson must write the type first, with the same unit prefix it was read with.
    QCOMPARE(ObjectToJson(*object).startsWith(QByteArray(QByteArray("{\"type\":\"Data_structure.") + className.toUtf8())),
             true);
}

void TestDataStructure::roundTripKeepsFieldOrder()
{
    TUserInfoObject info;
    info.testsid = {QStringLiteral("1")};
    info.UserTestLogid = {QStringLiteral("55")};
    // Quotes, a backslash, a slash and a newline inside Chinese text must survive the round trip
    // unchanged.
    info.note = {QStringLiteral("笔记 \"引号\" \\ / 换行\n第二行")};
    info.msg = QStringLiteral("ok");
    const QByteArray json = ObjectToJson(info);
    // Fields travel in declared order, case kept, msg last, Chinese unescaped.
    QVERIFY(json.indexOf("\"testsid\"") < json.indexOf("\"usernoteid\""));
    QVERIFY(json.indexOf("\"UserTestLogid\"") < json.indexOf("\"comefrom\""));
    QVERIFY(json.indexOf("\"testtype\"") < json.indexOf("\"msg\""));
    QVERIFY(json.contains("笔记"));
    auto back = ExpectObject<TUserInfoObject>(JsonToObject(QString::fromUtf8(json)));
    QVERIFY(back);
    QCOMPARE(back->note, info.note);
    QCOMPARE(back->UserTestLogid, info.UserTestLogid);
    // A column that was never set comes back as an empty list.
    QCOMPARE(back->title, QStringList());
}

void TestDataStructure::malformedInput_data()
{
    QTest::addColumn<QString>("json");
    // Each row is one way a reply can be wrong: not JSON at all, a broken envelope, a wrong unit
    // prefix, or a column of the wrong JSON kind. Every one must throw rather than yield a partial
    // object.
    QTest::newRow("not JSON") << QStringLiteral("<html>502 Bad Gateway</html>");
    QTest::newRow("truncated") << QStringLiteral("{\"type\":\"Data_structure.TAppListObject\",\"fi");
    QTest::newRow("empty text") << QString();
    QTest::newRow("unknown type")
        << QStringLiteral("{\"type\":\"Data_structure.TNoSuchObject\",\"id\":1,\"fields\":{}}");
    QTest::newRow("type of another unit")
        << QStringLiteral("{\"type\":\"Other.TAppListObject\",\"id\":1,\"fields\":{}}");
    QTest::newRow("no type") << QStringLiteral("{\"id\":1,\"fields\":{}}");
    QTest::newRow("fields missing")
        << QStringLiteral("{\"type\":\"Data_structure.TAppListObject\",\"id\":1}");
    QTest::newRow("a bare array") << QStringLiteral("[1,2,3]");
    QTest::newRow("a bare string") << QStringLiteral("\"ok\"");
    // Columns must be arrays of strings, so a bare string, or a number, null or object inside the
    // array, is refused.
    QTest::newRow("column not an array")
        << QStringLiteral("{\"type\":\"Data_structure.TAppListObject\",\"id\":1,"
                          "\"fields\":{\"appid\":\"1\"}}");
    QTest::newRow("number in a text array")
        << QStringLiteral("{\"type\":\"Data_structure.TAppListObject\",\"id\":1,"
                          "\"fields\":{\"appid\":[\"1\",2]}}");
    QTest::newRow("null in a text array")
        << QStringLiteral("{\"type\":\"Data_structure.TAppListObject\",\"id\":1,"
                          "\"fields\":{\"appid\":[null]}}");
    QTest::newRow("object in a text array")
        << QStringLiteral("{\"type\":\"Data_structure.TAppListObject\",\"id\":1,"
                          "\"fields\":{\"caption\":[{\"a\":1}]}}");
    // msg must be a plain string, so an array there is refused.
    QTest::newRow("msg not text")
        << QStringLiteral("{\"type\":\"Data_structure.TAppListObject\",\"id\":1,"
                          "\"fields\":{\"msg\":[\"ok\"]}}");
}

void TestDataStructure::malformedInput()
{
    QFETCH(QString, json);
    QVERIFY_THROWS_EXCEPTION(ConversionError, JsonToObject(json));
}

void TestDataStructure::nullGivesNoObject()
{
    // Literal null gives no object without throwing, and ExpectObject passes a missing object
    // through as empty.
    QVERIFY(!JsonToObject(QStringLiteral("null")));
    QVERIFY(!ExpectObject<TUserInfoObject>(nullptr));
}

void TestDataStructure::expectObjectRejectsAnotherClass()
{
    auto object = JsonToObject(QStringLiteral(
        "{\"type\":\"Data_structure.TTestTypeObject\",\"id\":1,\"fields\":{\"msg\":\"ok\"}}"));
    // A valid object of the wrong class throws, unlike a missing object, which yields empty.
    QVERIFY_THROWS_EXCEPTION(ConversionError, ExpectObject<TUserInfoObject>(std::move(object)));
}

void TestDataStructure::plainCopyEmptyKeyArray()
{
    TUserInfoObject info;
    info.msg = QStringLiteral("ok");
    // The key column testsid is empty, so the record has no rows: the stray title value is dropped
    // and msg is replaced by NoDataMsg.
    info.title = {QStringLiteral("stray")}; // longer than the (empty) key array
    const TUserInfoArr record = UserInfoObjectToArr(&info);
    QCOMPARE(record.msg, NoDataMsg());
    QVERIFY(record.title.isEmpty());
    QVERIFY(IsEmptyRecord(record));

    TTestClassObject chaptersObject;
    chaptersObject.msg = QStringLiteral("ok");
    // The chapter list follows the same rule when it has no rows.
    QCOMPARE(TestClassObjectToArr(&chaptersObject).msg, NoDataMsg());

    // The subject list keeps its own msg even without rows.
    TAppListObject apps;
    apps.msg = QStringLiteral("ok");
    QCOMPARE(AppListObjectToArr(&apps).msg, QStringLiteral("ok"));
}

void TestDataStructure::plainCopyShortColumnsReadEmpty()
{
    TTestHelpObject help;
    help.testhelpid = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    help.helptreeid = {QStringLiteral("001")};
    help.msg = QStringLiteral("ok");
    const TTestHelpArr record = TestHelpObjectToArr(&help);
    // The row count comes from the key column, three ids here: a shorter column is padded with
    // empty text and a column never set is all empty.
    QCOMPARE(record.helptreeid, (QStringList{QStringLiteral("001"), QString(), QString()}));
    QCOMPARE(record.helptitle, (QStringList{QString(), QString(), QString()}));
    QCOMPARE(record.msg, QStringLiteral("ok"));
}

void TestDataStructure::copyOfNoObjectFails()
{
    QVERIFY_THROWS_EXCEPTION(ConversionError, UserInfoObjectToArr(nullptr));
    QVERIFY_THROWS_EXCEPTION(ConversionError, AppListObjectToArr(nullptr));
    const TTestClassObject c = chapters();
    // A missing object on either side throws, including the count side of both a merge and a
    // refresh.
    QVERIFY_THROWS_EXCEPTION(ConversionError, MergeClassCount(&c, nullptr));
    QVERIFY_THROWS_EXCEPTION(ConversionError, RefreshClassCount({}, nullptr));
}

void TestDataStructure::mergeClassCount()
{
    const TTestClassObject c = chapters();
    // Chapter 102 is not mentioned; 101 appears twice and the first row wins.
    const TUserTestsClassCountObject n =
        counts({QStringLiteral("103"), QStringLiteral("101"), QStringLiteral("101")},
               {QStringLiteral("5"), QStringLiteral("9"), QStringLiteral("99")},
               {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("44")});
    // The result keeps the chapter list's ids, captions and order, and counts are looked up by id.
    // Chapter 101 takes the first matching row (9 tested, 4 right, index 1 so 2 favourites and 11
    // notes). Chapter 103 takes row 0 (5, 3, 1, 10). Chapter 102 has no row and gets "0"
    // everywhere, as does its empty testnum.
    const TUserTestsClassCountArr merged = MergeClassCount(&c, &n);
    QCOMPARE(merged.testclassid, c.testclassid);
    QCOMPARE(merged.caption, c.caption);
    QCOMPARE(merged.testnum, (QStringList{QStringLiteral("20"), QStringLiteral("0"),
                                          QStringLiteral("7")}));
    QCOMPARE(merged.testedcount, (QStringList{QStringLiteral("9"), QStringLiteral("0"),
                                              QStringLiteral("5")}));
    QCOMPARE(merged.rightcount, (QStringList{QStringLiteral("4"), QStringLiteral("0"),
                                             QStringLiteral("3")}));
    QCOMPARE(merged.userfavcount, (QStringList{QStringLiteral("2"), QStringLiteral("0"),
                                               QStringLiteral("1")}));
    QCOMPARE(merged.usernotecount, (QStringList{QStringLiteral("11"), QStringLiteral("0"),
                                                QStringLiteral("10")}));
    QCOMPARE(merged.msg, QStringLiteral("ok"));

    // No count rows at all: every count is "0".
    const TUserTestsClassCountObject none = counts({}, {}, {});
    const TUserTestsClassCountArr zero = MergeClassCount(&c, &none);
    // Three copies of "0", one per chapter.
    QCOMPARE(zero.testedcount, (QStringList(3, QStringLiteral("0"))));
}

void TestDataStructure::refreshClassCount()
{
    const TTestClassObject c = chapters();
    // current has 101 at 1 tested; after gives 102 six tested and 101 two. The refresh takes
    // counts from the new object only (101→2, 102→6, 103 stays 0) and keeps captions and testnum
    // from current.
    const TUserTestsClassCountObject before = counts({QStringLiteral("101")}, {QStringLiteral("1")},
                                                     {QStringLiteral("1")});
    const TUserTestsClassCountArr current = MergeClassCount(&c, &before);
    const TUserTestsClassCountObject after =
        counts({QStringLiteral("102"), QStringLiteral("101")},
               {QStringLiteral("6"), QStringLiteral("2")}, {QStringLiteral("6"), QStringLiteral("1")});
    const TUserTestsClassCountArr refreshed = RefreshClassCount(current, &after);
    QCOMPARE(refreshed.caption, current.caption);
    QCOMPARE(refreshed.testnum, current.testnum);
    QCOMPARE(refreshed.testedcount, (QStringList{QStringLiteral("2"), QStringLiteral("6"),
                                                 QStringLiteral("0")}));
    QCOMPARE(refreshed.msg, QStringLiteral("ok"));
}

void TestDataStructure::refreshOverEmptyRecord()
{
    const TUserTestsClassCountObject n = counts({QStringLiteral("1")}, {QStringLiteral("1")},
                                                {QStringLiteral("1")});
    // A record without chapter ids has no rows to refresh, so the result stays empty and msg
    // becomes NoDataMsg, even though both inputs say ok.
    TUserTestsClassCountArr empty;
    empty.msg = QStringLiteral("ok");
    const TUserTestsClassCountArr refreshed = RefreshClassCount(empty, &n);
    QVERIFY(refreshed.testclassid.isEmpty());
    QVERIFY(refreshed.testedcount.isEmpty());
    QCOMPARE(refreshed.msg, NoDataMsg());
}

void TestDataStructure::catalogueLinesDecodeAsOneLine()
{
    const QString stored = EmbeddedAppListText();
    QVERIFY(stored.contains(QStringLiteral("\r\n")));
    QString oneLine = stored;
    // With every CRLF removed the text must decode to an equal object, and re-encoding must
    // reproduce the one-line text exactly. So ObjectToJson adds no spacing of its own, and the
    // stored text differs from its output only by line breaks.
    oneLine.remove(QStringLiteral("\r\n"));
    auto fromLines = ExpectObject<TAppListObject>(JsonToObject(stored));
    auto fromOneLine = ExpectObject<TAppListObject>(JsonToObject(oneLine));
    QVERIFY(fromLines && fromOneLine);
    QCOMPARE(ObjectToJson(*fromLines), ObjectToJson(*fromOneLine));
    QCOMPARE(QString::fromUtf8(ObjectToJson(*fromLines)), oneLine);
}

QTEST_GUILESS_MAIN(TestDataStructure)
#include "tst_data_structure.moc"
