#pragma once

// The stand-in application server: TServerMethods1 and DSAdmin over the REST
// messaging protocol (sessions, Basic authentication, {"result":[...]} and
// {"error":...} answers), with per-method fault injection and a log of the
// calls it received, both reachable under /admin/ on the same port.  The
// methods themselves (invoke) are shared with the TCP/IP listener
// (tcpappserver.h).

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}
class Store;

// A fault applied to the next `count` calls of a method (-1: every call).
// "Filter" applies to the pseudo-method "handshake" of the TCP/IP listener:
// the server imposes a transport filter (ZLibCompression by default, or the
// one named: "PC1", "RSA").
struct Fault
{
    enum Kind { Delay, Hang, Error, False, Null, Malformed, WrongClass, Reset, Filter, Slow, Blanks, Metadata } kind = Error;
    // Delay: the pause; Hang: how long the call hangs at most; Slow: bytes
    // per second; Blanks: the pause between two blanks (0: none)
    int ms = 0;
    int count = -1;
    QString filter; // Filter: the filter's name
};

// "hang", "delay:200", "false@2", "filter:PC1": the kind, an argument after
// ':' and a count after '@'.  Returns nothing for an unknown kind.
std::optional<Fault> ParseFault(const QString &text);

// What a call of a server method comes to, whatever the transport.
struct Outcome
{
    enum Kind { Value, Error, Malformed, WrongClass, Reset } kind = Value;
    QByteArray json;   // Value, WrongClass: the return value as JSON text
    QString message;   // Error
    // How a TCP/IP answer leaves: whole, paced at `pace` bytes a second
    // (Slow), or never ending (Blanks after the result's start, one every
    // `pace` ms; Metadata messages one after another).
    Fault::Kind delivery = Fault::Error;
    int pace = 0;
};

// The parameter kinds of a server method ('i' 32-bit integer, 's' text,
// 'j' JSON) and of its return value ('o' object, 'b' Boolean, 's' text), or
// nothing when there is no such method.
struct MethodSignature
{
    QByteArray params;
    char result = 'o';
};
std::optional<MethodSignature> FindServerMethod(const QString &name);

class AppServer
{
public:
    struct Options
    {
        QString user = QStringLiteral("q");
        QString password = QStringLiteral("m");
        bool asciiJson = false;   // \uXXXX and \/ in answers, as older servers write
        QString updateUrl;        // GetUpdate's answer for an older client
        QString onlineCount = QStringLiteral("1286");
        int sessionTimeoutMs = 20 * 60 * 1000;
    };

    AppServer(Store &store, Options options);
    ~AppServer();

    // Binds host:port (0 = any free port) and serves on a thread of its own.
    // Returns the bound port, or -1.
    int start(const QString &host, int port);
    void stop();

    void setFault(const QString &method, const Fault &fault);
    void setUpdateUrl(const QString &url);
    void clearFaults();
    // Every call received, oldest first: {"method", "params", "session"}.
    QJsonArray callLog() const;
    void clearLog();
    // The TCP/IP listener's messages, oldest first: {"connection",
    // "message", "method" (prepare), "handle"}.
    QJsonArray wireLog() const;
    void logWire(const QJsonObject &entry);

    // Runs TServerMethods1.<method> with its faults and logs the call; the
    // transport renders the outcome.  `session` names the caller in the log.
    Outcome invoke(const QString &method, const QJsonArray &params, const QString &session);
    // The fault for the next call of `method` (counted down), if any.
    std::optional<Fault> takeFault(const QString &method);
    // Waits up to `ms` or until the faults are cleared or the server stops.
    void hang(int ms);
    const Options &options() const { return m_options; }

private:
    struct Call;
    void route(const httplib::Request &req, httplib::Response &res);
    void admin(const httplib::Request &req, httplib::Response &res);
    bool authenticate(const httplib::Request &req, httplib::Response &res, QString &session);
    Outcome compute(const QString &method, const QByteArray &kinds, const QJsonArray &params);
    void logCall(const QString &className, const QString &method, const QJsonArray &params,
                 const QString &session);

    Store &m_store;
    Options m_options;
    std::unique_ptr<httplib::Server> m_server;
    std::unique_ptr<std::thread> m_thread;

    mutable std::mutex m_mutex;
    std::map<QString, Fault> m_faults;
    QJsonArray m_log;
    QJsonArray m_wireLog;
    std::map<QString, qint64> m_sessions; // id -> last use (ms since epoch)
    std::condition_variable m_release;     // wakes hanging calls
    bool m_stopping = false;
    int m_faultGeneration = 0;
    qint64 m_sessionSerial = 0;
};
