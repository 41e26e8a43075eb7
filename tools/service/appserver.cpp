/*
 * Answers REST calls over HTTP. route sends /admin/ paths to admin. Other paths must start with
 * /datasnap/rest/ and are split into a class, a method and parameters, and authenticate checks the
 * session or the Basic credentials. DSAdmin calls are answered in route itself. TServerMethods1
 * calls go through invoke, which logs the call and checks the parameter count against kMethods,
 * and then through compute, which converts the parameters, applies any fault set for the method
 * and reads or changes the Store. Faults, logs, sessions and the update URL are shared by the
 * worker threads under m_mutex, and m_release wakes calls that are waiting in hang.
 */
#include "appserver.h"

#include "core/server/data_structure.h"
#include "store.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "listener.h"

#include <httplib.h>

#include <functional>
#include <thread>

namespace {

// Parameter kinds of a server method: 'i' 32-bit integer, 's' text, 'j' JSON;
// and the kind of its result: 'o' object, 'b' Boolean, 's' text.
struct Method
{
    // Matched against the requested name without regard to case.
    const char *name;
    // One letter per parameter; invoke requires exactly this many parameters.
    const char *params;
    char result;
};

// This table is the only source of names for FindServerMethod and invoke. compute is given the
// table's spelling, so its exact string comparisons and its fault lookup work even when the
// request wrote the name in another case.
const Method kMethods[] = {
    {"updateUpLoadFile", "sj", 's'},  {"GetAppList", "", 'o'},
    {"GetTestsClass", "i", 'o'},      {"GetTestsHelp", "i", 'o'},
    {"GetTestsType", "i", 'o'},       {"GetUserTestLog", "ii", 'o'},
    {"GetUserNote", "ii", 'o'},       {"DeleteUserNote", "s", 'b'},
    {"UpdateUserNote", "ss", 'b'},    {"GetUserErrorTest", "ii", 'o'},
    {"DeleteUserError", "s", 'b'},    {"GetUserFav", "ii", 'o'},
    {"DeleteUserFav", "s", 'b'},      {"GetUserTestsClassCount", "ii", 'o'},
    {"FindTests", "sii", 'o'},        {"GetOnlineCount", "", 's'},
    {"GetUpdate", "ss", 's'},         {"GetUserTestsCount", "ii", 'o'},
};

// A linear search. It returns a pointer into the static table, which stays valid for the whole
// run, or nullptr for an unknown name.
const Method *findMethod(const QString &name)
{
    for (const Method &m : kMethods)
        if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Percent-decodes one path segment as UTF-8; "+" stays "+".
QString decodeSegment(const std::string &segment)
{
    // For example, "caf%C3%A9" becomes "café".
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(segment));
}

// A path value becomes a JSON value by how it looks.
QJsonValue valueByLook(const QString &text)
{
    // "true" and "false" match in any case, but "null" matches only in lower case, so "NULL" stays
    // a text.
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (text == QLatin1String("null"))
        return QJsonValue::Null;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok)
        return number;
    return text;
}

void sendJson(httplib::Response &res, int status, const QByteArray &body, bool ascii)
{
    QByteArray out = body;
    if (ascii) {
        // Older servers write every non-ASCII character as \uXXXX and "/" as "\/".
        const QString text = QString::fromUtf8(body);
        out.clear();
        for (QChar ch : text) {
            if (ch.unicode() > 127)
                out += "\\u" + QByteArray::number(ch.unicode(), 16).rightJustified(4, '0');
            else if (ch == QLatin1Char('/'))
                out += "\\/";
            else
                out += char(ch.unicode());
        }
    }
    res.status = status;
    // The ASCII form contains only ASCII bytes, so its ISO-8859-1 label reads the same as UTF-8
    // would.
    res.set_content(out.toStdString(), ascii ? "text/html; charset=ISO-8859-1"
                                             : "application/json; charset=utf-8");
}

QByteArray errorBody(const QString &message)
{
    // For example, "not found" gives {"error":"not found"}.
    QJsonObject o;
    o.insert(QLatin1String("error"), message);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray resultBody(const QByteArray &valueJson)
{
    // valueJson must already be JSON text; "true" gives {"result":[true]}.
    return "{\"result\":[" + valueJson + "]}";
}

QByteArray jsonOf(const QJsonValue &v)
{
    // A QJsonDocument holds only an array or an object, so the value is wrapped in a one-element
    // array and the brackets are cut off. The text ok becomes ["ok"] and then "ok", with its
    // quotes kept.
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

std::optional<MethodSignature> FindServerMethod(const QString &name)
{
    // Uses the same case-insensitive lookup as findMethod; params holds one kind letter per
    // parameter.
    const Method *m = findMethod(name);
    if (!m)
        return std::nullopt;
    return MethodSignature{QByteArray(m->params), m->result};
}

std::optional<Fault> ParseFault(const QString &text)
{
    // The count after '@' is split off first, so "delay:200@3" gives ms 200 and count 3, and
    // "false@x" fails. A count of zero or less never runs out in takeFault.
    QString rest = text.trimmed();
    Fault fault;
    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        bool ok = false;
        fault.count = rest.mid(at + 1).toInt(&ok);
        if (!ok)
            return std::nullopt;
        rest = rest.left(at);
    }
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    const QString kind = colon >= 0 ? rest.left(colon) : rest;
    if (kind == QLatin1String("filter")) {
        fault.kind = Fault::Filter;
        // Everything after the colon is taken as the filter's name without any check.
        fault.filter = colon >= 0 ? rest.mid(colon + 1) : QStringLiteral("ZLibCompression");
        return fault;
    }
    if (colon >= 0) {
        bool ok = false;
        // "delay:abc" fails. "delay" with no colon keeps ms at 0.
        fault.ms = rest.mid(colon + 1).toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    static const std::pair<const char *, Fault::Kind> kinds[] = {
        {"delay", Fault::Delay},   {"hang", Fault::Hang},           {"error", Fault::Error},
        {"false", Fault::False},   {"null", Fault::Null},           {"malformed", Fault::Malformed},
        {"wrongclass", Fault::WrongClass}, {"reset", Fault::Reset},   {"slow", Fault::Slow},
        {"blanks", Fault::Blanks}, {"metadata", Fault::Metadata}};
    for (const auto &[name, k] : kinds) {
        if (kind == QLatin1String(name)) {
            fault.kind = k;
            // "hang" and "hang:0" both wait 30000 ms at most.
            if (k == Fault::Hang && fault.ms <= 0)
                fault.ms = 30000;
            if (k == Fault::Slow && fault.ms <= 0)
                return std::nullopt; // a rate is needed
            return fault;
        }
    }
    // Kind names are compared exactly, so "Hang" is unknown.
    return std::nullopt;
}

struct AppServer::Call
{
    QString className;
    QString method;
    // The path values come first, then the values from the body.
    QJsonArray params;
};

AppServer::AppServer(Store &store, Options options)
    : m_store(store), m_options(std::move(options)), m_server(std::make_unique<httplib::Server>())
{
    // Hanging calls hold a worker each; leave room for the rest.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(48); };
    m_server->set_tcp_nodelay(true);
    // All four verbs share one handler because route tells them apart itself: the verb decides the
    // prefix added to the method name.
    auto handler = [this](const httplib::Request &req, httplib::Response &res) { route(req, res); };
    m_server->Get(R"(/.*)", handler);
    m_server->Post(R"(/.*)", handler);
    m_server->Put(R"(/.*)", handler);
    m_server->Delete(R"(/.*)", handler);
}

AppServer::~AppServer()
{
    // Wakes any calls waiting in hang before the server goes away.
    stop();
}

int AppServer::start(const QString &host, int port)
{
    return StartListening(*m_server, host, port, m_thread);
}

void AppServer::stop()
{
    {
        // The flag is set and announced under the lock that hang's predicate reads, so a waiting
        // call can't miss it. m_stopping is never reset, so after stop every later hang returns at
        // once.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_release.notify_all();
    }
    if (m_server)
        StopListening(*m_server, m_thread);
}

void AppServer::setFault(const QString &method, const Fault &fault)
{
    std::lock_guard lock(m_mutex);
    // Replaces any fault already set under this name. The key is case-sensitive, and compute looks
    // faults up under the table's spelling, so a fault set for "getapplist" is never taken by
    // TServerMethods1 calls.
    m_faults[method] = fault;
}

void AppServer::setUpdateUrl(const QString &url)
{
    std::lock_guard lock(m_mutex);
    // Under the lock because compute reads updateUrl for GetUpdate on worker threads.
    m_options.updateUrl = url;
}

void AppServer::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
    // A bare notify would only be a spurious wake-up, which hang ignores. Changing the generation
    // makes the predicate of every waiting hang true.
    ++m_faultGeneration;
    m_release.notify_all(); // hanging calls end now
}

QJsonArray AppServer::callLog() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock, so the caller can read it while new calls are still
    // being logged.
    return m_log;
}

void AppServer::clearLog()
{
    std::lock_guard lock(m_mutex);
    // Both logs are emptied together, so a test starts afresh on both.
    m_log = QJsonArray();
    m_wireLog = QJsonArray();
}

QJsonArray AppServer::wireLog() const
{
    std::lock_guard lock(m_mutex);
    return m_wireLog;
}

void AppServer::logWire(const QJsonObject &entry)
{
    std::lock_guard lock(m_mutex);
    m_wireLog.append(entry);
}

std::optional<Fault> AppServer::takeFault(const QString &method)
{
    std::lock_guard lock(m_mutex);
    auto it = m_faults.find(method);
    if (it == m_faults.end())
        return std::nullopt;
    // With count 2, the first call gets the fault and leaves 1. The second call gets it, leaves 0
    // and erases the entry. The third call finds nothing.
    Fault fault = it->second;
    if (it->second.count > 0 && --it->second.count == 0)
        m_faults.erase(it);
    return fault;
}

void AppServer::hang(int ms)
{
    std::unique_lock lock(m_mutex);
    // The generation is read under the lock, so any clearFaults after this point ends the wait.
    // wait_for releases the mutex while it waits, so other calls can still log and take faults
    // meanwhile.
    const int generation = m_faultGeneration;
    m_release.wait_for(lock, std::chrono::milliseconds(ms),
                       [&] { return m_stopping || m_faultGeneration != generation; });
}

bool AppServer::authenticate(const httplib::Request &req, httplib::Response &res, QString &session)
{
    // For example, "dssession=123456.7.89,dssessionexpires=1200000" yields the id "123456.7.89". A
    // header holding the key anywhere is taken as a resumed session, and no credentials are
    // checked.
    const std::string pragma = req.get_header_value("Pragma");
    const std::string key = "dssession=";
    const auto pos = pragma.find(key);
    // One lock covers both the check of an existing session and the creation of a new one.
    std::lock_guard lock(m_mutex);
    if (pos != std::string::npos) {
        std::string id = pragma.substr(pos + key.size());
        id = id.substr(0, id.find(','));
        session = QString::fromStdString(id);
        auto it = m_sessions.find(session);
        // An id that is unknown, or idle longer than sessionTimeoutMs (20 minutes by default), is
        // dropped and answered with 403 and a SessionExpired body.
        if (it == m_sessions.end() || nowMs() - it->second > m_options.sessionTimeoutMs) {
            if (it != m_sessions.end())
                m_sessions.erase(it);
            sendJson(res, 403,
                     QByteArray("{\"SessionExpired\":\"Session ") + QByteArray::fromStdString(id) +
                         QByteArray(" is not valid\"}"),
                     false);
            return false;
        }
        // Every accepted call restarts the idle clock.
        it->second = nowMs();
        return true;
    }
    // A new session: Basic credentials decide.
    const std::string auth = req.get_header_value("Authorization");
    // rfind at position 0 is a prefix test. Without Basic credentials the answer is 401 with a
    // challenge and an empty body.
    if (auth.rfind("Basic ", 0) != 0) {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"REST\"");
        return false;
    }
    const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(auth.substr(6)));
    const QByteArray expected = (m_options.user + QLatin1Char(':') + m_options.password).toUtf8();
    // The decoded bytes must equal user:password in UTF-8 exactly. A mismatch gives 403 without a
    // body.
    if (decoded != expected) {
        res.status = 403;
        return false;
    }
    // The id is three numbers joined by dots: 100000 to 999999 from the clock (nowMs() % 900000 is
    // at most 899999), the serial, and a hash below 1000000. The serial keeps ids made in the same
    // millisecond apart.
    ++m_sessionSerial;
    session = QStringLiteral("%1.%2.%3")
                  .arg(100000 + (nowMs() % 900000))
                  .arg(m_sessionSerial)
                  .arg(qHash(QString::number(nowMs() + m_sessionSerial)) % 1000000);
    m_sessions[session] = nowMs();
    return true;
}

void AppServer::route(const httplib::Request &req, httplib::Response &res)
{
    // Admin paths are handled before authenticate, so they need no credentials.
    if (req.path.rfind("/admin/", 0) == 0)
        return admin(req, res);
    const std::string prefix = "/datasnap/rest/";
    if (req.path.rfind(prefix, 0) != 0) {
        sendJson(res, 404, errorBody(QStringLiteral("not found")), false);
        return;
    }
    // Split before decoding, so "%2F" stays inside its segment.
    std::vector<std::string> segments;
    {
        // target is the raw request line. For example,
        // "/datasnap/rest/TServerMethods1/GetTestsType/3/" gives the segments TServerMethods1,
        // GetTestsType, 3 and an empty one, which is dropped below. An empty segment in the middle
        // stays and becomes an empty text.
        std::string rest = req.target.substr(prefix.size());
        rest = rest.substr(0, rest.find('?'));
        size_t start = 0;
        while (true) {
            const size_t slash = rest.find('/', start);
            segments.push_back(rest.substr(start, slash == std::string::npos ? std::string::npos
                                                                             : slash - start));
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        if (!segments.empty() && segments.back().empty())
            segments.pop_back(); // the trailing "/"
    }
    // Answered before authenticate, so such a request creates no session.
    if (segments.size() < 2) {
        sendJson(res, 500, errorBody(QStringLiteral("no method named")), false);
        return;
    }
    QString session;
    if (!authenticate(req, res, session))
        return;
    // Every authenticated answer repeats the session and its timeout, error answers included.
    res.set_header("Pragma", QString(QStringLiteral("dssession=") + session +
                                     QStringLiteral(",dssessionexpires=") +
                                     QString::number(m_options.sessionTimeoutMs))
                                 .toStdString());

    Call call;
    call.className = decodeSegment(segments[0]);
    QString method = decodeSegment(segments[1]);
    // A quoted name is used as written, with no verb prefix. Otherwise, for classes other than
    // DSAdmin, POST .../UpLoadFile becomes "updateUpLoadFile", which matches the table entry. GET
    // leaves the name as it is.
    const bool quoted = method.size() >= 2 &&
                        ((method.startsWith(QLatin1Char('"')) && method.endsWith(QLatin1Char('"'))) ||
                         (method.startsWith(QLatin1Char('\'')) && method.endsWith(QLatin1Char('\''))));
    if (quoted)
        method = method.mid(1, method.size() - 2);
    else if (call.className != QLatin1String("DSAdmin")) {
        if (req.method == "POST")
            method = QStringLiteral("update") + method;
        else if (req.method == "PUT")
            method = QStringLiteral("accept") + method;
        else if (req.method == "DELETE")
            method = QStringLiteral("cancel") + method;
    }
    call.method = method;
    for (size_t i = 2; i < segments.size(); ++i)
        call.params.append(valueByLook(decodeSegment(segments[i])));
    if ((req.method == "POST" || req.method == "PUT") && !req.body.empty()) {
        QJsonParseError error;
        // Wrapping the body in brackets lets a single value of any kind parse. The size check
        // rejects bodies such as "1,2" that hold more than one value. GET and DELETE bodies are
        // never read.
        const QJsonDocument body =
            QJsonDocument::fromJson("[" + QByteArray::fromStdString(req.body) + "]", &error);
        if (error.error != QJsonParseError::NoError || body.array().size() != 1) {
            sendJson(res, 500, errorBody(QStringLiteral("the request body is not JSON")), false);
            return;
        }
        const QJsonValue value = body.array().first();
        const QJsonObject object = value.toObject();
        // {"_parameters":[1,"a"]} adds 1 and "a". {"x":1}, or an object with another key beside
        // _parameters, is added whole as one parameter.
        if (value.isObject() && object.size() == 1 && object.value(QLatin1String("_parameters")).isArray()) {
            for (const QJsonValue &v : object.value(QLatin1String("_parameters")).toArray())
                call.params.append(v);
        } else {
            call.params.append(value);
        }
    }
    const bool ascii = m_options.asciiJson;
    if (call.className == QLatin1String("DSAdmin")) {
        // Only a Delay fault has an effect on DSAdmin. takeFault still counts down a fault of any
        // other kind set under the same name, which uses it up without effect. GetPlatformName is
        // the only DSAdmin method that answers with a result.
        logCall(call.className, call.method, call.params, session);
        // The handshake of every connect can be slowed down too.
        if (auto fault = takeFault(call.method); fault && fault->kind == Fault::Delay)
            hang(fault->ms);
        if (call.method == QLatin1String("GetPlatformName"))
            sendJson(res, 200, resultBody("\"Linux (Quillmoor stand-in)\""), ascii);
        else
            sendJson(res, 500, errorBody(QStringLiteral("DSAdmin.%1 is not available").arg(call.method)), ascii);
        return;
    }
    // The session has been created or renewed by now, even though the call is refused.
    if (call.className != QLatin1String("TServerMethods1")) {
        logCall(call.className, call.method, call.params, session);
        sendJson(res, 500, errorBody(QStringLiteral("Method %1.%2 not found").arg(call.className, call.method)), ascii);
        return;
    }
    const Outcome outcome = invoke(call.method, call.params, session);
    switch (outcome.kind) {
    case Outcome::Value:
    case Outcome::WrongClass:
        // A WrongClass answer looks like a normal result; only its content is of another type.
        sendJson(res, 200, resultBody(outcome.json), ascii);
        return;
    case Outcome::Error:
        sendJson(res, 500, errorBody(outcome.message), ascii);
        return;
    case Outcome::Malformed:
        res.status = 200;
        // The cut-off JSON is sent with status 200 and without the ASCII treatment.
        res.set_content("{\"result\":[{\"type\":\"Data_structure.TUserInfoObject\",\"id\":1,\"fie",
                        "application/json");
        return;
    case Outcome::Reset:
        // Promise a body and break off after a few bytes.
        res.set_content_provider(4096, "application/json",
                                 [](size_t, size_t, httplib::DataSink &sink) {
                                     // Returning false tells httplib that the provider has failed,
                                     // so the answer ends after 5 of the 4096 bytes it promised.
                                     sink.write("{\"res", 5);
                                     return false;
                                 });
        return;
    }
}

void AppServer::logCall(const QString &className, const QString &method, const QJsonArray &params,
                        const QString &session)
{
    std::lock_guard lock(m_mutex);
    QJsonObject entry;
    // The entry has the form {"method":"Class.Method","params":[...],"session":id}.
    entry.insert(QLatin1String("method"), QString(className + QLatin1Char('.') + method));
    entry.insert(QLatin1String("params"), params);
    entry.insert(QLatin1String("session"), session);
    m_log.append(entry);
}

Outcome AppServer::invoke(const QString &methodName, const QJsonArray &params, const QString &session)
{
    // Logged before any check, so unknown names and wrong parameter counts also appear in the log.
    logCall(QStringLiteral("TServerMethods1"), methodName, params, session);
    const Method *method = findMethod(methodName);
    if (!method)
        return {Outcome::Error, {}, QStringLiteral("Method TServerMethods1.%1 not found").arg(methodName)};
    const QByteArray kinds(method->params);
    // For example, GetUserNote with one parameter gives "GetUserNote takes 2 parameters, got 1".
    if (params.size() != kinds.size())
        return {Outcome::Error, {},
                QStringLiteral("%1 takes %2 parameters, got %3").arg(methodName).arg(kinds.size()).arg(params.size())};
    return compute(QLatin1String(method->name), kinds, params);
}

Outcome AppServer::compute(const QString &m, const QByteArray &kinds, const QJsonArray &params)
{
    // ints and texts get one entry per parameter, so ints[i] and texts[i] both refer to parameter
    // i. The slot a kind doesn't use holds 0 or an empty text. 'j' values are not checked and go
    // into neither list.
    QList<qint32> ints;
    QStringList texts;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const QJsonValue v = params.at(i);
        if (kinds[i] == 'i') {
            // A JSON number, or a text that parses as a number, is accepted if it has no fraction:
            // "3" and 3.0 give 3, while 2.5 fails. For any other value, numeric is false.
            bool numeric = v.isDouble();
            double d = v.toDouble(0.5);
            if (v.isString())
                d = v.toString().toDouble(&numeric);
            if (!numeric || d != qint32(d)) {
                return {Outcome::Error, {}, QStringLiteral("parameter %1 of %2 is not an integer").arg(i).arg(m)};
            }
            ints.append(qint32(d));
            texts.append(QString());
        } else if (kinds[i] == 's') {
            if (!v.isString() && !v.isDouble()) {
                return {Outcome::Error, {}, QStringLiteral("parameter %1 of %2 is not a text").arg(i).arg(m)};
            }
            // A number becomes its text, so 12 gives "12" and 1.5 gives "1.5". Booleans and null
            // are rejected above.
            texts.append(v.isString() ? v.toString() : QString::number(v.toDouble()));
            ints.append(0);
        } else {
            texts.append(QString());
            ints.append(0);
        }
    }

    Fault::Kind delivery = Fault::Error;
    int pace = 0;
    // The fault is taken only after the parameters pass, so a malformed call doesn't use one up.
    if (auto fault = takeFault(m)) {
        switch (fault->kind) {
        case Fault::Slow:
        case Fault::Blanks:
        case Fault::Metadata:
            delivery = fault->kind; // the TCP/IP listener sends the answer so
            // The value is still computed as usual; only the way it is sent changes.
            pace = fault->ms;
            break;
        case Fault::Delay:
            // clearFaults or stop cuts the pause short.
            hang(fault->ms);
            break; // then answer as usual
        case Fault::Hang:
            hang(fault->ms);
            // The error follows however the wait ended.
            return {Outcome::Error, {}, QStringLiteral("the call hung")};
        case Fault::Error:
            return {Outcome::Error, {}, QStringLiteral("Injected failure in %1").arg(m)};
        case Fault::False:
            return {Outcome::Value, "false", {}};
        case Fault::Null:
            return {Outcome::Value, "null", {}};
        case Fault::Malformed:
            return {Outcome::Malformed, {}, {}};
        case Fault::WrongClass: {
            // The object is a TTestTypeObject whatever type the method normally returns.
            TTestTypeObject other;
            other.testtypeid = {QStringLiteral("1")};
            other.msg = QStringLiteral("ok");
            return {Outcome::WrongClass, ObjectToJson(other), {}};
        }
        case Fault::Reset:
            return {Outcome::Reset, {}, {}};
        case Fault::Filter:
            break; // a handshake fault: calls go on as usual
        }
    }

    QByteArray value;
    // Each of the 18 table names has a branch here. The two count methods share classCounts, and
    // the Boolean methods answer with the bare text true or false.
    if (m == QLatin1String("GetAppList"))
        value = ObjectToJson(m_store.appList());
    else if (m == QLatin1String("GetTestsClass"))
        value = ObjectToJson(m_store.testsClass(ints[0]));
    else if (m == QLatin1String("GetTestsHelp"))
        value = ObjectToJson(m_store.testsHelp(ints[0]));
    else if (m == QLatin1String("GetTestsType"))
        value = ObjectToJson(m_store.testsType(ints[0]));
    else if (m == QLatin1String("GetUserTestLog"))
        value = ObjectToJson(m_store.testLog(ints[0], ints[1]));
    else if (m == QLatin1String("GetUserNote"))
        value = ObjectToJson(m_store.userNotes(ints[0], ints[1]));
    else if (m == QLatin1String("GetUserErrorTest"))
        value = ObjectToJson(m_store.userErrors(ints[0], ints[1]));
    else if (m == QLatin1String("GetUserFav"))
        value = ObjectToJson(m_store.userFavs(ints[0], ints[1]));
    else if (m == QLatin1String("GetUserTestsClassCount") || m == QLatin1String("GetUserTestsCount"))
        value = ObjectToJson(m_store.classCounts(ints[0], ints[1]));
    else if (m == QLatin1String("FindTests"))
        value = ObjectToJson(m_store.findTests(texts[0], ints[1]));
    else if (m == QLatin1String("DeleteUserNote"))
        value = m_store.deleteNotes(texts[0]) ? "true" : "false";
    else if (m == QLatin1String("DeleteUserFav"))
        value = m_store.deleteFavs(texts[0]) ? "true" : "false";
    else if (m == QLatin1String("DeleteUserError"))
        value = m_store.deleteErrors(texts[0]) ? "true" : "false";
    else if (m == QLatin1String("UpdateUserNote"))
        value = m_store.updateNote(texts[0], texts[1]) ? "true" : "false";
    else if (m == QLatin1String("GetOnlineCount"))
        value = jsonOf(m_options.onlineCount);
    else if (m == QLatin1String("GetUpdate")) {
        // For example, ("1.0", "pc") gets updateUrl, while ("9.99", "pc") and ("1.0", "mac") get
        // an empty text.
        const bool older = texts[0] != QLatin1String("9.99") && texts[1] == QLatin1String("pc");
        std::lock_guard lock(m_mutex);
        // Under the lock because setUpdateUrl can change the URL at any time.
        value = jsonOf(older ? m_options.updateUrl : QString());
    } else if (m == QLatin1String("updateUpLoadFile"))
        value = jsonOf(QStringLiteral("ok"));
    // delivery and pace are passed through for the transport that renders the outcome.
    return {Outcome::Value, value, {}, delivery, pace};
}

void AppServer::admin(const httplib::Request &req, httplib::Response &res)
{
    // Tests steer the service here: /admin/log, /admin/wire, /admin/log/clear,
    // /admin/fault?method=M&fault=KIND, /admin/faults/clear, /admin/sessions/expire.
    if (req.path == "/admin/log") {
        sendJson(res, 200, QJsonDocument(callLog()).toJson(QJsonDocument::Compact), false);
    } else if (req.path == "/admin/wire") {
        sendJson(res, 200, QJsonDocument(wireLog()).toJson(QJsonDocument::Compact), false);
    } else if (req.path == "/admin/log/clear") {
        clearLog();
        sendJson(res, 200, "{}", false);
    } else if (req.path == "/admin/fault") {
        const QString method = QString::fromStdString(req.get_param_value("method"));
        // For example, method=GetAppList&fault=false@2 makes the next two GetAppList calls answer
        // false. The method must be written in the table's spelling.
        const auto fault = ParseFault(QString::fromStdString(req.get_param_value("fault")));
        if (method.isEmpty() || !fault) {
            sendJson(res, 400, errorBody(QStringLiteral("method and a known fault are needed")), false);
            return;
        }
        setFault(method, *fault);
        sendJson(res, 200, "{}", false);
    } else if (req.path == "/admin/faults/clear") {
        clearFaults();
        sendJson(res, 200, "{}", false);
    } else if (req.path == "/admin/sessions/expire") {
        std::lock_guard lock(m_mutex);
        // Every id in use is dropped, so the next call that presents one gets 403 SessionExpired
        // and has to sign in again with Basic credentials.
        m_sessions.clear();
        sendJson(res, 200, "{}", false);
    } else {
        sendJson(res, 404, errorBody(QStringLiteral("unknown admin call")), false);
    }
}
