// The connection, the proxy and the shared ServerProxy against the real
// stand-in service on an ephemeral loopback port.

#include "serviceprocess.h"
#include "core/server/tclientmodule1.h"
#include "core/server/tsqlconnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QJsonObject>
#include <QMap>
#include <QTcpServer>
#include <QTest>

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>

class TestDataSnapClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void preparesOncePerProxy();
    void resultStaysUsableUntilSameMethodAgain();
    void nullObjectResultIsNoObject();
    void unreachableServerKeepsOldProxy_data();
    void unreachableServerKeepsOldProxy();
    void textParametersArriveUnchanged();
    void removeAllSendsOneCommaList();
    void expiredSessionAuthenticatesOnceMore();
    void asciiEscapedAnswersDecode();
    void reconnectAbortsCallInFlight();
    void failedCallWaitsForReconnectUnderWay();
    void closedConnectionFailsWithError();
    void concurrentCallsAndReconnects();
    void restOverHttpsUnderPrefix();

private:
    std::shared_ptr<TClientModule1> connectedModule();

    std::unique_ptr<ServiceProcess> m_service;
};

// The service is started once for the whole case and shared by every slot; if it fails to run,
// QVERIFY ends the case before any slot uses it.
void TestDataSnapClient::initTestCase()
{
    m_service = std::make_unique<ServiceProcess>();
    QVERIFY(m_service->isRunning());
}

void TestDataSnapClient::init()
{
    // Clearing faults and logs here means calledMethods, callLog and wireLog hold only this slot's
    // traffic, and no fault injected earlier changes this slot's answers.
    m_service->clearFaults();
    m_service->clearLog();
}

void TestDataSnapClient::cleanup()
{
    // Faults are cleared again here, so a slot that returns early on a failed check does not leave
    // its fault in place until the next init.
    m_service->clearFaults();
}

// A fresh module connected over TCP/IP to the shared service's app port; threaded tests capture
// the returned shared_ptr by reference and keep it alive until they join.
std::shared_ptr<TClientModule1> TestDataSnapClient::connectedModule()
{
    auto module = std::make_shared<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), m_service->appPort());
    module->ConnectAppServer();
    return module;
}

void TestDataSnapClient::preparesOncePerProxy()
{
    auto module = connectedModule();
    auto proxy = module->ServerProxy();
    QVERIFY(proxy);
    QCOMPARE(proxy->preparedCommands(), 0);
    // The first call of a method on a proxy prepares it, taking the count from 0 to 1; a second
    // call with another id reuses that command, and a second method takes the count to 2.
    QVERIFY(proxy->GetTestsClass(10218));
    QCOMPARE(proxy->preparedCommands(), 1);
    QVERIFY(proxy->GetTestsClass(19851));
    QCOMPARE(proxy->preparedCommands(), 1);
    QVERIFY(!proxy->GetOnlineCount().isEmpty());
    QCOMPARE(proxy->preparedCommands(), 2);

    // Reconnecting replaces the proxy: the fresh one is a different object whose count starts
    // again at 0.
    module->ConnectAppServer();
    auto fresh = module->ServerProxy();
    QVERIFY(fresh && fresh != proxy);
    QCOMPARE(fresh->preparedCommands(), 0);
    QVERIFY(fresh->GetTestsClass(10218));
    QCOMPARE(fresh->preparedCommands(), 1);
    // Four calls in all: three on the first proxy and one on the fresh proxy, in that order.
    QCOMPARE(m_service->calledMethods(),
             (QStringList{QStringLiteral("GetTestsClass"), QStringLiteral("GetTestsClass"),
                          QStringLiteral("GetOnlineCount"), QStringLiteral("GetTestsClass")}));
    // On the wire: one prepare per method and connection, and the old
    // commands closed and the connection said goodbye to.  The service reads
    // each connection on its own thread, so only the order within a
    // connection is fixed; the new one may be logged before the old one's
    // last messages.
    QMap<int, QStringList> wire;
    // Groups the wire entries by connection number and renders each as "message method", or as
    // "message handle" when the entry has no method; an execute on handle 0, for example, becomes
    // "execute 0".
    for (const QJsonValue &entry : m_service->wireLog()) {
        const QJsonObject o = entry.toObject();
        wire[o.value(QLatin1String("connection")).toInt()]
            << QStringLiteral("%1 %2").arg(o.value(QLatin1String("message")).toString(),
                                           o.value(QLatin1String("method")).toString().isEmpty()
                                               ? QString::number(o.value(QLatin1String("handle")).toInt())
                                               : o.value(QLatin1String("method")).toString());
    }
    // Exactly two connections are expected: the one the reconnect replaced and the fresh one.
    QCOMPARE(wire.size(), 2);
    // QMap orders its keys, so first() is the lower-numbered connection: its two prepares took
    // handles 0 and 1, and both are closed before the disconnect.
    QCOMPARE(wire.first(), (QStringList{QStringLiteral("connect 0"), QStringLiteral("prepare TServerMethods1.GetTestsClass"),
                                        QStringLiteral("execute 0"), QStringLiteral("execute 0"),
                                        QStringLiteral("prepare TServerMethods1.GetOnlineCount"), QStringLiteral("execute 1"),
                                        QStringLiteral("command_close 0"), QStringLiteral("command_close 1"),
                                        QStringLiteral("disconnect 0")}));
    // On the fresh connection, handles start again at 0, and nothing has been closed yet.
    QCOMPARE(wire.last(), (QStringList{QStringLiteral("connect 0"), QStringLiteral("prepare TServerMethods1.GetTestsClass"),
                                       QStringLiteral("execute 0")}));
}

void TestDataSnapClient::resultStaysUsableUntilSameMethodAgain()
{
    auto module = connectedModule();
    auto proxy = module->ServerProxy();
    auto notes = proxy->GetUserNote(10218, 1234);
    QVERIFY(notes && notes->testsid.size() == 5);
    // A weak_ptr watches the first result without keeping it alive, so expired() shows when its
    // real owner lets it go.
    const std::weak_ptr<TUserInfoObject> first = notes;
    QVERIFY(proxy->GetUserFav(10218, 1234)); // another method leaves it alone
    notes.reset();
    QVERIFY(!first.expired()); // still owned by its command
    QVERIFY(proxy->GetUserNote(10218, 1234));
    QVERIFY(first.expired()); // released by the next call of the same method
}

void TestDataSnapClient::nullObjectResultIsNoObject()
{
    auto module = connectedModule();
    auto proxy = module->ServerProxy();
    // With the "null" fault the method's answer is a null object, which must come back as an empty
    // shared_ptr rather than as an exception.
    m_service->setFault(QStringLiteral("GetUserNote"), QStringLiteral("null"));
    std::shared_ptr<TUserInfoObject> notes;
    QVERIFY_THROWS_NO_EXCEPTION(notes = proxy->GetUserNote(10218, 1234));
    QVERIFY(!notes);
}

void TestDataSnapClient::unreachableServerKeepsOldProxy_data()
{
    // The rows cover two cases: a port where nothing listens, which is refused at once, and a
    // listener that accepts but never answers, which only the connect timeout can end.
    QTest::addColumn<bool>("silentListener");
    QTest::newRow("nothing listens") << false;
    QTest::newRow("listener never answers") << true;
}

void TestDataSnapClient::unreachableServerKeepsOldProxy()
{
    QFETCH(bool, silentListener);
    auto module = connectedModule();
    const auto before = module->ServerProxy();
    QTcpServer silent; // accepts connections and never says a word
    int port = UnusedLoopbackPort();
    if (silentListener) {
        // Port 0 lets the system choose a free port, read back through serverPort.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        port = silent.serverPort();
    }
    module->setServer(QStringLiteral("127.0.0.1"), port);
    module->setConnectTimeout(300);
    QElapsedTimer clock;
    clock.start();
    QVERIFY_THROWS_NO_EXCEPTION(module->ConnectAppServer());
    // The bound of 300 * 3 + 200 = 1100 ms allows a few timeout periods plus slack; the failed
    // connect must neither throw nor hang.
    QVERIFY2(clock.elapsed() < 300 * 3 + 200, qPrintable(QString::number(clock.elapsed())));
    // A failed connect keeps the previous proxy rather than clearing it.
    QCOMPARE(module->ServerProxy(), before);
    // The old proxy stands on a closed connection now.
    QVERIFY_THROWS_EXCEPTION(DataSnapError, before->GetOnlineCount());
}

void TestDataSnapClient::textParametersArriveUnchanged()
{
    auto module = connectedModule();
    auto proxy = module->ServerProxy();
    // The key mixes CJK text, URL-reserved characters, a percent escape and both quote kinds; each
    // must reach the server as the same text.
    const QString key = QStringLiteral("青霉素 a/b?c#d%20&'\"");
    proxy->FindTests(key, 10218, 1);
    QString note;
    // Every seventh piece is CRLF and the rest are single CJK characters; a CRLF can carry the
    // length to 1001, so truncate makes it exactly 1000.
    for (int i = 0; note.size() < 1000; ++i)
        note += (i % 7 == 6) ? QStringLiteral("\r\n") : QStringLiteral("记");
    note.truncate(1000);
    QVERIFY(proxy->UpdateUserNote(QStringLiteral("1"), note));
    // Because init cleared the log, entry 0 is the FindTests call and entry 1 is the
    // UpdateUserNote call.
    const QJsonArray log = m_service->callLog();
    QCOMPARE(log.at(0).toObject().value(QLatin1String("params")).toArray(),
             (QJsonArray{key, 10218, 1}));
    QCOMPARE(log.at(1).toObject().value(QLatin1String("params")).toArray(),
             (QJsonArray{QStringLiteral("1"), note}));
    // And the stored note reads back the same.
    QCOMPARE(proxy->GetUserNote(10218, 1234)->note.first(), note);
    // Numeric-looking texts stay texts.
    proxy->DeleteUserFav(QStringLiteral("007"));
    // Sent as a number, "007" would lose its leading zeros, so the logged parameter must still be
    // the string.
    QCOMPARE(m_service->callLog().last().toObject().value(QLatin1String("params")).toArray(),
             (QJsonArray{QStringLiteral("007")}));
}

void TestDataSnapClient::removeAllSendsOneCommaList()
{
    // A service of its own keeps these deletions out of the store that the other slots read.
    ServiceProcess own; // a store of its own: the notes are really removed
    auto module = std::make_shared<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), own.appPort());
    module->ConnectAppServer();
    auto proxy = module->ServerProxy();
    const TUserInfoArr notes = UserInfoObjectToArr(proxy->GetUserNote(10218, 1234).get());
    QVERIFY(notes.usernoteid.size() >= 3);
    const QString ids = notes.usernoteid.mid(0, 3).join(QLatin1Char(','));
    // The log is cleared after the setup GetUserNote, so only the delete remains to be checked.
    own.clearLog();
    QVERIFY(proxy->DeleteUserNote(ids));
    QCOMPARE(own.calledMethods(), QStringList{QStringLiteral("DeleteUserNote")});
    QCOMPARE(own.callLog().first().toObject().value(QLatin1String("params")).toArray(),
             QJsonArray{ids});
    // The count drops by exactly three, which shows that the single call removed every listed id.
    QCOMPARE(proxy->GetUserNote(10218, 1234)->usernoteid.size(), notes.usernoteid.size() - 3);
    // The same ids a second time match nothing, so the delete returns false.
    QVERIFY(!proxy->DeleteUserNote(ids)); // already gone
}

// REST: a session the server forgot is opened once more with the credentials.
void TestDataSnapClient::expiredSessionAuthenticatesOnceMore()
{
    auto module = std::make_shared<TClientModule1>();
    // REST over plain HTTP (false) and with no path prefix (an empty string).
    module->setRestServer(QStringLiteral("127.0.0.1"), m_service->restPort(), false, QString());
    module->ConnectAppServer();
    auto proxy = module->ServerProxy();
    QVERIFY(!proxy->GetOnlineCount().isEmpty());
    // The cast succeeds only if the proxy runs on a REST session, which is needed to read its
    // session id.
    auto *rest = dynamic_cast<DSRestSession *>(proxy->connection().get());
    QVERIFY(rest);
    const QString oldSession = rest->sessionId();
    // After the server forgets its sessions, the next call must open a new session with the
    // credentials and still return "1286".
    m_service->expireSessions();
    QCOMPARE(proxy->GetOnlineCount(), QStringLiteral("1286"));
    QVERIFY(rest->sessionId() != oldSession);
}

// REST answers written as ASCII with \uXXXX and \/ (TCP/IP answers always are).
void TestDataSnapClient::asciiEscapedAnswersDecode()
{
    // A second service is started with --ascii-json, so its REST answers escape every non-ASCII
    // character.
    ServiceProcess ascii({QStringLiteral("--ascii-json")});
    auto module = std::make_shared<TClientModule1>();
    module->setRestServer(QStringLiteral("127.0.0.1"), ascii.restPort(), false, QString());
    module->ConnectAppServer();
    auto notes = module->ServerProxy()->GetUserNote(10218, 1234);
    QVERIFY(notes);
    QCOMPARE(notes->note.first(), QStringLiteral("皮试阴性也要备好肾上腺素"));
    // The date text must keep its separators after the escapes are decoded.
    QVERIFY(notes->notetime.first().contains(QLatin1Char('-')));
}

void TestDataSnapClient::reconnectAbortsCallInFlight()
{
    auto module = connectedModule();
    auto proxy = module->ServerProxy();
    // The hang fault holds GetOnlineCount for 20000 ms, far beyond the 5000 ms bound below, so a
    // pass shows that the call was cut short.
    m_service->setFault(QStringLiteral("GetOnlineCount"), QStringLiteral("hang:20000"));
    std::atomic<bool> failed{false};
    std::atomic<bool> done{false};
    std::thread caller([&] {
        try {
            proxy->GetOnlineCount();
        } catch (const DataSnapError &) {
            failed = true;
        }
        done = true;
    });
    // Waiting until the service logs the call ensures the reconnect happens while the call is in
    // flight, not before it has been sent.
    QTRY_COMPARE(m_service->calledMethods().count(QStringLiteral("GetOnlineCount")), 1);
    QElapsedTimer clock;
    clock.start();
    module->ConnectAppServer();
    QTRY_VERIFY(done.load());
    caller.join();
    QVERIFY(failed.load());
    QVERIFY(clock.elapsed() < 5000); // cut off, not waited out
    // The fault is cleared first, so the new proxy's call is answered normally.
    m_service->clearFaults();
    QCOMPARE(module->ServerProxy()->GetOnlineCount(), QStringLiteral("1286"));
}

// A call cut off by a reconnect fails while that reconnect is still
// opening the new session: its own reconnect waits for it and is then
// skipped, instead of closing the fresh connection (and the retry sent on
// it) once more.
void TestDataSnapClient::failedCallWaitsForReconnectUnderWay()
{
    auto module = connectedModule();
    // This is the generation that the failing call saw; it is handed to ReconnectAfterFailure
    // below.
    const int generation = module->connectCount(); // when the failed call began
    m_service->clearLog();
    // The delayed connect keeps the reconnect thread's session opening under way long enough for
    // the failure's reconnect to overlap it.
    m_service->setFault(QStringLiteral("connect"), QStringLiteral("delay:300@1"));
    // Counts the connect messages in the wire log since clearLog, that is, the sessions opened.
    auto logins = [this] {
        int n = 0;
        for (const QJsonValue &entry : m_service->wireLog())
            n += entry[QLatin1String("message")].toString() == QLatin1String("connect");
        return n;
    };
    std::thread reconnect([&] { module->ConnectAppServer(); });
    // Once the reconnect's connect has been logged, its opening is still delayed, so
    // ReconnectAfterFailure runs while it is under way.
    QTRY_COMPARE(logins(), 1);
    module->ReconnectAfterFailure(generation);
    reconnect.join();
    // Exactly one more generation and still one login: the failure's own reconnect was skipped.
    QCOMPARE(module->connectCount(), generation + 1);
    QCOMPARE(logins(), 1);
    QCOMPARE(module->ServerProxy()->GetOnlineCount(), QStringLiteral("1286"));
}

void TestDataSnapClient::closedConnectionFailsWithError()
{
    auto module = connectedModule();
    auto proxy = module->ServerProxy();
    module->SQLConnection1.Close();
    QVERIFY_THROWS_EXCEPTION(DataSnapError, proxy->GetTestsClass(10218));
    QVERIFY_THROWS_EXCEPTION(DataSnapError, proxy->DeleteUserNote(QStringLiteral("1")));
    // Constructing a client on a null connection throws as well, rather than giving a client that
    // fails later.
    QVERIFY_THROWS_EXCEPTION(DataSnapError, TServerMethods1Client(nullptr, true));
}

// Several threads call through ServerProxy while another reconnects over and
// over: every call either succeeds whole or fails with an error.
void TestDataSnapClient::concurrentCallsAndReconnects()
{
    auto module = connectedModule();
    std::atomic<int> succeeded{0};
    std::atomic<int> failed{0};
    // A success counts only if the answer carries a value that only its own method returns; a
    // mismatch means the answer was meant for another call.
    std::atomic<int> wrong{0}; // an answer meant for another call
    std::atomic<bool> stop{false};
    std::vector<std::thread> callers;
    // Four threads make 25 calls each, 100 in all; even threads call GetTestsClass and odd threads
    // call GetOnlineCount.
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                try {
                    // The proxy is fetched again on each iteration, so calls pick up the proxy of
                    // the latest reconnect.
                    auto proxy = module->ServerProxy();
                    bool right = true;
                    if (t % 2 == 0) {
                        auto classes = proxy->GetTestsClass(10218);
                        right = classes && classes->testclassid.value(0) == QLatin1String("10218001");
                    } else {
                        right = proxy->GetOnlineCount() == QLatin1String("1286");
                    }
                    ++(right ? succeeded : wrong);
                } catch (const DataSnapError &) {
                    ++failed;
                }
            }
        });
    }
    // A reconnect after every few calls, whichever thread made them.
    std::thread reconnector([&] {
        int seen = 0;
        while (!stop) {
            // The counter adds up finished calls across all threads, and a reconnect happens each
            // time five more have finished, at about 5, 10, 15 and so on.
            const int done = succeeded + failed + wrong;
            if (done >= seen + 5) {
                seen = done;
                module->ConnectAppServer();
            } else {
                std::this_thread::yield();
            }
        }
    });
    for (auto &c : callers)
        c.join();
    // The stop flag is set only after every caller has joined, so reconnects continue for the
    // whole run.
    stop = true;
    reconnector.join();
    QCOMPARE(wrong.load(), 0);
    // Each call ends in exactly one counter; with no wrong answers, successes plus failures must
    // make 100.
    QCOMPARE(succeeded + failed, 100);
    QVERIFY(succeeded > 0);
}

// A REST deployment behind HTTPS, under a path prefix, answering bare result
// arrays: the client reaches it with the server address as a URL, and
// refuses it while its certificate is not trusted.
void TestDataSnapClient::restOverHttpsUnderPrefix()
{
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);

    httplib::SSLServer server(cert.toStdString().c_str(), key.toStdString().c_str());
    QStringList paths;
    std::mutex pathsMutex;
    // The pattern matches every POST path; the mutex is needed because handlers run on the
    // server's threads while the test reads the list.
    server.Post(R"(/.*)", [&](const httplib::Request &req, httplib::Response &res) {
        {
            std::lock_guard lock(pathsMutex);
            paths << QString::fromStdString(req.path);
        }
        res.set_header("Pragma", "dssession=7.1.1,dssessionexpires=1200000");
        // The bare result array, without {"result":...}.
        res.set_content(req.path.find("GetOnlineCount") != std::string::npos ? "[\"1286\"]" : "[\"Linux\"]",
                        "application/json");
    });
    // The server binds to a free loopback port and listens on its own thread, so this thread can
    // drive the client.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    auto module = std::make_shared<TClientModule1>();
    // true selects HTTPS, and "/api/" is the path prefix put before datasnap/rest.
    module->setRestServer(QStringLiteral("127.0.0.1"), port, true, QStringLiteral("/api/"));
    module->setConnectTimeout(2000);

    // Not trusted: no connection.
    module->ConnectAppServer();
    // With the certificate not trusted, the connect fails and no proxy is set.
    QVERIFY(!module->ServerProxy());

    // SSL_CERT_FILE points OpenSSL at the self-signed certificate for this connect only, and is
    // unset right after.
    qputenv("SSL_CERT_FILE", QFile::encodeName(cert));
    module->ConnectAppServer();
    qunsetenv("SSL_CERT_FILE");
    QVERIFY(module->ServerProxy());
    QCOMPARE(module->ServerProxy()->GetOnlineCount(), QStringLiteral("1286"));
    // The server is stopped and its thread joined before the paths are read, so no handler can
    // append while they are compared.
    server.stop();
    serving.join();
    std::lock_guard lock(pathsMutex);
    // The recorded path is the prefix, then datasnap/rest, the class, and the method name in
    // quotes.
    QCOMPARE(paths.last(), QStringLiteral("/api/datasnap/rest/TServerMethods1/\"GetOnlineCount\"/")); // as decoded by the server
}

QTEST_GUILESS_MAIN(TestDataSnapClient)
#include "tst_datasnap_client.moc"
