// The stand-in service speaks the protocol: its answers decode with the
// client's own decoder and bad requests get the protocol's error answers.

#include "core/server/data_structure.h"
#include "serviceprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <httplib.h>

// Data-driven Qt Test case: each `_data` function lists rows, and the matching slot runs once per
// row against the single service that initTestCase starts.
class TestServiceProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void answersDecode_data();
    void answersDecode();
    void badRequests_data();
    void badRequests();
    void pathParametersAndPrefixes();

private:
    httplib::Result post(const std::string &path, const std::string &body, bool auth = true,
                         const std::string &session = {});
    // Shared by every test function and row, so the service's sessions, log and faults persist
    // from one row to the next.
    std::unique_ptr<ServiceProcess> m_service;
};

void TestServiceProtocol::initTestCase()
{
    m_service = std::make_unique<ServiceProcess>();
    // A failed QVERIFY in initTestCase stops the whole run, so no row runs against a service that
    // never reported its ports.
    QVERIFY(m_service->isRunning());
}

httplib::Result TestServiceProtocol::post(const std::string &path, const std::string &body,
                                          bool auth, const std::string &session)
{
    // A fresh client per call, so no connection or credentials carry over from one row to the
    // next.
    httplib::Client client("127.0.0.1", m_service->restPort());
    if (auth)
        client.set_basic_auth("q", "m");
    httplib::Headers headers;
    if (!session.empty())
        headers.emplace("Pragma", "dssession=" + session);
    return client.Post(path.c_str(), headers, body, "text/plain;charset=UTF-8");
}

void TestServiceProtocol::answersDecode_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QString>("className");
    // Each row gives a method, its parameter array placed under "_parameters", and the class that
    // the answer must decode into.
    QTest::newRow("chapters") << QByteArray("GetTestsClass") << QByteArray("[19851]") << "TTestClassObject";
    QTest::newRow("guide") << QByteArray("GetTestsHelp") << QByteArray("[19851]") << "TTestHelpObject";
    QTest::newRow("types") << QByteArray("GetTestsType") << QByteArray("[19851]") << "TTestTypeObject";
    // Each user call takes two integers; the error rows in badRequests_data break exactly this
    // shape.
    QTest::newRow("notes") << QByteArray("GetUserNote") << QByteArray("[10218,1234]") << "TUserInfoObject";
    QTest::newRow("favourites") << QByteArray("GetUserFav") << QByteArray("[19851,1236]") << "TUserInfoObject";
    QTest::newRow("wrong questions") << QByteArray("GetUserErrorTest") << QByteArray("[10218,1234]") << "TUserInfoObject";
    QTest::newRow("counts") << QByteArray("GetUserTestsClassCount") << QByteArray("[10218,1234]") << "TUserTestsClassCountObject";
    // A text parameter followed by two integers; the text is sent as UTF-8 in the JSON body.
    QTest::newRow("search") << QByteArray("FindTests") << QByteArray("[\"青霉素\",10218,1]") << "TUserInfoObject";
    QTest::newRow("log") << QByteArray("GetUserTestLog") << QByteArray("[10218,1234]") << "TUserTestLogObject";
    QTest::newRow("subjects") << QByteArray("GetAppList") << QByteArray("[]") << "TAppListObject";
}

void TestServiceProtocol::answersDecode()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, params);
    QFETCH(QString, className);
    // The method name is wrapped in percent-encoded double quotes; for "GetAppList" the path is
    // /datasnap/rest/TServerMethods1/%22GetAppList%22/ and the body is {"_parameters":[]}.
    auto res = post("/datasnap/rest/TServerMethods1/%22" + method.toStdString() + "%22/",
                    "{\"_parameters\":" + params.toStdString() + "}");
    QVERIFY(res);
    QCOMPARE(res->status, 200);
    // Position 0 means the header begins with "dssession=", so the service issues a session even
    // though the request carried none.
    QVERIFY(res->get_header_value("Pragma").find("dssession=") == 0);
    // The answer has the form {"result":[...]}, and the decoded object is the array's last
    // element.
    const QJsonValue value =
        QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value(QLatin1String("result")).toArray().last();
    auto object = JsonValueToObject(value);
    QVERIFY(object);
    QCOMPARE(object->className(), className);
    // The decoded object must also carry the success message, not only the right class.
    QCOMPARE(object->msg, QStringLiteral("ok"));
}

void TestServiceProtocol::badRequests_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("auth");
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("member");
    // The user-notes call expects two integers, so the rows below break its arity, its types or
    // the JSON itself.
    const QByteArray notes = "/datasnap/rest/TServerMethods1/%22GetUserNote%22/";
    QTest::newRow("unknown method") << QByteArray("/datasnap/rest/TServerMethods1/%22NoSuch%22/")
                                    << QByteArray("{\"_parameters\":[]}") << true << QByteArray() << 500 << QByteArray("error");
    QTest::newRow("unknown class") << QByteArray("/datasnap/rest/TOther/%22GetUserNote%22/")
                                   << QByteArray("{\"_parameters\":[1,2]}") << true << QByteArray() << 500 << QByteArray("error");
    // Every protocol error answers 500 with a string member named "error".
    QTest::newRow("too few parameters") << notes << QByteArray("{\"_parameters\":[10218]}") << true << QByteArray() << 500 << QByteArray("error");
    QTest::newRow("too many parameters") << notes << QByteArray("{\"_parameters\":[1,2,3]}") << true << QByteArray() << 500 << QByteArray("error");
    QTest::newRow("text for an integer") << notes << QByteArray("{\"_parameters\":[\"x\",2]}") << true << QByteArray() << 500 << QByteArray("error");
    QTest::newRow("bad JSON body") << notes << QByteArray("{\"_parameters\":[1,") << true << QByteArray() << 500 << QByteArray("error");
    // Without credentials or a session the service refuses with 401 and a body that is not
    // checked; the challenge header is checked further down.
    QTest::newRow("no credentials") << notes << QByteArray("{\"_parameters\":[1,2]}") << false << QByteArray() << 401 << QByteArray();
    // A token the service never issued, sent without credentials, must give 403 with a
    // "SessionExpired" string, not a 401.
    QTest::newRow("stale session") << notes << QByteArray("{\"_parameters\":[1,2]}") << false << QByteArray("1.2.3") << 403 << QByteArray("SessionExpired");
}

void TestServiceProtocol::badRequests()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, auth);
    QFETCH(QByteArray, session);
    QFETCH(int, status);
    QFETCH(QByteArray, member);
    auto res = post(path.toStdString(), body.toStdString(), auth, session.toStdString());
    QVERIFY(res);
    QCOMPARE(res->status, status);
    // An empty `member` means the row makes no claim about the body.
    if (!member.isEmpty()) {
        const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
        // On failure the raw body is printed, to show what the service actually answered.
        QVERIFY2(answer.value(QLatin1String(member)).isString(), res->body.c_str());
    }
    if (status == 401)
        QCOMPARE(res->get_header_value("WWW-Authenticate"), std::string("Basic realm=\"REST\""));
}

void TestServiceProtocol::pathParametersAndPrefixes()
{
    httplib::Client client("127.0.0.1", m_service->restPort());
    // A wrong password gives 403, unlike missing credentials, which give 401 in badRequests.
    client.set_basic_auth("q", "x");
    auto wrong = client.Get("/datasnap/rest/DSAdmin/GetPlatformName/");
    QVERIFY(wrong);
    QCOMPARE(wrong->status, 403); // wrong password
    client.set_basic_auth("q", "m");
    // GET with path parameters, a percent-encoded text and an unquoted name.
    auto found = client.Get("/datasnap/rest/TServerMethods1/FindTests/%E9%9D%92%E9%9C%89%E7%B4%A0/10218/1/");
    QVERIFY(found);
    QCOMPARE(found->status, 200);
    // The service must have percent-decoded the path segment, because the decoded text comes back
    // in the body.
    QVERIFY(QString::fromStdString(found->body).contains(QStringLiteral("青霉素")));
    // POST without quotes names "update<Method>", which does not exist.
    auto prefixed = client.Post("/datasnap/rest/TServerMethods1/GetOnlineCount/", "{\"_parameters\":[]}",
                                "text/plain");
    QVERIFY(prefixed);
    // 500 is the protocol's answer for an unknown method.
    QCOMPARE(prefixed->status, 500);
}

// A non-GUI application object is enough here, because the tests only need an event loop and HTTP
// clients.
QTEST_GUILESS_MAIN(TestServiceProtocol)
#include "tst_service_protocol.moc"
