#pragma once

// DataSnap's TCP/IP transport (port 211).  Opening connects, runs the
// five-byte filter handshake (no filter, or the server's ZLibCompression
// filter; any other filter ends the open with an error naming it) and sends
// "connect" with the credentials, all within the connect time-out.  A call
// prepares its method once per connection (the server answers a handle and
// the parameter types) and executes it with a binary parameter row.
// Closing sends "command_close" for every prepared command and
// "disconnect", or, when a call is in flight, shuts the socket at once so
// that the call fails.

#include "core/server/dswire.h"
#include "core/server/tsqlconnection.h"

#include <QHash>
#include <QList>

#include <mutex>

class DSTcpSession : public DSSession
{
public:
    static std::shared_ptr<DSTcpSession> open(const DSConnectionParams &params);
    ~DSTcpSession() override;

    QJsonValue call(const QString &className, const QString &method, const QJsonArray &params) override;
    // A call that failed in the middle of an exchange ends the connection:
    // later calls fail at once instead of reading the rest of that reply.
    // A server's error reply leaves it usable.
    void close() override;

    // The transport filter in use ("" or "ZLibCompression").
    QString filter() const { return m_filter; }

private:
    struct Command
    {
        qint64 handle = -1;
        QList<DSWire::Parameter> parameters;
    };

    explicit DSTcpSession(const DSConnectionParams &params);
    void connectSocket(qint64 deadline);
    void handshake(qint64 deadline);
    void login(qint64 deadline);
    const Command &prepared(const QString &text);
    QJsonValue exchange(const QString &className, const QString &method, const QJsonArray &params);

    // Low-level I/O against a deadline (ms since the epoch).
    void writeAll(const QByteArray &data, qint64 deadline);
    qint64 receiveSome(char *out, qint64 max, qint64 deadline); // at least one byte
    void readExact(char *out, qint64 n, qint64 deadline);
    void readSome(QByteArray &buffer, qint64 deadline);
    // One message out, through the filter when one is in use.
    void send(const QByteArray &message);
    // Appends at least one byte of the (unfiltered) stream.
    void receive(QByteArray &buffer);
    // Reads one reply up to its "result" array's first element and hands
    // the reader to `readResult`, which reads the array's content.
    template <class F>
    void readReply(F &&readResult);

    DSConnectionParams m_params;
    int m_fd = -1;
    QString m_filter;
    int m_compressMoreThan = 1024;
    qint64 m_deadline = 0; // of the exchange under way
    qint64 m_connection = 0;
    bool m_loggedIn = false;
    // A message has been sent and its reply not read whole: a failure now
    // leaves the stream out of step, and the connection is given up.
    bool m_midExchange = false;
    DSWire::StreamReader m_reader;
    QHash<QString, Command> m_commands;
    mutable std::mutex m_callMutex; // one exchange at a time
};
