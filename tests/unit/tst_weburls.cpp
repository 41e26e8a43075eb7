/*
 * Checks how web addresses and injected page scripts are built from a configurable base URL:
 * practice and statistics addresses, a self-posting transfer page, login-form fill scripts and
 * sign-in page detection. Most cases test escaping, so that any value a caller passes stays inside
 * its own query parameter, JavaScript string or path segment. Each slot starts from the loopback
 * base set in init, and the expected strings are compared character for character.
 */
#include "core/web/weburls.h"

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

class TestWebUrls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // init runs before every test function, restoring the base that randomPracticeAddress changes
    // partway through.
    void init() { SetWebBaseUrl(QStringLiteral("http://127.0.0.1:21180/")); }
    void randomPracticeAddress();
    void practiceAddressEncodesValues_data();
    void practiceAddressEncodesValues();
    void transferPageShape();
    void transferPageEscapesValues_data();
    void transferPageEscapesValues();
    void fillScripts_data();
    void fillScripts();
    void addresses();
};

void TestWebUrls::randomPracticeAddress()
{
    QCOMPARE(MakePracticeUrl("19851", "-1", "rand", "-1", "0", "-1", "all"),
             QStringLiteral("http://127.0.0.1:21180/showtests/showtests_pc.asp?appid=19851"
                            "&testclassid=-1&action=rand&testids=-1&scores=0&testtypeids=-1&testnums=all"));
    // After this call, later addresses in this slot use the new base; the expected prefix shows
    // that the joining slash is supplied.
    SetWebBaseUrl(QStringLiteral("https://tiku.example.cn/pc")); // a missing "/" is added
    QVERIFY(MakePracticeUrl("1", "2", "default", "-1", "0", "-1", "all")
                .startsWith(QStringLiteral("https://tiku.example.cn/pc/showtests/showtests_pc.asp?appid=1&")));
}

void TestWebUrls::practiceAddressEncodesValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("inQuery");
    // Digits, commas, dots and minus signs pass through unencoded, while &, =, ", #, %, + and
    // blanks are percent-encoded and non-ASCII text is sent as UTF-8 percent escapes.
    QTest::newRow("id list") << "7,9,1024" << "7,9,1024";
    QTest::newRow("none") << "-1" << "-1";
    QTest::newRow("score list") << "1,0.5,2" << "1,0.5,2";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("id that adds parameters") << "1&action=rand&appid=99999" << "1%26action%3Drand%26appid%3D99999";
    QTest::newRow("quote, hash, percent, plus, blank") << "7\"#x%41+ b" << "7%22%23x%2541%2B%20b";
    QTest::newRow("chinese") << "章节" << "%E7%AB%A0%E8%8A%82";
}

// Every value lands in its own parameter and reads back as it was sent;
// ids, lists and numbers are written as they are.
void TestWebUrls::practiceAddressEncodesValues()
{
    QFETCH(QString, value);
    QFETCH(QString, inQuery);
    // Each of the seven parameters takes the test value in turn while the others keep ordinary
    // values, so the encoding is checked in every slot.
    for (int slot = 0; slot < 7; ++slot) {
        QStringList values{"19851", "-1", "note", "7,9", "0", "-1", "all"};
        values[slot] = value;
        QStringList expected = values;
        expected[slot] = inQuery;
        const QString url = MakePracticeUrl(values[0], values[1], values[2], values[3], values[4], values[5], values[6]);
        QCOMPARE(url, QStringLiteral("http://127.0.0.1:21180/showtests/showtests_pc.asp?appid=%1&testclassid=%2"
                                     "&action=%3&testids=%4&scores=%5&testtypeids=%6&testnums=%7")
                          .arg(expected[0], expected[1], expected[2], expected[3], expected[4], expected[5], expected[6]));
        // Decoding back must give exactly seven items, which shows that an embedded & or = added
        // no parameter, and must return the slot's value unchanged.
        const auto items = QUrlQuery(QUrl(url)).queryItems(QUrl::FullyDecoded);
        QCOMPARE(items.size(), 7);
        QCOMPARE(items[slot].second, value);
    }
}

// Pins the transfer page layout: CRLF line endings, 47 lines, and fixed positions for the title,
// the parameter object that post() sends, the target address and the onLoad trigger.
void TestWebUrls::transferPageShape()
{
    const QString page = MakeTransferPage("19851", "101,102", "practice", "-1", "1,0.5", "11,12", "5,10");
    const QStringList lines = page.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 47);
    QVERIFY(!page.contains(QLatin1Char('\n') + QString()) || page.count(QLatin1Char('\n')) == 46);
    // Exactly 46 carriage returns means there is no stray \r beyond the 46 CRLF breaks.
    QCOMPARE(page.count(QLatin1Char('\r')), 46);
    QCOMPARE(lines.first(), QStringLiteral("<!doctype html>"));
    QCOMPARE(lines.last(), QStringLiteral("</html>"));
    QCOMPARE(lines[6], QStringLiteral("<title>中转页</title>"));
    QCOMPARE(lines[29], QStringLiteral("<script>function post() {var params = {\"appid\":\"19851\","
                                       "\"testclassid\":\"101,102\",\"action\":\"practice\",\"testids\":\"-1\","
                                       "\"scores\":\"1,0.5\",\"testtypeids\":\"11,12\",\"testnums\":\"5,10\"};"));
    // The script's target is the practice page without a query string; the values travel in the
    // params object on the script line above.
    QCOMPARE(lines[31], QStringLiteral("temp.action = \"http://127.0.0.1:21180/showtests/showtests_pc.asp\";"));
    QCOMPARE(lines[43], QStringLiteral("<body onLoad=\"post()\">"));
    QCOMPARE(lines[44], QStringLiteral("<h3 class=\"main\">正在出题中，请稍后...</h3>"));
}

void TestWebUrls::transferPageEscapesValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("inScript");
    QTest::newRow("plain list") << "101,102,-1,0.5" << "101,102,-1,0.5";
    // Double quotes and backslashes gain a backslash, < and > become \x3C and \x3E so that no
    // </script> can close the block, and a line break becomes \n, keeping each value inside its
    // quoted string.
    QTest::newRow("double quote") << "1\",\"action\":\"evil" << "1\\\",\\\"action\\\":\\\"evil";
    QTest::newRow("end of script") << "1</script><script>alert(1)//" << "1\\x3C/script\\x3E\\x3Cscript\\x3Ealert(1)//";
    QTest::newRow("backslash and line break") << "a\\\"\nb" << "a\\\\\\\"\\nb";
}

void TestWebUrls::transferPageEscapesValues()
{
    QFETCH(QString, value);
    QFETCH(QString, inScript);
    const QStringList lines = MakeTransferPage(value, "-1", "practice", "-1", "0", "-1", "all").split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 47);
    QVERIFY2(lines[29].startsWith(QStringLiteral("<script>function post() {var params = {\"appid\":\"") + inScript + QStringLiteral("\",\"testclassid\"")),
             qPrintable(lines[29]));
    // An unescaped closing tag in the script line would end the script early, so none may appear.
    QCOMPARE(lines[29].count(QStringLiteral("</script>")), 0);
}

void TestWebUrls::fillScripts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("remember");
    QTest::addColumn<QString>("nameScript");
    QTest::addColumn<QString>("passwordScript");
    QTest::addColumn<QString>("rememberScript");
    QTest::newRow("nothing stored") << "" << "" << "false"
        << "var item_UserName = document.getElementById('username');item_UserName.value = '';"
        << "var item_PassWord = document.getElementById('password');item_PassWord.value = '';"
        << "var item_Remember = document.getElementById('chkRememberPass');item_Remember.checked = false;";
    QTest::newRow("quotes and script end") << "张三" << "a'b\"c\\d</script>" << "TRUE"
        << "var item_UserName = document.getElementById('username');item_UserName.value = '张三';"
        << "var item_PassWord = document.getElementById('password');item_PassWord.value = 'a\\'b\\\"c\\\\d\\x3C/script\\x3E';"
        << "var item_Remember = document.getElementById('chkRememberPass');item_Remember.checked = true;";
    QTest::newRow("flag that is code") << "u" << "p" << "true;alert(1)"
        << "var item_UserName = document.getElementById('username');item_UserName.value = 'u';"
        << "var item_PassWord = document.getElementById('password');item_PassWord.value = 'p';"
        << "var item_Remember = document.getElementById('chkRememberPass');item_Remember.checked = false;";
}

void TestWebUrls::fillScripts()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, remember);
    QFETCH(QString, nameScript);
    QFETCH(QString, passwordScript);
    QFETCH(QString, rememberScript);
    QCOMPARE(FillUserNameScript(name), nameScript);
    QCOMPARE(FillPassWordScript(password), passwordScript);
    QCOMPARE(FillRememberScript(remember), rememberScript);
}

void TestWebUrls::addresses()
{
    QCOMPARE(PersonalCentreUrl(), QStringLiteral("http://127.0.0.1:21180/user/index.asp?client=pc"));
    QCOMPARE(StatisticsUrl(19851), QStringLiteral("http://127.0.0.1:21180/showtests/testscount_pc.asp?appid=19851&client=pc"));
    QCOMPARE(GuideArticleUrl("19851", "7"), QStringLiteral("http://127.0.0.1:21180/showtests/testhelp/19851/7.html"));
    // The article id is percent-encoded as one path segment, so slashes, ?, = and # cannot leave
    // the testhelp folder or start a query.
    QCOMPARE(GuideArticleUrl("19851", "../../user/index.asp?x=1#"),
             QStringLiteral("http://127.0.0.1:21180/showtests/testhelp/19851/..%2F..%2Fuser%2Findex.asp%3Fx%3D1%23.html"));
    // A sign-in page must be on the configured base and carry client=pc; the next two rows fail on
    // one of these each.
    QVERIFY(IsSignInPage(QStringLiteral("http://127.0.0.1:21180/user/login.asp?from=index&client=pc")));
    QVERIFY(!IsSignInPage(QStringLiteral("http://127.0.0.1:21180/user/login.asp?from=index")));
    QVERIFY(!IsSignInPage(QStringLiteral("http://other.host/user/login.asp?client=pc")));
    QCOMPARE(SignInTipScript(), QStringLiteral("javascript:$.fn.tips({type:'ok',content:'请先登录再使用此功能'});"));
}

QTEST_GUILESS_MAIN(TestWebUrls)
#include "tst_weburls.moc"
