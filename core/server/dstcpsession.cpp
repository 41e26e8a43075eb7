/*
 * Runs DataSnap calls over one TCP connection to the server. open() connects, runs the filter
 * handshake and logs in under a single deadline, all while holding m_callMutex. After that, call()
 * takes the same mutex for each exchange. It prepares "Class.method" once per connection, caching
 * the handle and parameter list in m_commands, then sends an execute message with a binary
 * parameter row and parses the reply. Replies are parsed through m_reader, whose fetch callback is
 * receive(); that reads raw socket bytes, or unwraps zlib-filtered frames once the handshake chose
 * that filter. m_midExchange tells whether a failure has left the stream out of step, in which
 * case call() closes the session; close() may run while a call holds the mutex.
 */
#include "core/server/dstcpsession.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The longest a call may take, reply included, whatever the server sends:
// beyond the request runner's window, which usually cuts a hanging call
// first; it bounds calls that nobody watches (the update check).
constexpr qint64 kCallTimeoutMs = 60 * 1000;
// The filter list of the handshake is a few dozen bytes.
constexpr qint64 kMaxFilterList = 64 * 1024;
// The only filter name the handshake accepts; once it is stored in m_filter, send() and receive()
// switch to framed, filtered messages.
const QString kZLib = QStringLiteral("ZLibCompression");

// Deadlines throughout are absolute values in this unit, so a remaining time is just the deadline
// minus this.
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Waits until the socket is ready for `events` or the deadline passes.
void waitFor(int fd, short events, qint64 deadline, const char *what)
{
    for (;;) {
        // The remaining time is recomputed on each round, so poll() restarts after EINTR or a
        // capped wait without stretching the deadline.
        const qint64 left = deadline - nowMs();
        if (left <= 0)
            throw DataSnapError(QStringLiteral("%1 timed out").arg(QLatin1String(what)));
        pollfd p{fd, events, 0};
        // Each wait is capped at 60000 ms so the value fits in poll's int argument; a deadline 150
        // s away waits at most 60, 60 and then 30 s.
        const int n = ::poll(&p, 1, int(qMin<qint64>(left, 60000)));
        // Readiness also includes error or hang-up conditions; the caller's next send, recv or
        // SO_ERROR check reports those.
        if (n > 0)
            return;
        if (n < 0 && errno != EINTR)
            throw DataSnapError(QStringLiteral("%1 failed: %2").arg(QLatin1String(what), systemError(errno)));
    }
}

} // namespace

// Every byte m_reader pulls comes through receive(), so it sees the stream with the filter already
// removed.
DSTcpSession::DSTcpSession(const DSConnectionParams &params)
    : m_params(params), m_reader([this](QByteArray &buffer) { receive(buffer); })
{
}

DSTcpSession::~DSTcpSession()
{
    // close() sends the goodbye when idle and shuts the socket down; the descriptor itself is
    // released only here, when no call can still be using it.
    close();
    if (m_fd >= 0)
        ::close(m_fd);
}

std::shared_ptr<DSTcpSession> DSTcpSession::open(const DSConnectionParams &params)
{
    // The constructor is private, so the shared_ptr is built from a plain new.
    std::shared_ptr<DSTcpSession> session(new DSTcpSession(params));
    // The connect, the handshake and the login share the connect time-out.
    const qint64 deadline = nowMs() + qMax(1, params.connectTimeoutMs);
    // If a step throws, this lock is released before the session is destroyed; m_loggedIn is still
    // false then, so the destructor sends no goodbye and only shuts down and closes the socket.
    std::lock_guard lock(session->m_callMutex);
    session->connectSocket(deadline);
    session->handshake(deadline);
    session->login(deadline);
    return session;
}

void DSTcpSession::connectSocket(qint64 deadline)
{
    addrinfo hints{};
    // AF_UNSPEC lets the lookup return both IPv4 and IPv6 addresses, which the loop below tries in
    // order.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray host = m_params.hostName.toUtf8();
    const QByteArray port = QByteArray::number(m_params.port);
    if (const int error = ::getaddrinfo(host.constData(), port.constData(), &hints, &found); error != 0)
        throw DataSnapError(QStringLiteral("cannot resolve %1: %2")
                                .arg(m_params.hostName, QString::fromLocal8Bit(gai_strerror(error))));
    // Holds the error of the last address tried; it stays "no address" when no socket could be
    // created at all.
    QString failure = QStringLiteral("no address");
    for (addrinfo *a = found; a; a = a->ai_next) {
        // Non-blocking, so the connect can be bounded by the deadline instead of the system's own
        // connect timeout.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int error = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            // The connect completes in the background; once the socket is writable, SO_ERROR holds
            // the outcome, 0 meaning connected.
            if (error == EINPROGRESS) {
                // A timeout or poll failure ends the whole attempt: later addresses are not tried,
                // since they would share the passed deadline.
                try {
                    waitFor(fd, POLLOUT, deadline, "connecting");
                } catch (const DataSnapError &) {
                    ::close(fd);
                    ::freeaddrinfo(found);
                    throw;
                }
                socklen_t length = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            }
        }
        // error is 0 either when connect succeeded at once or when SO_ERROR reported success.
        if (error == 0) {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // each message leaves at once
            m_fd = fd;
            break;
        }
        failure = systemError(error);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    // m_fd is still -1 when every address failed.
    if (m_fd < 0)
        throw DataSnapError(QStringLiteral("cannot connect to %1:%2: %3")
                                .arg(m_params.hostName).arg(m_params.port).arg(failure));
}

void DSTcpSession::handshake(qint64 deadline)
{
    // The five-byte answer is either exactly kNoFilter, a public-key marker, or kFilterData
    // followed by a 4-byte length of the server's JSON filter list.
    writeAll(DSWire::kFilterQuery, deadline);
    char header[5];
    readExact(header, 5, deadline);
    const QByteArray answer(header, 5);
    if (answer == DSWire::kNoFilter)
        return;
    if (header[0] == DSWire::kPublicKey)
        throw DataSnapError(QStringLiteral("the server requires the public-key transport filter (RSA), "
                                           "which this client does not support"));
    if (header[0] != DSWire::kFilterData)
        throw DataSnapError(QStringLiteral("unexpected handshake answer %1").arg(QString::fromLatin1(answer.toHex(' '))));
    const qint64 length = DSWire::frameLength(header);
    // The length is bounded before the buffer is allocated.
    if (length <= 0 || length > kMaxFilterList)
        throw DataSnapError(QStringLiteral("the server's filter list of %1 bytes is not acceptable").arg(length));
    QByteArray list(length, Qt::Uninitialized);
    readExact(list.data(), length, deadline);
    // Unparsable text gives an empty object here, so both bad JSON and an empty "{}" list end up
    // in the error below.
    const QJsonObject filters = QJsonDocument::fromJson(list).object();
    if (filters.isEmpty())
        throw DataSnapError(QStringLiteral("the server's filter list is not readable"));
    // Any key other than kZLib fails the open, so on success the list names that filter alone.
    for (auto it = filters.begin(); it != filters.end(); ++it)
        if (it.key() != kZLib)
            throw DataSnapError(QStringLiteral("the server requires the transport filter %1, "
                                               "which this client does not support").arg(it.key()));
    bool ok = false;
    // The threshold arrives as a string, e.g. "500", after which messages over 500 bytes are
    // compressed; a missing, non-numeric or negative value keeps the default in
    // m_compressMoreThan.
    const int threshold = filters.value(kZLib).toObject().value(QLatin1String("CompressMoreThan")).toString().toInt(&ok);
    if (ok && threshold >= 0)
        m_compressMoreThan = threshold;
    // Our own list goes back unfiltered (only public-key filters apply to
    // it); from then on every write and read is a filtered frame.
    writeAll(DSWire::frame(list), deadline);
    // Set only after the echo is written, so the echo itself goes out unfiltered.
    m_filter = kZLib;
}

void DSTcpSession::login(qint64 deadline)
{
    // Sent in this order as the "connect" parameters; every value is a JSON string, port and
    // timeout included.
    const std::pair<const char *, QString> properties[] = {
        {"HostName", m_params.hostName},
        {"Port", QString::number(m_params.port)},
        {"CommunicationProtocol", QStringLiteral("tcp/ip")},
        {"DSAuthenticationUser", m_params.user},
        {"DSAuthenticationPassword", m_params.password},
        {"DatasnapContext", m_params.datasnapContext},
        {"ConnectTimeout", QString::number(m_params.connectTimeoutMs)},
        {"Filters", m_params.filters.isEmpty() ? QStringLiteral("{}") : m_params.filters},
        {"DriverName", QStringLiteral("DataSnap")},
    };
    QByteArray message = "{\"method\":\"connect\",\"params\":[{";
    for (const auto &[key, value] : properties) {
        // The last byte is '{' only before the first pair, so commas land between pairs and never
        // before the first one.
        if (message.back() != '{')
            message += ',';
        message += DSWire::quoted(QLatin1String(key)) + ':' + DSWire::quoted(value);
    }
    message += "}]}";
    // send() and receive() read m_deadline rather than taking a parameter, so the login shares the
    // deadline of open().
    m_deadline = deadline;
    send(message);
    readReply([this](DSWire::StreamReader &r) {
        // The connection id is kept for the "disconnect" message sent by close().
        m_connection = r.readInteger();
        while (r.accept(','))
            r.skipValue(); // product name, protocol version
    });
    // Only a logged-in session sends the goodbye in close().
    m_loggedIn = true;
}

const DSTcpSession::Command &DSTcpSession::prepared(const QString &text)
{
    // Keyed by "Class.method"; the prepare round-trip happens only on the first call of each
    // method per connection.
    auto it = m_commands.constFind(text);
    if (it != m_commands.constEnd())
        return *it;
    send("{\"method\":\"prepare\",\"params\":[-1,false," + DSWire::quoted(QStringLiteral("DataSnap.ServerMethod")) +
         ',' + DSWire::quoted(text) + "]}");
    Command command;
    readReply([&](DSWire::StreamReader &r) {
        // {"handle":[H]},{"fields":[...]},{"parameters":[n,[...],...]} in any order.
        do {
            r.expect('{');
            const QString key = r.readString();
            r.expect(':');
            if (key == QLatin1String("handle")) {
                r.expect('[');
                command.handle = r.readInteger();
                r.expect(']');
            } else if (key == QLatin1String("parameters")) {
                r.expect('[');
                const qint64 count = r.readInteger();
                // The announced count is bounded to 0..1000 and checked against the parameters
                // actually read.
                if (count < 0 || count > 1000)
                    throw DataSnapError(QStringLiteral("malformed reply: %1 parameters").arg(count));
                // After the count, each parameter follows as ",[dataType,subType,direction,...]".
                while (r.accept(',')) {
                    DSWire::Parameter p;
                    r.expect('[');
                    p.dataType = int(r.readInteger());
                    r.expect(',');
                    p.subType = int(r.readInteger());
                    r.expect(',');
                    p.direction = int(r.readInteger());
                    // Elements 0 to 2 are read above; the index starts at 3, so element 5 is the
                    // name.
                    for (int element = 3; r.accept(','); ++element) {
                        if (element == 5)
                            p.name = r.readString();
                        else
                            r.skipValue(); // precision, scale, position, size, flags, literal
                    }
                    r.expect(']');
                    command.parameters.append(p);
                }
                r.expect(']');
                if (command.parameters.size() != count)
                    throw DataSnapError(QStringLiteral("malformed reply: %1 parameters announced, %2 sent")
                                            .arg(count).arg(command.parameters.size()));
            } else {
                r.skipValue();
            }
            r.expect('}');
        } while (r.accept(','));
    });
    // handle starts at -1, so a reply without a "handle" entry is refused here.
    if (command.handle < 0)
        throw DataSnapError(QStringLiteral("malformed reply: prepare gave no handle"));
    // A command is cached only after its whole reply was read, so a failed prepare is sent again
    // on the next call.
    return *m_commands.insert(text, command);
}

QJsonValue DSTcpSession::call(const QString &className, const QString &method, const QJsonArray &params)
{
    // A unique_lock so it can be released before close(), which tries this same mutex; a
    // std::mutex must not be try-locked by the thread that owns it.
    std::unique_lock lock(m_callMutex);
    if (isClosed())
        throw DataSnapError(QStringLiteral("the connection is closed"));
    // One deadline covers the whole call, the prepare included.
    m_deadline = nowMs() + kCallTimeoutMs;
    try {
        return exchange(className, method, params);
    } catch (const DataSnapError &) {
        // After a server error reply, or a failure before anything was sent, m_midExchange is
        // false and the session stays usable; e.g. "parameter 2 not set" thrown after a completed
        // prepare leaves it open.
        if (m_midExchange) {
            lock.unlock();
            close();
        }
        throw;
    }
}

QJsonValue DSTcpSession::exchange(const QString &className, const QString &method, const QJsonArray &params)
{
    const Command &command = prepared(className + QLatin1Char('.') + method);

    QByteArray row;
    qsizetype input = 0;
    // The row holds one field per declared parameter, in order. For (In Int32, Out WideString,
    // Return Boolean) and params [7], it is 61 07, then two null fields. params elements beyond
    // the inputs are ignored.
    for (const DSWire::Parameter &p : command.parameters) {
        if (p.direction == DSWire::In || p.direction == DSWire::InOut) {
            if (input >= params.size())
                throw DataSnapError(QStringLiteral("%1: parameter %2 not set").arg(method).arg(input + 1));
            row += DSWire::inputField(p.dataType, params.at(input++));
        } else {
            row += DSWire::nullField(); // an output or the return value
        }
    }
    // The row travels as a raw data block: {"data":[length,<row bytes>]}.
    send("{\"method\":\"execute\",\"params\":[{\"handle\":[" + QByteArray::number(command.handle) + "]}," +
         DSWire::dataBlock(row) + "]}");

    QByteArray out;
    bool hasData = false;
    readReply([&](DSWire::StreamReader &r) {
        // {"rows":[R]} and {"data":[N,<row>]}, in any order, either absent.
        do {
            r.expect('{');
            const QString key = r.readString();
            r.expect(':');
            if (key == QLatin1String("data")) {
                out = DSWire::readDataValue(r);
                hasData = true;
            } else {
                r.skipValue();
            }
            r.expect('}');
        } while (r.accept(','));
    });
    // With no "data" entry, e.g. a reply with only "rows", the call yields Undefined.
    if (!hasData)
        return QJsonValue(QJsonValue::Undefined);
    // The output row has a field for every parameter; the return value is the last.
    qsizetype pos = 0;
    QJsonValue value(QJsonValue::Undefined);
    // Every field is parsed, not only the return value, because a field's length is known only by
    // reading it; without a Return parameter the result stays Undefined.
    for (const DSWire::Parameter &p : command.parameters) {
        const DSWire::Field field = DSWire::readField(out, pos, p.dataType);
        if (p.direction == DSWire::Return)
            value = DSWire::fieldValue(field);
    }
    return value;
}

template <class F>
void DSTcpSession::readReply(F &&readResult)
{
    // Drops the bytes consumed by the previous reply and restarts the reply's byte count; bytes
    // already buffered beyond them are kept.
    m_reader.compact();
    m_midExchange = true;
    for (;;) {
        // peek() skips blanks and waits for the reply's first byte.
        if (m_reader.peek() == char(0xB7))
            throw DataSnapError(QStringLiteral("the server answers in the binary format of older versions, "
                                               "which this client does not read"));
        m_reader.expect('{');
        const QString key = m_reader.readString();
        m_reader.expect(':');
        if (key == QLatin1String("error")) {
            const QString message = DSWire::readErrorBody(m_reader);
            m_midExchange = false; // read whole: the stream is in step
            throw DataSnapError(QStringLiteral("the server reported an error: ") + message);
        }
        // Any number of "metadata" objects may come before the result.
        if (key == QLatin1String("metadata")) {
            // Invocation metadata before the result: skipped.
            m_reader.skipValue();
            m_reader.expect('}');
            continue;
        }
        if (key != QLatin1String("result"))
            throw DataSnapError(QStringLiteral("the server sent \"%1\" messages, which this client does not support")
                                    .arg(key.left(40)));
        m_reader.expect('[');
        // An empty "[]" result does not call readResult.
        if (!m_reader.accept(']')) {
            readResult(m_reader);
            m_reader.expect(']');
        }
        m_reader.expect('}');
        // Cleared only once the closing brace is consumed, so a throw from readResult leaves it
        // set and call() then closes the session.
        m_midExchange = false;
        return;
    }
}

void DSTcpSession::send(const QByteArray &message)
{
    m_midExchange = true; // until its reply is read whole
    if (m_filter.isEmpty())
        writeAll(message, m_deadline);
    else
        writeAll(DSWire::frame(DSWire::zlibFilterOut(message, m_compressMoreThan)), m_deadline);
}

void DSTcpSession::receive(QByteArray &buffer)
{
    // Unfiltered mode appends whatever recv returns, up to 64 KiB.
    if (m_filter.isEmpty()) {
        readSome(buffer, m_deadline);
        return;
    }
    // Filtered mode reads one whole frame and appends its unpacked content, so the reader sees
    // plain JSON either way.
    char header[5];
    readExact(header, 5, m_deadline);
    if (header[0] != DSWire::kFilterData)
        throw DataSnapError(QStringLiteral("malformed reply: a filtered frame without its header"));
    const qint64 length = DSWire::frameLength(header);
    // The length is bounded before the payload buffer is allocated.
    if (length > DSWire::kMaxBlock)
        throw DataSnapError(QStringLiteral("a filtered frame of %1 bytes is over the limit").arg(length));
    QByteArray payload(length, Qt::Uninitialized);
    readExact(payload.data(), length, m_deadline);
    buffer += DSWire::zlibFilterIn(payload);
}

void DSTcpSession::writeAll(const QByteArray &data, qint64 deadline)
{
    qsizetype done = 0;
    while (done < data.size()) {
        // Checked on each round, so a close() from elsewhere stops a write waiting for buffer
        // space.
        if (isClosed())
            throw DataSnapError(QStringLiteral("the connection was closed during the call"));
        // MSG_NOSIGNAL turns a peer that has gone away into an EPIPE error instead of a SIGPIPE;
        // partial sends are continued from `done`.
        const ssize_t n = ::send(m_fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            waitFor(m_fd, POLLOUT, deadline, "writing");
        } else if (n < 0 && errno != EINTR) {
            throw DataSnapError(QStringLiteral("write error: %1").arg(systemError(errno)));
        }
    }
}

qint64 DSTcpSession::receiveSome(char *out, qint64 max, qint64 deadline)
{
    for (;;) {
        if (isClosed())
            throw DataSnapError(QStringLiteral("the connection was closed during the call"));
        // After close() shuts the socket, a waiting poll returns and the next round reports the
        // closed connection.
        const ssize_t n = ::recv(m_fd, out, size_t(max), 0);
        if (n > 0) {
            countReceived(m_params, n);
            return n;
        }
        if (n == 0)
            throw DataSnapError(QStringLiteral("read error: the server closed the connection"));
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            waitFor(m_fd, POLLIN, deadline, "reading the reply");
        else if (errno != EINTR)
            throw DataSnapError(QStringLiteral("read error: %1").arg(systemError(errno)));
    }
}

void DSTcpSession::readSome(QByteArray &buffer, qint64 deadline)
{
    // A 64 KiB stack buffer; only the bytes actually received are appended.
    char chunk[64 * 1024];
    buffer.append(chunk, receiveSome(chunk, sizeof chunk, deadline));
}

void DSTcpSession::readExact(char *out, qint64 n, qint64 deadline)
{
    // Each receiveSome returns at least one byte or throws, so the loop either fills exactly n
    // bytes or fails.
    for (qint64 done = 0; done < n;)
        done += receiveSome(out + done, n - done, deadline);
}

void DSTcpSession::close()
{
    // The atomic exchange makes the body run once; any later close() returns at once.
    if (m_closed.exchange(true, std::memory_order_acq_rel))
        return;
    // -1 when the connect never succeeded.
    if (m_fd < 0)
        return;
    // If a call holds the mutex, no goodbye is written, since it would mix with that call's
    // traffic; only the shutdown below happens.
    std::unique_lock lock(m_callMutex, std::try_to_lock);
    if (lock.owns_lock() && m_loggedIn && !m_midExchange) {
        // Idle: say goodbye properly, without waiting for anything.
        QList<qint64> handles;
        for (const Command &command : std::as_const(m_commands))
            handles.append(command.handle);
        // Closes the commands in ascending handle order rather than the hash's unspecified order.
        std::sort(handles.begin(), handles.end());
        QByteArray goodbye;
        for (const qint64 handle : std::as_const(handles))
            goodbye += "{\"method\":\"command_close\",\"params\":[" + QByteArray::number(handle) + "]}";
        goodbye += "{\"method\":\"disconnect\",\"params\":[" + QByteArray::number(m_connection) + "]}";
        try {
            // One non-blocking send with no retry, so a full socket buffer can cut the goodbye
            // short; the catch covers a compression failure.
            const QByteArray bytes = m_filter.isEmpty() ? goodbye : DSWire::frame(DSWire::zlibFilterOut(goodbye, m_compressMoreThan));
            ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        } catch (const DataSnapError &) {
        }
    }
    // Wakes a call blocked in poll() at once; the descriptor is closed by the
    // destructor, when no call can use it any more.
    ::shutdown(m_fd, SHUT_RDWR);
}

