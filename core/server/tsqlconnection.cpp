#include "core/server/tsqlconnection.h"

#include "core/server/dstcpsession.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <thread>

namespace {

// A call, answer included, ends within this time whatever the server sends
// (a hanging call is usually cut off sooner by the request runner's
// watcher), and its answer may not exceed the largest reply.
constexpr qint64 kCallTimeoutMs = 60 * 1000;
// The per-read wait in whole seconds, here 60, applied once the handshake is done.
constexpr time_t kReadTimeoutSec = kCallTimeoutMs / 1000;
// The content receiver in exchange refuses any answer that would grow past this many bytes.
constexpr size_t kMaxAnswerBytes = size_t(2) * 64 * 1024 * 1024;

// Returns the value of the first line whose key matches case-insensitively, or an empty string
// when none does; "Port=211" gives "211" for "port". Requiring eq > 0 skips lines that start with
// '=', and splitting at the first '=' lets the value itself contain '='.
QString valueOf(const QStringList &params, const QString &key)
{
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// The "dssession=" prefix is ten characters, so mid(10) leaves just the id; "dssessionexpires=..."
// never matches because no '=' follows "dssession". An empty result makes exchange keep the id it
// already has.
QString sessionFromPragma(const std::string &pragma)
{
    // "dssession=<id>,dssessionexpires=<ms>"
    const QString text = QString::fromStdString(pragma);
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString item = part.trimmed();
        if (item.startsWith(QLatin1String("dssession="), Qt::CaseInsensitive))
            return item.mid(10);
    }
    return {};
}

// Uses the answer's "error" string, then "SessionExpired", when either is present; a body that is
// not a JSON object gives an empty object and so the fallback, e.g. "server answered HTTP 502".
QString errorMessage(int status, const std::string &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body));
    const QJsonObject object = doc.object();
    for (const char *key : {"error", "SessionExpired"})
        if (object.value(QLatin1String(key)).isString())
            return object.value(QLatin1String(key)).toString();
    return QStringLiteral("server answered HTTP %1").arg(status);
}

// Stops the client's exchange in flight when it outlasts its time, so that
// a server trickling its headers or body cannot keep a call going: the
// read time-out alone bounds each wait for bytes, not the whole call.
class CallDeadline
{
public:
    // The watcher thread sleeps until the destructor sets m_done or ms passes; only on a real
    // timeout does it mark expiry and stop the client, which makes the pending send return with a
    // failure.
    CallDeadline(httplib::Client &client, qint64 ms)
        : m_thread([this, &client, ms] {
              std::unique_lock lock(m_mutex);
              if (!m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; })) {
                  m_expired.store(true);
                  client.stop();
              }
          })
    {
    }
    // Setting m_done under the lock before notifying means the watcher cannot miss the wake-up;
    // join keeps the thread from outliving the client it references.
    ~CallDeadline()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    bool expired() const { return m_expired.load(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_expired{false};
    std::thread m_thread; // last: starts once the members above exist
};

} // namespace

// Any key that is absent or unusable keeps its default: a non-numeric Port stays 211, and an empty
// DatasnapContext stays "datasnap/".
DSConnectionParams DSConnectionParams::fromList(const QStringList &params)
{
    DSConnectionParams p;
    p.hostName = valueOf(params, QStringLiteral("HostName"));
    bool ok = false;
    const int port = valueOf(params, QStringLiteral("Port")).toInt(&ok);
    if (ok)
        p.port = port;
    p.user = valueOf(params, QStringLiteral("DSAuthenticationUser"));
    p.password = valueOf(params, QStringLiteral("DSAuthenticationPassword"));
    const QString context = valueOf(params, QStringLiteral("DatasnapContext"));
    if (!context.isEmpty())
        p.datasnapContext = context;
    const int timeout = valueOf(params, QStringLiteral("ConnectTimeout")).toInt(&ok);
    if (ok)
        p.connectTimeoutMs = timeout;
    p.filters = valueOf(params, QStringLiteral("Filters"));
    const QString protocol = valueOf(params, QStringLiteral("CommunicationProtocol"));
    if (!protocol.isEmpty())
        p.communicationProtocol = protocol;
    // Only the text "true", in any letter case, turns HTTPS on; "1" or "yes" leave it off.
    p.https = valueOf(params, QStringLiteral("Https")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    p.urlPath = valueOf(params, QStringLiteral("URLPath"));
    return p;
}

// The protocol name is compared in lower case, so "TCP/IP" and "Rest" are accepted.
std::shared_ptr<DSSession> DSSession::open(const DSConnectionParams &params)
{
    if (params.hostName.isEmpty())
        throw DataSnapError(QStringLiteral("no host name"));
    const QString protocol = params.communicationProtocol.toLower();
    if (protocol == QLatin1String("tcp/ip"))
        return DSTcpSession::open(params);
    if (protocol == QLatin1String("rest"))
        return DSRestSession::open(params);
    throw DataSnapError(QStringLiteral("unknown communication protocol \"%1\"").arg(params.communicationProtocol));
}

DSRestSession::DSRestSession(const DSConnectionParams &params) : m_params(params) {}

DSRestSession::~DSRestSession() = default;

std::shared_ptr<DSRestSession> DSRestSession::open(const DSConnectionParams &params)
{
    // Both an empty Filters value and the default "{}" mean no filters; anything else is refused
    // before any connection is made.
    if (!params.filters.isEmpty() && params.filters != QLatin1String("{}"))
        throw DataSnapError(QStringLiteral("transport filters are not supported: %1").arg(params.filters));
    std::shared_ptr<DSRestSession> session(new DSRestSession(params));
    const std::string scheme = params.https ? "https://" : "http://";
    session->m_client = std::make_unique<httplib::Client>(
        scheme + params.hostName.toStdString() + ':' + std::to_string(params.port));
    httplib::Client &client = *session->m_client;
    // A zero or negative time-out becomes 1 ms; it is split into seconds and microseconds, so 2500
    // ms gives (2, 500000).
    const int ms = qMax(1, params.connectTimeoutMs);
    client.set_connection_timeout(ms / 1000, (ms % 1000) * 1000);
    // Opening, handshake included, is bounded by the connect time-out.
    client.set_read_timeout(ms / 1000, (ms % 1000) * 1000);
    client.set_write_timeout(ms / 1000, (ms % 1000) * 1000);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true); // headers and body leave at once, no Nagle stall
    client.set_basic_auth(params.user.toStdString(), params.password.toStdString());
    // The handshake creates the server session, within the same time.
    session->m_callTimeoutMs = ms;
    // The handshake runs with the short connect time-out as its whole-call limit; a failure throws
    // here and the session is discarded.
    session->call(QStringLiteral("DSAdmin"), QStringLiteral("GetPlatformName"), {});
    // Only after the handshake succeeds are the call limit and read/write waits widened to their
    // normal values; the connection time-out stays short for reconnects.
    session->m_callTimeoutMs = kCallTimeoutMs;
    client.set_read_timeout(kReadTimeoutSec, 0);
    client.set_write_timeout(kReadTimeoutSec, 0);
    return session;
}

QString DSRestSession::sessionId() const
{
    std::lock_guard lock(m_idMutex);
    return m_sessionId;
}

void DSRestSession::close()
{
    // The flag is set before stopping the client, so an exchange woken by stop sees isClosed and
    // reports the close rather than a connection failure.
    m_closed.store(true, std::memory_order_release);
    if (m_client)
        m_client->stop(); // shuts the socket of a call in flight
}

QJsonValue DSRestSession::call(const QString &className, const QString &method, const QJsonArray &params)
{
    // Quoting the method name keeps the server from prefixing it after the
    // HTTP verb ("update..." for POST); the body carries texts exactly.
    QString prefix = m_params.urlPath;
    // Worked example: urlPath "api/" becomes "/api", so GetAppList on TServerMethods1 posts to
    // "/api/datasnap/rest/TServerMethods1/%22GetAppList%22/".
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    if (!prefix.isEmpty() && !prefix.startsWith(QLatin1Char('/')))
        prefix.prepend(QLatin1Char('/'));
    const QString path = prefix + QLatin1Char('/') + m_params.datasnapContext + m_params.restContext +
                         QLatin1Char('/') + className + QStringLiteral("/%22") + method +
                         QStringLiteral("%22/");
    QJsonObject body;
    body.insert(QLatin1String("_parameters"), params);
    return exchange(path, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QJsonValue DSRestSession::exchange(const QString &path, const QByteArray &body)
{
    // Held for both rounds, so a retry after an expired session cannot interleave with another
    // caller's exchange.
    std::lock_guard callLock(m_callMutex);
    // Round 0 may end with a 403 SessionExpired answer and go round again without an id; in round
    // 1 the same answer is thrown as an error by the status check.
    for (int round = 0; round < 2; ++round) {
        if (isClosed())
            throw DataSnapError(QStringLiteral("the connection is closed"));
        httplib::Headers headers{{"Accept", "application/json"}};
        const QString id = sessionId();
        if (!id.isEmpty())
            headers.emplace("Pragma", "dssession=" + id.toStdString());
        headers.emplace("Content-Type", "text/plain;charset=UTF-8");
        httplib::Request request;
        request.method = "POST";
        request.path = path.toStdString();
        request.headers = std::move(headers);
        request.body = body.toStdString();
        // The answer is taken piece by piece, so that its size and the
        // call's time are bounded however slowly or long the server sends.
        std::string answer;
        bool tooLarge = false;
        // Bytes are counted before the size check, so a watcher sees progress even from an answer
        // that is then refused.
        request.content_receiver = [&](const char *data, size_t length, uint64_t, uint64_t) {
            countReceived(m_params, qint64(length));
            if (answer.size() + length > kMaxAnswerBytes) {
                tooLarge = true;
                return false;
            }
            answer.append(data, length);
            return true;
        };
        bool timedOut = false;
        // The deadline is scoped to this lambda, so its destructor stops and joins the watcher
        // before the result is used; expiry is read while the watcher is still alive.
        auto result = [&] {
            CallDeadline deadline(*m_client, m_callTimeoutMs);
            auto sent = m_client->send(request);
            timedOut = deadline.expired();
            return sent;
        }();
        // A refused answer, a timeout or a close all make send fail, so these causes are checked
        // first to report the real reason rather than a generic connection failure.
        if (tooLarge)
            throw DataSnapError(QStringLiteral("the answer is larger than %1 bytes").arg(kMaxAnswerBytes));
        if (timedOut)
            throw DataSnapError(QStringLiteral("the call timed out after %1 ms").arg(m_callTimeoutMs));
        if (isClosed())
            throw DataSnapError(QStringLiteral("the connection was closed during the call"));
        if (!result)
            throw DataSnapError(QStringLiteral("connection failed: %1")
                                    .arg(QString::fromStdString(httplib::to_string(result.error()))));
        httplib::Response response = *result;
        response.body = std::move(answer);
        // The id is updated before the status is checked, so an id the server sends with an error
        // answer is still used on the next call.
        if (response.has_header("Pragma")) {
            const QString newId = sessionFromPragma(response.get_header_value("Pragma"));
            if (!newId.isEmpty()) {
                std::lock_guard lock(m_idMutex);
                m_sessionId = newId;
            }
        }
        if (response.status == 403 && response.body.find("SessionExpired") != std::string::npos &&
            round == 0) {
            // The server forgot the session: authenticate once more without it.
            std::lock_guard lock(m_idMutex);
            m_sessionId.clear();
            continue;
        }
        // Any other status of 400 or above throws, with the server's message when it gave one.
        if (response.status >= 400)
            throw DataSnapError(errorMessage(response.status, response.body));
        QJsonParseError error;
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromStdString(response.body), &error);
        // Besides parse errors, a scalar JSON document is refused, because only an object or an
        // array can carry the result list.
        if (error.error != QJsonParseError::NoError || (!doc.isObject() && !doc.isArray()))
            throw DataSnapError(QStringLiteral("the answer is not JSON: %1").arg(error.errorString()));
        // {"result":[...]}, or the bare array that some deployments answer.
        const QJsonValue values = doc.isArray() ? QJsonValue(doc.array())
                                                : doc.object().value(QLatin1String("result"));
        if (!values.isArray())
            throw DataSnapError(QStringLiteral("the answer has no result"));
        const QJsonArray array = values.toArray();
        // The method's return value is the last element of the result array; an empty array yields
        // a default QJsonValue.
        return array.isEmpty() ? QJsonValue() : array.last();
    }
    throw DataSnapError(QStringLiteral("the session expired"));
}

void TSQLConnection::Open()
{
    // The old session is closed first, so if DSSession::open throws, m_session stays empty and the
    // connection counts as closed.
    Close();
    DSConnectionParams params = DSConnectionParams::fromList(Params);
    params.received = Received;
    auto session = DSSession::open(params);
    std::lock_guard lock(m_mutex);
    m_session = std::move(session);
}

void TSQLConnection::Close()
{
    // The session is taken out under the lock but closed outside it, so stopping an exchange in
    // flight never blocks callers of session() or Connected().
    std::shared_ptr<DSSession> old;
    {
        std::lock_guard lock(m_mutex);
        old = std::move(m_session);
    }
    if (old)
        old->close();
}

bool TSQLConnection::Connected() const
{
    std::lock_guard lock(m_mutex);
    // A session closed directly, without going through Close, also counts as not connected.
    return m_session && !m_session->isClosed();
}

std::shared_ptr<DSSession> TSQLConnection::session() const
{
    std::lock_guard lock(m_mutex);
    return m_session;
}
