// DataSnap's TCP/IP protocol on the wire, both ways: what the client writes
// (against a scripted peer that checks every byte) and what the stand-in
// service answers, with the protocol's worked examples; then the faults,
// the filters a server can impose and hostile answers.

#include "core/server/dstcpsession.h"
#include "memoryfigures.h"
#include "serviceprocess.h"
#include "core/server/tclientmodule1.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

template <size_t N>
QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

// The worked examples, as the client writes them and as a server answers.
namespace Golden {
QByteArray connect(int port)
{
    return QByteArray(R"({"method":"connect","params":[{"HostName":"127.0.0.1","Port":")") + QByteArray::number(port) +
           R"(","CommunicationProtocol":"tcp/ip","DSAuthenticationUser":"q","DSAuthenticationPassword":"m",)"
           R"("DatasnapContext":"datasnap/","ConnectTimeout":"3000","Filters":"{}","DriverName":"DataSnap"}]})";
}
const QByteArray connectOk = R"({"result":[0,"DataSnap",2]})";
const QByteArray refused =
    R"({"error":{"name":"TDBXError","code":0,"message":"Remote error: Authentication manager rejected user )"
    R"(credentials. This may due to invalid combination of DS user name and password"})";
const QByteArray prepareClass =
    R"({"method":"prepare","params":[-1,false,"DataSnap.ServerMethod","TServerMethods1.GetTestsClass"]})";
const QByteArray prepareClassReply =
    R"({"result":[{"handle":[0]},{"fields":[0,false]},{"parameters":[2,[6,0,1,0,0,"appid",0,0,0],)"
    R"([37,40,4,0,0,"ReturnParameter",0,0,0]]}]})";
const QByteArray executeClass = bytes("{\"method\":\"execute\",\"params\":[{\"handle\":[0]},{\"data\":[4,\x62\x27\xEA\xC0]}]}");
const QByteArray classJson =
    R"({"type":"Data_structure.TTestClassObject","id":1,"fields":{"testclassid":["501","502"],)"
    R"("appid":["10218","10218"],"pid":["1","501"],"tree":["1","2"],"caption":["\u7B2C\u4E00\u7AE0",)"
    R"("Part 1\/2"],"testnum":["20","8"],"msg":"ok"}})";
const QByteArray executeClassReply =
    "{\"result\":[{\"rows\":[0]},{\"data\":[232," + bytes("\xC0\x40\x00\x00\x00\xE2") + classJson + "]}]}";
const QByteArray nullReply = bytes("{\"result\":[{\"rows\":[0]},{\"data\":[2,\xC0\xC0]}]}");
const QByteArray prepareDelete =
    R"({"method":"prepare","params":[-1,false,"DataSnap.ServerMethod","TServerMethods1.DeleteUserNote"]})";
const QByteArray prepareDeleteReply =
    R"({"result":[{"handle":[1]},{"fields":[0,false]},{"parameters":[2,[26,0,1,0,0,"usernoteid",0,0,0],)"
    R"([4,0,4,0,0,"ReturnParameter",0,0,0]]}]})";
const QByteArray executeDelete = bytes("{\"method\":\"execute\",\"params\":[{\"handle\":[1]},{\"data\":[10,\x28" "12,15,18\xC0]}]}");
const QByteArray trueReply = bytes("{\"result\":[{\"rows\":[0]},{\"data\":[2,\xC0\x60]}]}");
const QByteArray falseReply = bytes("{\"result\":[{\"rows\":[0]},{\"data\":[2,\xC0\x20]}]}");
const QByteArray prepareOnline =
    R"({"method":"prepare","params":[-1,false,"DataSnap.ServerMethod","TServerMethods1.GetOnlineCount"]})";
const QByteArray prepareOnlineReply =
    R"({"result":[{"handle":[2]},{"fields":[0,false]},{"parameters":[1,[26,0,4,0,0,"ReturnParameter",0,0,0]]}]})";
const QByteArray executeOnline = bytes("{\"method\":\"execute\",\"params\":[{\"handle\":[2]},{\"data\":[1,\xC0]}]}");
const QByteArray onlineReply = R"({"result":[{"rows":[0]},{"data":[5,$1286]}]})";
const QByteArray exception = R"({"error":{"name":"Exception","code":5,"message":"Remote error: Database unavailable"})";
const QByteArray goodbye = R"({"method":"command_close","params":[0]}{"method":"command_close","params":[1]})"
                           R"({"method":"command_close","params":[2]}{"method":"disconnect","params":[0]})";
} // namespace Golden

// Blocking socket I/O with a time limit.
bool readExactly(int fd, QByteArray &out, qsizetype n, int ms = 5000)
{
    out.clear();
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return false;
        char chunk[65536];
        const ssize_t got = ::recv(fd, chunk, size_t(qMin<qsizetype>(n - out.size(), sizeof chunk)), 0);
        if (got <= 0)
            return false;
        out.append(chunk, got);
    }
    return true;
}

void writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += n;
    }
}

// A peer on a loopback port that accepts one connection and plays a
// script: for each step it reads exactly the expected bytes, notes any
// difference, and answers (or hangs up).
class ScriptedPeer
{
public:
    struct Step
    {
        QByteArray expect;
        QByteArray reply;
        bool hangUp = false;
    };

    ScriptedPeer()
    {
        m_listen = ListenOnLoopback(m_port);
    }
    ~ScriptedPeer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        finish();
        ::close(m_listen);
    }
    int port() const { return m_port; }
    // Starts playing the script for the next connection.
    void play(QList<Step> steps)
    {
        m_steps = std::move(steps);
        m_thread = std::thread([this] { run(); });
    }
    // Waits for the script's end; the differences found.
    QStringList finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_differences;
    }

private:
    static QString shown(const QByteArray &b) { return QString::fromLatin1(b.toPercentEncoding("{}[]\":,-_/")); }

    void run()
    {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            return;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        for (qsizetype i = 0; i < m_steps.size(); ++i) {
            const Step &step = m_steps.at(i);
            QByteArray got;
            if (!readExactly(fd, got, step.expect.size())) {
                m_differences << QStringLiteral("step %1: got only %2 bytes: %3").arg(i).arg(got.size()).arg(shown(got));
                break;
            }
            if (got != step.expect)
                m_differences << QStringLiteral("step %1:\n  expected %2\n  got      %3").arg(i).arg(shown(step.expect), shown(got));
            if (step.hangUp)
                break;
            writeAll(fd, step.reply);
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }

    QList<Step> m_steps;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    QStringList m_differences;
};

// A peer that accepts one connection and answers whatever it is sent with
// `atOnce`, then `trickled` one byte at a time, `intervalMs` apart.
class TricklingPeer
{
public:
    TricklingPeer(QByteArray atOnce, QByteArray trickled, int intervalMs)
    {
        m_listen = ListenOnLoopback(m_port);
        m_thread = std::thread([this, atOnce, trickled, intervalMs] {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                return;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            writeAll(fd, atOnce);
            for (const char c : trickled) {
                pollfd closed{fd, POLLRDHUP, 0};
                if (::poll(&closed, 1, intervalMs) > 0 && (closed.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                    break; // the client gave up
                if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1)
                    break;
            }
            ::close(fd);
        });
    }
    ~TricklingPeer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }

private:
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
};

// A raw connection to the stand-in service.
class RawClient
{
public:
    explicit RawClient(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    ~RawClient() { ::close(m_fd); }
    bool connected() const { return m_connected; }
    // Sends a message and reads an answer of `n` bytes.
    QByteArray exchange(const QByteArray &message, qsizetype n)
    {
        writeAll(m_fd, message);
        QByteArray got;
        readExactly(m_fd, got, n);
        return got;
    }
    void send(const QByteArray &message) { writeAll(m_fd, message); }
    // Reads one reply of unknown length: until the peer pauses.
    QByteArray readAvailable()
    {
        QByteArray got;
        QByteArray piece;
        while (readExactly(m_fd, piece, 1, got.isEmpty() ? 5000 : 300))
            got += piece;
        return got;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

QStringList params(int port, const QString &password = ServerCredentials::Password, int timeoutMs = 3000)
{
    return {QStringLiteral("HostName=127.0.0.1"), QStringLiteral("Port=%1").arg(port),
            QStringLiteral("CommunicationProtocol=tcp/ip"), QStringLiteral("DSAuthenticationUser=q"),
            QStringLiteral("DSAuthenticationPassword=") + password, QStringLiteral("ConnectTimeout=%1").arg(timeoutMs),
            QStringLiteral("Filters={}")};
}

QString openError(const QStringList &parameters)
{
    try {
        DSSession::open(DSConnectionParams::fromList(parameters));
    } catch (const DataSnapError &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("(opened)");
}

} // namespace

class TestDataSnapTcp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void clientWritesWorkedExamples();
    void serviceAnswersWorkedExamples();
    void serviceRefusesBadRequests();
    void faultsOverTcp_data();
    void faultsOverTcp();
    void filtersImposedByServer_data();
    void filtersImposedByServer();
    void openEndsWithinTheConnectTimeout_data();
    void openEndsWithinTheConnectTimeout();
    void hostileAnswersEndInError_data();
    void hostileAnswersEndInError();
    void largeAnswerAcrossManySegments();

private:
    std::unique_ptr<ServiceProcess> m_service;
};

void TestDataSnapTcp::initTestCase()
{
    m_service = std::make_unique<ServiceProcess>();
    QVERIFY(m_service->isRunning());
    // The examples' sizes as the protocol's description gives them.
    QCOMPARE(Golden::connect(211).size(), 253);
    QCOMPARE(Golden::prepareClass.size(), 96);
    QCOMPARE(Golden::prepareClassReply.size(), 131);
    QCOMPARE(Golden::executeClass.size(), 64);
    QCOMPARE(Golden::executeClassReply.size(), 273);
    QCOMPARE(Golden::prepareDeleteReply.size(), 135);
    QCOMPARE(Golden::executeDelete.size(), 71);
    QCOMPARE(Golden::prepareOnlineReply.size(), 104);
    QCOMPARE(Golden::onlineReply.size(), 44);
    QCOMPARE(Golden::refused.size(), 179);
    QCOMPARE(Golden::exception.size(), 85);
}

void TestDataSnapTcp::init()
{
    m_service->clearFaults();
    m_service->clearLog();
}

// Every byte the client writes, against a peer that answers with the
// examples: handshake, connect, prepare once per method, execute, a null
// object, a server exception (one closing brace short: the stream stays in
// step), and the goodbye when the connection closes.
void TestDataSnapTcp::clientWritesWorkedExamples()
{
    ScriptedPeer peer;
    peer.play({
        {DSWire::kFilterQuery, DSWire::kNoFilter},
        {Golden::connect(peer.port()), Golden::connectOk},
        {Golden::prepareClass, Golden::prepareClassReply},
        {Golden::executeClass, Golden::executeClassReply},
        {Golden::prepareDelete, Golden::prepareDeleteReply},
        {Golden::executeDelete, Golden::trueReply},
        {Golden::prepareOnline, Golden::prepareOnlineReply},
        {Golden::executeOnline, Golden::onlineReply},
        {Golden::executeClass, Golden::nullReply},
        {Golden::executeOnline, Golden::exception},
        {Golden::executeOnline, Golden::onlineReply},
        {Golden::goodbye, {}},
    });
    auto module = std::make_shared<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), peer.port());
    module->ConnectAppServer();
    auto proxy = module->ServerProxy();
    QVERIFY(proxy);
    auto classes = proxy->GetTestsClass(10218);
    QVERIFY(classes);
    QCOMPARE(classes->caption, (QStringList{QStringLiteral("第一章"), QStringLiteral("Part 1/2")}));
    QCOMPARE(classes->testclassid, (QStringList{QStringLiteral("501"), QStringLiteral("502")}));
    QVERIFY(proxy->DeleteUserNote(QStringLiteral("12,15,18")));
    QCOMPARE(proxy->GetOnlineCount(), QStringLiteral("1286"));
    QVERIFY(!proxy->GetTestsClass(10218)); // a null object: no object, no error
    try {
        proxy->GetOnlineCount();
        QFAIL("the server's exception was not raised");
    } catch (const DataSnapError &error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("Database unavailable")), error.what());
    }
    QCOMPARE(proxy->GetOnlineCount(), QStringLiteral("1286"));
    module->SQLConnection1.Close();
    QCOMPARE(peer.finish(), QStringList());
}

// The stand-in answers the examples' requests byte for byte (its data
// differs only inside the JSON block, which it writes as the real server's
// JSON writer does: ASCII, "\uXXXX" in upper case, "\/").
void TestDataSnapTcp::serviceAnswersWorkedExamples()
{
    RawClient raw(m_service->appPort());
    QVERIFY(raw.connected());
    QCOMPARE(raw.exchange(DSWire::kFilterQuery, 5), DSWire::kNoFilter);
    QCOMPARE(raw.exchange(Golden::connect(211), Golden::connectOk.size()), Golden::connectOk);
    QCOMPARE(raw.exchange(Golden::prepareClass, Golden::prepareClassReply.size()), Golden::prepareClassReply);
    raw.send(Golden::executeClass);
    const QByteArray reply = raw.readAvailable();
    const QByteArray head = bytes("{\"result\":[{\"rows\":[0]},{\"data\":[");
    QVERIFY(reply.startsWith(head));
    QVERIFY(reply.endsWith("]}]}"));
    const qsizetype comma = reply.indexOf(',', head.size());
    const QByteArray row = reply.mid(comma + 1, reply.size() - comma - 1 - 4);
    QCOMPARE(reply.mid(head.size(), comma - head.size()).toLongLong(), row.size());
    QCOMPARE(quint8(row.at(0)), quint8(0xC0)); // the input comes back null
    qsizetype pos = 1;
    const DSWire::Field field = DSWire::readField(row, pos, DSWire::JsonValue);
    QCOMPARE(pos, row.size());
    for (const char c : field.json)
        QVERIFY2(quint8(c) >= 32 && quint8(c) < 128, "the JSON block holds a byte outside printable ASCII");
    QVERIFY(field.json.contains("\\u"));
    QVERIFY(!QString::fromLatin1(field.json).contains(QRegularExpression(QStringLiteral("\\\\u[0-9A-F]{0,3}[a-f]"))));
    QVERIFY(field.json.startsWith(R"({"type":"Data_structure.TTestClassObject")"));
    const QJsonObject object = DSWire::fieldValue(field).toObject();
    QCOMPARE(object[QLatin1String("fields")][QLatin1String("caption")][0].toString(), QStringLiteral("第一篇 基础医学"));

    QCOMPARE(raw.exchange(Golden::prepareDelete, Golden::prepareDeleteReply.size()), Golden::prepareDeleteReply);
    QCOMPARE(raw.exchange(Golden::executeDelete, Golden::falseReply.size()), Golden::falseReply); // no such notes
    QCOMPARE(raw.exchange(Golden::prepareOnline, Golden::prepareOnlineReply.size()), Golden::prepareOnlineReply);
    QCOMPARE(raw.exchange(Golden::executeOnline, Golden::onlineReply.size()), Golden::onlineReply);
    // No answer to the goodbye; the calls were logged with their values.
    raw.send(Golden::goodbye);
    QTRY_COMPARE(m_service->wireLog().last()[QLatin1String("message")].toString(), QStringLiteral("disconnect"));
    QCOMPARE(m_service->callLog().at(1)[QLatin1String("params")].toArray(), QJsonArray{QStringLiteral("12,15,18")});

    // A wrong password gets the refusal, one closing brace short.
    RawClient refused(m_service->appPort());
    QCOMPARE(refused.exchange(DSWire::kFilterQuery, 5), DSWire::kNoFilter);
    const QByteArray wrong = Golden::connect(211).replace("\"m\"", "\"x\"");
    QCOMPARE(refused.exchange(wrong, Golden::refused.size()), Golden::refused);
}

// Requests the server must refuse, with the codes of the protocol.
void TestDataSnapTcp::serviceRefusesBadRequests()
{
    RawClient raw(m_service->appPort());
    raw.exchange(DSWire::kFilterQuery, 5);
    raw.exchange(Golden::connect(211), Golden::connectOk.size());
    raw.send(R"({"method":"prepare","params":[-1,false,"DataSnap.ServerMethod","TServerMethods1.NoSuchMethod"]})");
    QCOMPARE(raw.readAvailable(), QByteArray(R"({"error":{"name":"TDBXError","code":105,"message":"Remote error: )"
                                             R"(TServerMethods1.NoSuchMethod method not found in the server method list"})"));
    raw.send(bytes("{\"method\":\"execute\",\"params\":[{\"handle\":[7]},{\"data\":[1,\xC0]}]}"));
    QCOMPARE(raw.readAvailable(), QByteArray(R"({"error":{"name":"TDBXError","code":29,"message":"Remote error: Invalid command handle:  7"})"));
    // The slot of the failed prepare was taken: GetOnlineCount gets handle 1.
    raw.send(Golden::prepareOnline);
    QVERIFY(raw.readAvailable().startsWith(R"({"result":[{"handle":[1]})"));
    raw.send(R"({"method":"command_close","params":[1]})"); // no answer
    raw.send(bytes("{\"method\":\"execute\",\"params\":[{\"handle\":[1]},{\"data\":[1,\xC0]}]}"));
    QVERIFY(raw.readAvailable().contains("\"code\":29"));
    // Unknown messages get no answer; the connection goes on, and the
    // closed handle is the lowest free one again.
    raw.send(R"({"method":"vendor_property","params":["x"]})");
    raw.send(Golden::prepareOnline);
    QVERIFY(raw.readAvailable().startsWith(R"({"result":[{"handle":[1]})"));
}

void TestDataSnapTcp::faultsOverTcp_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("outcome"); // "ok", "null" or a part of the error
    QTest::newRow("delay") << "GetUserNote" << "delay:200" << "ok";
    QTest::newRow("error") << "GetUserNote" << "error" << "Injected failure in GetUserNote";
    QTest::newRow("false for an object") << "GetUserNote" << "false" << "object field has header 20";
    QTest::newRow("false") << "DeleteUserNote" << "false" << "false";
    QTest::newRow("null") << "GetUserNote" << "null" << "null";
    QTest::newRow("malformed") << "GetUserNote" << "malformed" << "does not parse";
    QTest::newRow("wrong class") << "GetUserNote" << "wrongclass" << "TTestTypeObject";
    QTest::newRow("reset") << "GetUserNote" << "reset" << "read error";
    QTest::newRow("hang") << "GetUserNote" << "hang:300" << "the call hung";
    QTest::newRow("blanks without end") << "GetUserNote" << "blanks" << "larger than";
    QTest::newRow("metadata without end") << "GetUserNote" << "metadata" << "larger than";
    QTest::newRow("slow answer") << "GetUserNote" << "slow:20000" << "ok";
}

// Each fault of the stand-in reaches the proxy as it would over REST: a
// value, no object, or DataSnapError; the next call on a new connection
// works.
void TestDataSnapTcp::faultsOverTcp()
{
    QFETCH(QString, method);
    QFETCH(QString, fault);
    QFETCH(QString, outcome);
    auto module = std::make_shared<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), m_service->appPort());
    module->ConnectAppServer();
    auto proxy = module->ServerProxy();
    m_service->setFault(method, fault + QStringLiteral("@1"));
    const qint64 before = ResetPeakMemoryKiB();
    QString result;
    try {
        if (method == QLatin1String("DeleteUserNote"))
            result = proxy->DeleteUserNote(QStringLiteral("1")) ? QStringLiteral("true") : QStringLiteral("false");
        else
            result = proxy->GetUserNote(10218, 1234) ? QStringLiteral("ok") : QStringLiteral("null");
    } catch (const std::exception &error) { // DataSnapError, or the records' ConversionError
        result = QString::fromUtf8(error.what());
    }
    QVERIFY2(result.contains(outcome), qPrintable(result));
    // However much the server sends, the call holds a few MiB at most.
    const qint64 growth = PeakMemoryKiB() - before;
    if (kResidentMemoryMeasurable)
        QVERIFY2(growth < 16 * 1024, qPrintable(QStringLiteral("%1 KiB more at the peak").arg(growth)));
    module->ConnectAppServer();
    QVERIFY(module->ServerProxy()->GetUserNote(10218, 1234));
}

void TestDataSnapTcp::filtersImposedByServer_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("compression") << "filter" << "(opened)";
    QTest::newRow("PC1") << "filter:PC1" << "transport filter PC1";
    QTest::newRow("RSA") << "filter:RSA" << "RSA";
}

// A server may impose a transport filter whatever the client asks for: the
// compression filter is spoken, any other ends the open with its name,
// within the connect time-out.
void TestDataSnapTcp::filtersImposedByServer()
{
    QFETCH(QString, fault);
    QFETCH(QString, outcome);
    m_service->setFault(QStringLiteral("handshake"), fault + QStringLiteral("@1"));
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(openError(params(m_service->appPort(), ServerCredentials::Password, 1000)).contains(outcome),
             qPrintable(openError(params(m_service->appPort()))));
    QVERIFY(clock.elapsed() < 5000);
    if (outcome != QLatin1String("(opened)"))
        return;
    // Compressed both ways: a large answer (the subject list) and a text.
    m_service->setFault(QStringLiteral("handshake"), fault + QStringLiteral("@1"));
    auto session = std::dynamic_pointer_cast<DSTcpSession>(DSSession::open(DSConnectionParams::fromList(params(m_service->appPort()))));
    QVERIFY(session);
    QCOMPARE(session->filter(), QStringLiteral("ZLibCompression"));
    const QJsonValue subjects = session->call(QStringLiteral("TServerMethods1"), QStringLiteral("GetAppList"), {});
    QVERIFY(subjects.toObject()[QLatin1String("fields")][QLatin1String("appid")].toArray().size() > 100);
    const QString note = QString(3000, QChar(0x8BB0));
    QCOMPARE(session->call(QStringLiteral("TServerMethods1"), QStringLiteral("UpdateUserNote"),
                           {QStringLiteral("1"), note}), QJsonValue(true));
    QCOMPARE(m_service->callLog().last()[QLatin1String("params")][1].toString(), note);
}

// However a server trickles its side of the opening (the handshake, the
// answer to "connect", or over REST the headers of the first answer), the
// open ends within the connect time-out.
void TestDataSnapTcp::openEndsWithinTheConnectTimeout_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QByteArray>("atOnce");
    QTest::addColumn<QByteArray>("trickled");
    QTest::newRow("handshake") << "tcp/ip" << QByteArray() << QByteArray(DSWire::kNoFilter);
    QTest::newRow("connect answer") << "tcp/ip" << QByteArray(DSWire::kNoFilter) << Golden::connectOk;
    QTest::newRow("REST headers") << "rest" << QByteArray()
                                  << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                "Pragma: dssession=1,dssessionexpires=1200000\r\n"
                                                "Content-Length: 22\r\n\r\n{\"result\":[\"Linux\"]}");
}

void TestDataSnapTcp::openEndsWithinTheConnectTimeout()
{
    QFETCH(QString, protocol);
    QFETCH(QByteArray, atOnce);
    QFETCH(QByteArray, trickled);
    TricklingPeer peer(atOnce, trickled, 100); // a byte every 100 ms
    const int timeoutMs = 500;
    QStringList parameters = params(peer.port(), ServerCredentials::Password, timeoutMs);
    parameters.replaceInStrings(QStringLiteral("tcp/ip"), protocol);
    QElapsedTimer clock;
    clock.start();
    const QString error = openError(parameters);
    const qint64 took = clock.elapsed();
    QVERIFY2(error != QLatin1String("(opened)"), "the trickled open succeeded");
    QVERIFY2(took < timeoutMs + 400, qPrintable(QStringLiteral("%1 ms: %2").arg(took).arg(error)));
}

void TestDataSnapTcp::hostileAnswersEndInError_data()
{
    QTest::addColumn<QByteArray>("prepareAnswer");
    QTest::addColumn<QByteArray>("executeAnswer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("outOfStep"); // the reply was not read whole
    const QByteArray ok = Golden::prepareOnlineReply;
    QTest::newRow("hangs up mid-answer") << QByteArray(R"({"result":[{"hand)") << QByteArray() << "closed" << true;
    QTest::newRow("no handle") << QByteArray(R"({"result":[{"fields":[0,false]}]})") << QByteArray() << "no handle" << false;
    QTest::newRow("older binary answer") << bytes("\xB7\x00\x00\x00\x01") << QByteArray() << "older versions" << true;
    QTest::newRow("callback message") << QByteArray(R"({"callback":[1]})") << QByteArray() << "callback" << true;
    QTest::newRow("parameter count lies") << QByteArray(R"({"result":[{"handle":[2]},{"parameters":[3,[26,0,4,0,0,"R",0,0,0]]}]})")
                                          << QByteArray() << "announced" << true;
    QTest::newRow("huge data block") << ok << QByteArray(R"({"result":[{"rows":[0]},{"data":[999999999999,)") << "over the limit" << true;
    QTest::newRow("row shorter than its parameters") << ok << QByteArray(R"({"result":[{"rows":[0]},{"data":[0,]}]})")
                                                     << "past the end" << false;
    QTest::newRow("metadata, then the answer") << ok << QByteArray(R"({"metadata":[2,{}]}{"result":[{"rows":[0]},{"data":[5,$1286]}]})")
                                               << "1286" << false;
}

// A server that answers with the unexpected: the call fails with a message
// (or, for a tolerated variant, succeeds); nothing hangs or crashes.
void TestDataSnapTcp::hostileAnswersEndInError()
{
    QFETCH(QByteArray, prepareAnswer);
    QFETCH(QByteArray, executeAnswer);
    QFETCH(QString, message);
    QFETCH(bool, outOfStep);
    ScriptedPeer peer;
    QList<ScriptedPeer::Step> steps{{DSWire::kFilterQuery, DSWire::kNoFilter},
                                    {Golden::connect(peer.port()), Golden::connectOk},
                                    {Golden::prepareOnline, prepareAnswer}};
    if (!executeAnswer.isEmpty())
        steps.append({bytes("{\"method\":\"execute\",\"params\":[{\"handle\":[2]},{\"data\":[1,\xC0]}]}"), executeAnswer});
    peer.play(steps);
    auto session = DSSession::open(DSConnectionParams::fromList(params(peer.port())));
    QString result;
    try {
        result = session->call(QStringLiteral("TServerMethods1"), QStringLiteral("GetOnlineCount"), {}).toString();
    } catch (const DataSnapError &error) {
        result = QString::fromUtf8(error.what());
    }
    QVERIFY2(result.contains(message), qPrintable(result));
    // Out of step, the connection is given up: the next call fails at once
    // instead of reading the rest of the broken reply as its own.
    QCOMPARE(session->isClosed(), outOfStep);
    if (outOfStep)
        QVERIFY_THROWS_EXCEPTION(DataSnapError, session->call(QStringLiteral("TServerMethods1"),
                                                              QStringLiteral("GetOnlineCount"), {}));
    session->close();
}

// A block of some megabytes arrives in many segments and decodes whole.
void TestDataSnapTcp::largeAnswerAcrossManySegments()
{
    auto module = std::make_shared<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), m_service->appPort());
    module->ConnectAppServer();
    auto favourites = module->ServerProxy()->GetUserFav(19851, 1236); // kuaiji's 1000
    QVERIFY(favourites);
    QCOMPARE(favourites->testsid.size(), 1000);
}

QTEST_GUILESS_MAIN(TestDataSnapTcp)
#include "tst_datasnap_tcp.moc"
