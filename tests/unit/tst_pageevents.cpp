/*
 * Tests how browser page addresses and messages are read. It covers which marker a hash fragment
 * carries, the fields of a loginok sign-in marker, the three-line credential message,
 * MarkerAddress, percent decoding by DecodeURLText, and the layout PlanAppTree gives the embedded
 * application catalogue. Table rows list the cases. Bad input is expected to give an empty
 * optional, a null result or a DecodeError exception, depending on the function.
 */
#include "core/rules/apptree.h"
#include "core/server/catalogue.h"
#include "core/rules/decodeurltext.h"
#include "core/web/pageevents.h"

#include <QTest>

class TestPageEvents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void markers_data();
    void markers();
    void signInMarker_data();
    void signInMarker();
    void credentialMessage();
    void markerAddressReadsEncodedHash();
    void decodeUrlText_data();
    void decodeUrlText();
    void appTreeOfTheCatalogue();
    void appTreeEdgeCases();
};

void TestPageEvents::markers_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("marker");
    QTest::newRow("none") << "http://h/user/index.asp?client=pc" << int(PageMarker::None);
    QTest::newRow("home") << "http://h/a#home" << int(PageMarker::Home);
    // home anywhere in the hash takes priority over an earlier loginok.
    QTest::newRow("home wins over loginok") << "http://h/a#loginok#1#2#x#home" << int(PageMarker::Home);
    // The sign-out marker must be reported as LoginOut, not as LoginOk.
    QTest::newRow("loginoutok before loginok") << "http://h/a#loginoutok" << int(PageMarker::LoginOut);
    QTest::newRow("loginok") << "http://h/a#loginok#1234#19851#abc" << int(PageMarker::LoginOk);
    QTest::newRow("gotestclass") << "http://h/a#gotestclass" << int(PageMarker::GoTestClass);
}

void TestPageEvents::markers()
{
    QFETCH(QString, address);
    QFETCH(int, marker);
    QCOMPARE(int(FindMarker(address)), marker);
}

void TestPageEvents::signInMarker_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("user");
    QTest::addColumn<int>("app");
    QTest::addColumn<QString>("name");
    // After loginok come the user id, the app id and an encoded app name, each separated by #.
    QTest::newRow("plain") << "http://h/i.asp#loginok#1234#19851#abc" << true << 1234 << 19851 << "abc";
    // -1 is accepted as an app id, though -2 in a later row is refused.
    QTest::newRow("no subject") << "http://h/i.asp#loginok#1234#-1#abc" << true << 1234 << -1 << "abc";
    // The name is percent-decoded as UTF-8, with + read as a blank.
    QTest::newRow("encoded name") << "http://h/i.asp#loginok#7#10218#%E4%B8%B4%E5%BA%8A+%E5%8C%BB%E5%B8%88" << true << 7 << 10218 << "临床 医师";
    // Any missing or malformed field makes the whole marker invalid; the numbers in invalid rows
    // are placeholders.
    QTest::newRow("two fields") << "http://h/i.asp#loginok#1234#19851" << false << 0 << 0 << "";
    QTest::newRow("text id") << "http://h/i.asp#loginok#abc#19851#x" << false << 0 << 0 << "";
    QTest::newRow("empty subject") << "http://h/i.asp#loginok#1234##x" << false << 0 << 0 << "";
    QTest::newRow("negative subject but -1") << "http://h/i.asp#loginok#1234#-2#x" << false << 0 << 0 << "";
    QTest::newRow("bad escape") << "http://h/i.asp#loginok#1234#5#%zz" << false << 0 << 0 << "";
}

void TestPageEvents::signInMarker()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    const auto marker = ParseSignInMarker(address);
    QCOMPARE(marker.has_value(), valid);
    // Invalid rows stop here, so their placeholder columns are never fetched.
    if (!valid)
        return;
    QFETCH(int, user);
    QFETCH(int, app);
    QFETCH(QString, name);
    QCOMPARE(marker->userId, user);
    QCOMPARE(marker->appId, app);
    QCOMPARE(marker->appName, name);
}

void TestPageEvents::credentialMessage()
{
    // The three lines are user name, password and remember flag; both kinds of quote stay in the
    // password untouched.
    const auto m = ParseCredentialMessage(QStringLiteral("张三\na'b\"c\ntrue"));
    QVERIFY(m);
    QCOMPARE(m->userName, QStringLiteral("张三"));
    QCOMPARE(m->passWord, QStringLiteral("a'b\"c"));
    QCOMPARE(m->remember, QStringLiteral("true"));
    // Fewer than three lines, or no text at all, gives no message.
    QVERIFY(!ParseCredentialMessage(QStringLiteral("only\ntwo")));
    QVERIFY(!ParseCredentialMessage(QString()));
}

void TestPageEvents::markerAddressReadsEncodedHash()
{
    const QUrl loaded(QStringLiteral("http://127.0.0.1:21180/user/index.asp?client=pc#loginok#1234#19851#%E5%88%9D"));
    // MarkerAddress must leave the hash still percent-encoded, because ParseSignInMarker decodes
    // the name itself; on failure the address is printed.
    const QString address = MarkerAddress(loaded);
    QVERIFY2(address.endsWith(QStringLiteral("#loginok#1234#19851#%E5%88%9D")), qPrintable(address));
    QCOMPARE(ParseSignInMarker(address)->appName, QStringLiteral("初"));
    // A "%23" in the query is not a marker separator.
    QVERIFY(MarkerAddress(QUrl(QStringLiteral("http://h/a?x=%23home"))).contains(QStringLiteral("%23home")));
}

void TestPageEvents::decodeUrlText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<bool>("error");
    QTest::newRow("plain") << "abc" << "abc" << false;
    QTest::newRow("plus") << "a+b" << "a b" << false;
    QTest::newRow("utf-8 bytes") << "%E5%88%9D%E7%BA%A7" << "初级" << false;
    // A doubled percent sign stands for one literal percent sign.
    QTest::newRow("double percent") << "50%%" << "50%" << false;
    // Characters outside ASCII pass through unchanged.
    QTest::newRow("raw Chinese") << "会计·实务" << "会计·实务" << false;
    QTest::newRow("lower-case hex") << "%e5%88%9d" << "初" << false;
    // A percent sign not followed by two hex digits throws DecodeError instead of returning
    // partial text.
    QTest::newRow("percent at end") << "abc%" << "" << true;
    QTest::newRow("one digit") << "abc%4" << "" << true;
    QTest::newRow("not hex") << "%G1" << "" << true;
}

void TestPageEvents::decodeUrlText()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QFETCH(bool, error);
    if (error) {
        // For error rows the decoded column is not used.
        QVERIFY_THROWS_EXCEPTION(DecodeError, DecodeURLText(text));
        return;
    }
    QCOMPARE(DecodeURLText(text), decoded);
}

// The plan equals the literal algorithm: for every top-level category, scan
// every row for children, recursively.
void TestPageEvents::appTreeOfTheCatalogue()
{
    // The embedded catalogue text is parsed and flattened into parallel lists indexed by row:
    // appid, pid, isapp.
    auto object = ExpectObject<TAppListObject>(JsonToObject(EmbeddedAppListText()));
    const TAppListArr list = AppListObjectToArr(object.get());
    QList<AppTreeNode> literal;
    // Appends, in row order, every row whose pid is the given id, then that row's own children
    // before its next sibling. Each node records its row, the index of its parent node in literal
    // and whether isapp is True.
    std::function<void(const QString &, qsizetype)> add = [&](const QString &pid, qsizetype parent) {
        for (qsizetype i = 0; i < list.appid.size(); ++i)
            if (list.pid[i] == pid) {
                literal.append({i, parent, list.isapp[i] == QLatin1String("True")});
                add(list.appid[i], literal.size() - 1);
            }
    };
    // Roots are rows that are not apps and have pid 1, taken in row order.
    for (qsizetype i = 0; i < list.appid.size(); ++i)
        if (list.isapp[i] == QLatin1String("False") && list.pid[i] == QLatin1String("1")) {
            literal.append({i, -1, false});
            add(list.appid[i], literal.size() - 1);
        }
    const QList<AppTreeNode> plan = PlanAppTree(list);
    // The count is fixed for this catalogue; every node must then match in row, parent and
    // selectable flag, so the order must match as well.
    QCOMPARE(plan.size(), 945);
    QCOMPARE(plan.size(), literal.size());
    for (qsizetype k = 0; k < plan.size(); ++k) {
        QCOMPARE(plan[k].row, literal[k].row);
        QCOMPARE(plan[k].parent, literal[k].parent);
        QCOMPARE(plan[k].selectable, literal[k].selectable);
    }
}

void TestPageEvents::appTreeEdgeCases()
{
    TAppListArr list;
    auto row = [&](const char *id, const char *pid, const char *isapp) {
        list.appid << QLatin1String(id);
        list.pid << QLatin1String(pid);
        list.isapp << QLatin1String(isapp);
        list.caption << QLatin1String(id);
    };
    row("10", "1", "False");  // top-level
    row("11", "1", "True");   // a subject with pid 1 is not top-level
    row("12", "10", "True");
    row("13", "13", "False"); // its own parent
    row("14", "15", "False"); // a cycle 14 <-> 15 under nothing reachable
    row("15", "14", "False");
    row("16", "12", "True");  // a subject's child is added too
    const QList<AppTreeNode> plan = PlanAppTree(list);
    // Only rows 0, 2 and 6 are placed. Row 1 is an app, so it is no root despite pid 1. Rows 3 to
    // 5 hang from nothing reachable. Row 6 sits under the app of row 2, which is plan node 1.
    QCOMPARE(plan.size(), 3);
    QCOMPARE(plan[0].row, 0);
    QCOMPARE(plan[1].row, 2);
    QCOMPARE(plan[1].parent, 0);
    QCOMPARE(plan[2].row, 6);
    QCOMPARE(plan[2].parent, 1);
    // An empty list gives an empty plan.
    QVERIFY(PlanAppTree(TAppListArr()).isEmpty());
}

QTEST_GUILESS_MAIN(TestPageEvents)
#include "tst_pageevents.moc"
