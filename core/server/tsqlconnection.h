#pragma once

// The connection to the application server, over one of two transports
// chosen by the "CommunicationProtocol" parameter:
//
// - "tcp/ip" (the default): DataSnap's own TCP/IP protocol (dstcpsession.h),
//   what a server deployed on port 211 speaks.
// - "rest": the server's REST messaging protocol over HTTP(S): every method
//   call is a POST of {"_parameters":[...]} to
//   [/<URLPath>]/<context>rest/<Class>/%22<Method>%22/ and the answer is
//   {"result":[...]} (or the bare array).  Opening = a TCP connect within the
//   connect time-out plus one handshake call that creates the server
//   session; later calls echo the session id.
//
// Each open makes a new session; closing a session aborts an exchange in
// flight at once, and every later call on it fails.

#include "core/server/datasnaperror.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace httplib {
class Client;
}


struct DSConnectionParams
{
    QString hostName;
    int port = 211;
    bool https = false;   // REST only
    QString urlPath;      // REST only: a path before the context, e.g. "/api"
    QString user;
    QString password;
    QString datasnapContext = QStringLiteral("datasnap/");
    QString restContext = QStringLiteral("rest");
    int connectTimeoutMs = 3000;
    QString filters = QStringLiteral("{}");
    QString communicationProtocol = QStringLiteral("tcp/ip");
    // Counts the bytes received, so that a watcher can tell a slow answer
    // that is arriving from a call that hangs; none when nobody watches.
    std::shared_ptr<std::atomic<qint64>> received;

    // Reads "Key=Value" lines as the connection component stores them.
    static DSConnectionParams fromList(const QStringList &params);
};

// One open connection to the server.
class DSSession
{
public:
    // Connects and performs the handshake with the transport that the
    // parameters name.  Throws DataSnapError.
    static std::shared_ptr<DSSession> open(const DSConnectionParams &params);
    virtual ~DSSession() = default;

    // Calls Class.Method with positional parameters and returns the return
    // value (null for a null object, undefined when there is none).
    // Exchanges on one session are serialised.  Throws DataSnapError.
    virtual QJsonValue call(const QString &className, const QString &method,
                            const QJsonArray &params) = 0;

    // Aborts an exchange in flight; every later call fails.
    virtual void close() = 0;
    bool isClosed() const { return m_closed.load(std::memory_order_acquire); }

protected:
    // Notes bytes that arrived (for the watcher's progress).
    static void countReceived(const DSConnectionParams &params, qint64 n)
    {
        if (params.received)
            params.received->fetch_add(n, std::memory_order_relaxed);
    }

    std::atomic<bool> m_closed{false};
};

// The REST transport.
class DSRestSession : public DSSession
{
public:
    static std::shared_ptr<DSRestSession> open(const DSConnectionParams &params);
    ~DSRestSession() override;

    QJsonValue call(const QString &className, const QString &method, const QJsonArray &params) override;
    void close() override;
    QString sessionId() const;

private:
    explicit DSRestSession(const DSConnectionParams &params);
    QJsonValue exchange(const QString &path, const QByteArray &body);

    DSConnectionParams m_params;
    std::unique_ptr<httplib::Client> m_client;
    std::mutex m_callMutex; // one exchange at a time
    qint64 m_callTimeoutMs = 60 * 1000;
    mutable std::mutex m_idMutex;
    QString m_sessionId;
};

// The connection component: parameters, open and close.
class TSQLConnection
{
public:
    QString DriverName;
    QStringList Params;
    bool LoginPrompt = false;
    // Given to every session this connection opens (see DSConnectionParams).
    std::shared_ptr<std::atomic<qint64>> Received;

    // Closes any open session, then opens a new one from Params.  Throws
    // DataSnapError; the connection is then closed.
    void Open();
    void Close();
    bool Connected() const;
    std::shared_ptr<DSSession> session() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<DSSession> m_session;
};
