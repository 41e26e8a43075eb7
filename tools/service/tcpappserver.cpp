/*
 * Serves the DataSnap TCP protocol from its own accept thread and gives each accepted socket a
 * Connection that runs on a thread of its own. A Connection first settles the filter handshake. It
 * then reads JSON messages one at a time through its stream reader, whose refill callback pulls
 * raw bytes, or framed and inflated ones, from the socket. "prepare" binds a handle to a server
 * method signature, and "execute" decodes the input row, invokes the AppServer and encodes the
 * result as a binary field; faults handed out by the AppServer reshape the handshake and the
 * replies. A DataSnapError thrown by any read or write ends that connection, and stop shuts every
 * socket so the blocked threads return and can be joined.
 */
#include "tcpappserver.h"

#include "appserver.h"
#include "core/server/dswire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <cerrno>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The names the server declares for each method's parameters.
const std::map<QString, QStringList> &parameterNames()
{
    // Only methods whose parameters are not (appid) or (appid, userid) need an entry here; the
    // names go into the parameter list that "prepare" answers with.
    static const std::map<QString, QStringList> names = {
        {QStringLiteral("updateUpLoadFile"), {QStringLiteral("kzm"), QStringLiteral("nr")}},
        {QStringLiteral("DeleteUserNote"), {QStringLiteral("usernoteid")}},
        {QStringLiteral("UpdateUserNote"), {QStringLiteral("usernoteid"), QStringLiteral("note")}},
        {QStringLiteral("DeleteUserError"), {QStringLiteral("UserTestLogid")}},
        {QStringLiteral("DeleteUserFav"), {QStringLiteral("userfavid")}},
        {QStringLiteral("FindTests"), {QStringLiteral("findkey"), QStringLiteral("appid"), QStringLiteral("flg")}},
        {QStringLiteral("GetUpdate"), {QStringLiteral("Edition"), QStringLiteral("Client")}},
    };
    return names;
}

// For a listed method, an index past the end of its list yields an empty name through
// QStringList::value. For any other method, one parameter is named appid; with two or more, index
// 0 is appid and every later index is userid, so a count of 2 gives appid, userid.
QString parameterName(const QString &method, qsizetype i, qsizetype count)
{
    const auto it = parameterNames().find(method);
    if (it != parameterNames().end())
        return it->second.value(i);
    // The rest take (appid) or (appid, userid).
    return count == 1 || i == 0 ? QStringLiteral("appid") : QStringLiteral("userid");
}

struct TypeCode
{
    int dataType;
    int subType;
};

// Maps a signature's kind letter to the wire data type and subtype; any letter other than i, s, b
// or j is treated as a user object, a JSON value with subtype 40.
TypeCode typeOf(char kind)
{
    switch (kind) {
    case 'i': return {DSWire::Int32, 0};
    case 's': return {DSWire::WideString, 0};
    case 'b': return {DSWire::Boolean, 0};
    case 'j': return {DSWire::JsonValue, 0};
    default: return {DSWire::JsonValue, 40}; // a user object
    }
}

// Builds one entry of the parameter list, e.g. [dataType,subType,direction,0,0,"appid",0,0,0],
// with the name quoted by DSWire.
QByteArray parameterArray(TypeCode type, int direction, const QString &name)
{
    return '[' + QByteArray::number(type.dataType) + ',' + QByteArray::number(type.subType) + ',' +
           QByteArray::number(direction) + ",0,0," + DSWire::quoted(name) + ",0,0,0]";
}

// Used as the message of the error that a "connect" with wrong credentials gets.
const QByteArray kRefusedLogin = "Authentication manager rejected user credentials. This may due to invalid "
                                 "combination of DS user name and password";

} // namespace

// One client socket: it owns the descriptor, closing it on destruction, and keeps the state the
// messages change, namely whether frames are filtered, whether login succeeded, and the prepared
// handles.
class TcpAppServer::Connection
{
public:
    // The reader gets receive as its refill callback, so every parse call that runs out of bytes
    // reads more from this socket.
    Connection(AppServer &methods, int fd, int id)
        : m_methods(methods), m_fd(fd), m_id(id), m_reader([this](QByteArray &b) { receive(b); })
    {
    }
    ~Connection() { ::close(m_fd); }

    // Runs on the connection's own thread until disconnect, a reset outcome, a closed socket or a
    // parse error; the socket is shut down before the finished flag is set.
    void run()
    {
        try {
            if (handshake())
                while (serveOne()) {
                }
        } catch (const DataSnapError &) {
            // A closed or broken connection, or a request that does not
            // parse: the connection ends.
        }
        ::shutdown(m_fd, SHUT_RDWR);
        m_finished.store(true);
    }
    bool finished() const { return m_finished.load(); }

    // Called by stop from another thread; shutting down instead of closing makes a blocked recv or
    // send in run fail, while the descriptor stays valid until the destructor.
    void shutdownSocket() { ::shutdown(m_fd, SHUT_RDWR); }

private:
    // What prepare stores per handle; a failed prepare leaves the slot with an empty method, so
    // execute reports that handle as invalid.
    struct Handle
    {
        QString method; // empty: prepared for a method that does not exist
        MethodSignature signature;
    };

    bool handshake();
    bool serveOne();
    void connectMessage();
    void prepare();
    bool execute();
    void commandClose();
    QByteArray returnField(const Outcome &outcome, char kind);
    void sendPaced(const QByteArray &reply, int bytesPerSecond);
    void pauseThenSend(const QByteArray &bytes, int ms);

    // Every wire-log entry carries this connection's number, so the messages of parallel clients
    // can be told apart.
    void log(QJsonObject entry)
    {
        entry.insert(QLatin1String("connection"), m_id);
        m_methods.logWire(entry);
    }
    void sendError(const char *name, int code, const QString &message)
    {
        send(QByteArray("{\"error\":{\"name\":") + DSWire::quoted(QLatin1String(name)) + ",\"code\":" +
             QByteArray::number(code) + ",\"message\":" + DSWire::quoted(QStringLiteral("Remote error: ") + message) +
             '}'); // the outer object stays open, as the real server leaves it
    }
    // Once a filter is agreed, every reply goes through zlibFilterOut with 1024, the same figure
    // the offered filter list names as CompressMoreThan, and is then framed; before that, bytes go
    // out unchanged.
    void send(const QByteArray &bytes)
    {
        writeRaw(m_filtered ? DSWire::frame(DSWire::zlibFilterOut(bytes, 1024)) : bytes);
    }
    // Loops because send may take only part of the buffer. MSG_NOSIGNAL turns a vanished peer into
    // an error return instead of SIGPIPE, and that error is thrown so that run ends the
    // connection.
    void writeRaw(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw DataSnapError(QStringLiteral("write error"));
            done += n;
        }
    }
    // Blocks until exactly n bytes have arrived, retrying on EINTR; end of stream or an error
    // before that point throws.
    void readExact(char *out, qint64 n)
    {
        qint64 done = 0;
        while (done < n) {
            const ssize_t got = ::recv(m_fd, out + done, size_t(n - done), 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                throw DataSnapError(QStringLiteral("closed"));
            done += got;
        }
    }
    // Refill callback for the stream reader, appending to its buffer. Bytes kept by the handshake
    // are handed over first, on their own. A filtered connection reads one whole frame, checks its
    // type and that its length stays within kMaxBlock, and appends the inflated payload.
    void receive(QByteArray &buffer)
    {
        if (!m_prefix.isEmpty()) {
            buffer += m_prefix;
            m_prefix.clear();
            return;
        }
        if (m_filtered) {
            char header[5];
            readExact(header, 5);
            const qint64 length = DSWire::frameLength(header);
            if (header[0] != DSWire::kFilterData || length > DSWire::kMaxBlock)
                throw DataSnapError(QStringLiteral("bad frame"));
            QByteArray payload(length, Qt::Uninitialized);
            readExact(payload.data(), length);
            buffer += DSWire::zlibFilterIn(payload);
            return;
        }
        // Otherwise a single recv of up to 64 KiB per call; the reader calls again while a message
        // is still incomplete.
        char chunk[64 * 1024];
        for (;;) {
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw DataSnapError(QStringLiteral("closed"));
            buffer.append(chunk, n);
            return;
        }
    }

    AppServer &m_methods;
    int m_fd;
    int m_id;
    DSWire::StreamReader m_reader;
    QByteArray m_prefix; // stream bytes read before the reader started
    bool m_filtered = false;
    bool m_loggedIn = false;
    // Prepared handles by number; the ordered map lets prepare probe upward for the lowest free
    // number.
    std::map<qint64, Handle> m_handles;
    // Atomic because reap reads it on the accept thread while run sets it on this connection's
    // thread.
    std::atomic<bool> m_finished{false};
};

// Reads the client's first five bytes. If they are not the filter query, they must open a JSON
// message and are kept for the reader; anything else ends the connection before any reply.
bool TcpAppServer::Connection::handshake()
{
    char first[5];
    readExact(first, 5);
    const QByteArray query(first, 5);
    if (query != DSWire::kFilterQuery) {
        // A client that skips the query starts with its first message.
        if (first[0] != '{')
            return false;
        m_prefix = query;
        return true;
    }
    // With no handshake fault, or a fault of another kind, the answer says that no filter is used.
    const auto fault = m_methods.takeFault(QStringLiteral("handshake"));
    if (!fault || fault->kind != Fault::Filter) {
        writeRaw(DSWire::kNoFilter);
        return true;
    }
    log({{QLatin1String("message"), QStringLiteral("filter")}, {QLatin1String("filter"), fault->filter}});
    if (fault->filter.compare(QLatin1String("RSA"), Qt::CaseInsensitive) == 0) {
        // A public key follows: the client must adopt RSA.
        writeRaw(QByteArray("\x07\x00\x00\x00\x08", 5) + QByteArray(8, '\x5A'));
        return true; // the client hangs up
    }
    // ZLibCompression gets its full entry with the threshold; any other name N is offered as
    // {"N":{"FilterUnit":"DbxNFilter"}}.
    const QByteArray list =
        fault->filter.compare(QLatin1String("ZLibCompression"), Qt::CaseInsensitive) == 0
            ? QByteArray(R"({"ZLibCompression":{"FilterUnit":"DbxCompressionFilter","CompressMoreThan":"1024"}})")
            : R"({")" + fault->filter.toLatin1() + R"(":{"FilterUnit":"Dbx)" + fault->filter.toLatin1() + R"(Filter"}})";
    writeRaw(DSWire::frame(list));
    // The client answers with its own list, then every byte is framed.
    char header[5];
    readExact(header, 5);
    const qint64 length = DSWire::frameLength(header);
    // The client's own list must arrive as one data frame of 1 byte to 64 KiB; its content is read
    // and not used.
    if (header[0] != DSWire::kFilterData || length <= 0 || length > 64 * 1024)
        return false;
    QByteArray theirs(length, Qt::Uninitialized);
    readExact(theirs.data(), length);
    m_filtered = true;
    return true;
}

// Reads the message head {"method":name,"params": and lets the handler for that name consume the
// parameters and the closing brace. Returns false to end the connection.
bool TcpAppServer::Connection::serveOne()
{
    m_reader.compact();
    m_reader.expect('{');
    m_reader.expectKey("method");
    const QString name = m_reader.readString();
    m_reader.expect(',');
    m_reader.expectKey("params");
    if (name == QLatin1String("connect")) {
        connectMessage();
    } else if (name == QLatin1String("prepare")) {
        prepare();
    } else if (name == QLatin1String("execute")) {
        return execute();
    } else if (name == QLatin1String("command_close")) {
        commandClose();
    } else if (name == QLatin1String("disconnect")) {
        m_reader.skipValue();
        m_reader.expect('}');
        log({{QLatin1String("message"), name}});
        return false; // no answer; nothing more is read
    } else {
        // Unknown messages are passed over without an answer.
        m_reader.skipValue();
        m_reader.expect('}');
        log({{QLatin1String("message"), name}});
    }
    return true;
}

// Collects DSAuthenticationUser and DSAuthenticationPassword from the first parameter object,
// matching keys without regard to case and ignoring other keys; every value is read as a string.
void TcpAppServer::Connection::connectMessage()
{
    QString user;
    QString password;
    m_reader.expect('[');
    m_reader.expect('{');
    if (!m_reader.accept('}')) {
        do {
            const QString key = m_reader.readString();
            m_reader.expect(':');
            const QString value = m_reader.readString();
            if (key.compare(QLatin1String("DSAuthenticationUser"), Qt::CaseInsensitive) == 0)
                user = value;
            else if (key.compare(QLatin1String("DSAuthenticationPassword"), Qt::CaseInsensitive) == 0)
                password = value;
        } while (m_reader.accept(','));
        m_reader.expect('}');
    }
    m_reader.expect(']');
    m_reader.expect('}');
    log({{QLatin1String("message"), QStringLiteral("connect")}, {QLatin1String("user"), user}});
    // The handshake can be slowed down like any call.
    if (auto fault = m_methods.takeFault(QStringLiteral("connect")); fault && fault->kind == Fault::Delay)
        m_methods.hang(fault->ms);
    // Both must equal the configured options. On a mismatch m_loggedIn stays false, and every
    // later prepare is refused with code 113.
    if (user != m_methods.options().user || password != m_methods.options().password) {
        sendError("TDBXError", 0, QString::fromLatin1(kRefusedLogin));
        return;
    }
    m_loggedIn = true;
    send(R"({"result":[0,"DataSnap",2]})");
}

// Parses [handle, flag, command type, text, ...] and uses only the handle and the text; a negative
// handle asks the server to choose one.
void TcpAppServer::Connection::prepare()
{
    m_reader.expect('[');
    qint64 handle = m_reader.readInteger();
    m_reader.expect(',');
    m_reader.readBoolean();
    m_reader.expect(',');
    m_reader.readString(); // "DataSnap.ServerMethod"
    m_reader.expect(',');
    const QString text = m_reader.readString();
    while (m_reader.accept(','))
        m_reader.skipValue(); // {"parameters":[...]}
    m_reader.expect(']');
    m_reader.expect('}');
    if (!m_loggedIn) {
        sendError("TDBXError", 113, QStringLiteral("Authorization failed"));
        return;
    }
    // E.g. with handles 0, 1 and 3 open, the loop stops at 2.
    if (handle < 0) {
        handle = 0; // the lowest free handle of this connection
        while (m_handles.count(handle))
            ++handle;
    }
    // The slot is created and cleared before the method is checked, so reusing a handle for an
    // unknown method discards what that handle held before.
    Handle &slot = m_handles[handle];
    slot = Handle();
    log({{QLatin1String("message"), QStringLiteral("prepare")}, {QLatin1String("method"), text},
         {QLatin1String("handle"), handle}});
    // The text has the form Class.Method. Only TServerMethods1, in any case, is served; a text
    // with no dot, or one that starts with a dot, finds nothing.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString className = text.left(dot);
    const QString method = text.mid(dot + 1);
    const auto signature = dot > 0 && className.compare(QLatin1String("TServerMethods1"), Qt::CaseInsensitive) == 0
                               ? FindServerMethod(method)
                               : std::nullopt;
    if (!signature) {
        sendError("TDBXError", 105, text + QStringLiteral(" method not found in the server method list"));
        return;
    }
    slot.method = method;
    slot.signature = *signature;
    const qsizetype count = signature->params.size();
    // The list opens with the entry count, the inputs plus one return parameter (e.g. 3 for a
    // method taking appid and userid), followed by one array per input and the return entry last.
    QByteArray parameters = "{\"parameters\":[" + QByteArray::number(count + 1);
    for (qsizetype i = 0; i < count; ++i)
        parameters += ',' + parameterArray(typeOf(signature->params.at(i)), DSWire::In, parameterName(method, i, count));
    parameters += ',' + parameterArray(typeOf(signature->result), DSWire::Return, QStringLiteral("ReturnParameter"));
    parameters += "]}";
    send("{\"result\":[{\"handle\":[" + QByteArray::number(handle) + "]},{\"fields\":[0,false]}," + parameters + "]}");
}

// Parses [{"handle":[n]}, {...}, ...] and keeps the value of the last "data" key as the encoded
// input row, skipping other keys. Returns false only when the outcome asks to break the
// connection.
bool TcpAppServer::Connection::execute()
{
    m_reader.expect('[');
    m_reader.expect('{');
    m_reader.expectKey("handle");
    m_reader.expect('[');
    const qint64 handle = m_reader.readInteger();
    m_reader.expect(']');
    m_reader.expect('}');
    QByteArray row;
    while (m_reader.accept(',')) {
        m_reader.expect('{');
        const QString key = m_reader.readString();
        m_reader.expect(':');
        if (key == QLatin1String("data")) {
            row = DSWire::readDataValue(m_reader);
        } else {
            m_reader.skipValue();
        }
        m_reader.expect('}');
    }
    m_reader.expect(']');
    m_reader.expect('}');
    log({{QLatin1String("message"), QStringLiteral("execute")}, {QLatin1String("handle"), handle}});
    // The checks map to error codes: a negative handle gives 30, an unknown or failed handle 29,
    // an undecodable row 2, and a method exception 5.
    if (handle < 0) {
        sendError("TDBXError", 30, QStringLiteral(" is an unrecognized command type"));
        return true;
    }
    const auto it = m_handles.find(handle);
    if (it == m_handles.end() || it->second.method.isEmpty()) {
        sendError("TDBXError", 29, QStringLiteral("Invalid command handle:  %1").arg(handle));
        return true;
    }
    const Handle &slot = it->second;
    QJsonArray params;
    try {
        qsizetype pos = 0;
        // Fields are decoded in signature order from one cursor moving through the row, each by
        // its kind's data type; a DataSnapError from decoding becomes error 2.
        for (const char kind : slot.signature.params)
            params.append(DSWire::fieldValue(DSWire::readField(row, pos, typeOf(kind).dataType)));
    } catch (const DataSnapError &error) {
        sendError("TDBXError", 2, QString::fromUtf8(error.what()));
        return true;
    }
    // The caller tag tcp:<n> names this connection in the AppServer's call log.
    const Outcome outcome = m_methods.invoke(slot.method, params, QStringLiteral("tcp:%1").arg(m_id));
    switch (outcome.kind) {
    case Outcome::Error:
        sendError("Exception", 5, outcome.message);
        return true;
    case Outcome::Reset:
        // Writes only the first few bytes of a reply, framed bytes when filtered or the start of
        // the JSON otherwise, before the connection ends.
        writeRaw(m_filtered ? QByteArray("\x0D\x00\x00\x01\x00", 5) : QByteArray("{\"res"));
        return false; // the connection breaks off
    case Outcome::Malformed:
    case Outcome::Value:
    case Outcome::WrongClass:
        break;
    }
    // The row repeats every input as a null field and ends with the result field, and the reply
    // wraps it with a rows count of 0.
    QByteArray out;
    for (qsizetype i = 0; i < slot.signature.params.size(); ++i)
        out += DSWire::nullField(); // inputs come back null
    out += returnField(outcome, slot.signature.result);
    const QByteArray reply = "{\"result\":[{\"rows\":[0]}," + DSWire::dataBlock(out) + "]}";
    // The outcome chooses the delivery; apart from the paced and the endless forms, a reply is
    // sent whole.
    switch (outcome.delivery) {
    case Fault::Slow:
        sendPaced(reply, outcome.pace);
        return true;
    case Fault::Blanks:
        send("{\"result\":[");
        // Each pause lasts pace milliseconds, and with no pace the spaces go out 64 KiB at a time
        // without waiting. The loop ends only through the exception writeRaw throws, which run
        // catches.
        for (;;) // until the client hangs up (the write fails)
            pauseThenSend(QByteArray(outcome.pace > 0 ? 1 : 64 * 1024, ' '), outcome.pace);
    case Fault::Metadata:
        // Sends padded metadata messages, one per pause, until a write fails in the same way.
        for (;;)
            pauseThenSend(QByteArray(4096, ' ') + R"({"metadata":[2,{}]})", outcome.pace);
    default:
        send(reply);
        return true;
    }
}

// E.g. 2000 bytes per second gives 200-byte pieces 100 ms apart, so a 1000-byte reply takes five
// pieces and four pauses; a rate under 10 still sends one byte per piece. On a filtered connection
// each piece is compressed and framed on its own.
void TcpAppServer::Connection::sendPaced(const QByteArray &reply, int bytesPerSecond)
{
    // Pieces of a tenth of a second's worth, as a slow line delivers them.
    const qsizetype piece = qMax(1, bytesPerSecond / 10);
    for (qsizetype at = 0; at < reply.size(); at += piece) {
        if (at > 0)
            m_methods.hang(100);
        send(reply.mid(at, piece));
    }
}

void TcpAppServer::Connection::pauseThenSend(const QByteArray &bytes, int ms)
{
    if (ms > 0)
        m_methods.hang(ms);
    send(bytes);
}

// Chooses the encoding of the return field from the outcome's JSON text.
QByteArray TcpAppServer::Connection::returnField(const Outcome &outcome, char kind)
{
    // For the Malformed outcome the field holds a cut-off object, whatever the declared type.
    if (outcome.kind == Outcome::Malformed)
        return DSWire::jsonField(R"({"type":"Data_structure.TUserInfoObject","id":1,"fie)");
    const QByteArray &json = outcome.json;
    if (json == "null")
        return DSWire::nullField();
    if (json == "true" || json == "false")
        return DSWire::boolField(json == "true"); // also where an object belongs: the client must refuse it
    if (kind == 's') {
        // Wrapping the text in brackets lets a bare JSON string such as "abc" parse as the first
        // element of an array.
        const QJsonDocument doc = QJsonDocument::fromJson('[' + json + ']');
        return DSWire::stringField(doc.array().first().toString());
    }
    // Any other result goes out as a JSON field after passing through asciiJson.
    return DSWire::jsonField(DSWire::asciiJson(json));
}

// Reads [handle] and frees it, so a later prepare with a negative handle can be given that number
// again.
void TcpAppServer::Connection::commandClose()
{
    m_reader.expect('[');
    const qint64 handle = m_reader.readInteger();
    m_reader.expect(']');
    m_reader.expect('}');
    log({{QLatin1String("message"), QStringLiteral("command_close")}, {QLatin1String("handle"), handle}});
    if (handle < 0) {
        sendError("TDBXError", 4, QStringLiteral("Command closed or executed again"));
        return;
    }
    if (m_handles.erase(handle) == 0)
        sendError("TDBXError", 29, QStringLiteral("Invalid command handle:  %1").arg(handle));
    // An open handle is closed without an answer.
}

// Only stores the AppServer; nothing listens until start.
TcpAppServer::TcpAppServer(AppServer &methods) : m_methods(methods) {}

TcpAppServer::~TcpAppServer()
{
    stop();
}

// host must be an IPv4 address literal, since inet_pton does not resolve names; any failure closes
// the socket and returns -1.
int TcpAppServer::start(const QString &host, int port)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return -1;
    const int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1 ||
        ::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 64) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return -1;
    }
    // With port 0 the kernel chose the port, and getsockname reads back the one actually bound.
    socklen_t length = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length);
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return ntohs(address.sin_port);
}

// Each accepted socket gets TCP_NODELAY, so small replies and paced pieces leave at once, plus a
// numbered Connection with its own thread.
void TcpAppServer::acceptLoop()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // the listener was shut
        }
        // A connection that arrives while stop is running is closed without being served.
        if (m_stopping.load()) {
            ::close(fd);
            return;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Ended connections are joined before each new one is added, so the list holds only live
        // or just-finished workers.
        reap();
        std::lock_guard lock(m_mutex);
        auto connection = std::make_shared<Connection>(m_methods, fd, m_nextConnection++);
        // The thread holds its own shared_ptr, so the Connection stays alive until run returns
        // even once the list entry is gone.
        m_workers.push_back({connection, std::thread([connection] { connection->run(); })});
    }
}

// Joining here does not wait long, because finished is set as the last step of run.
void TcpAppServer::reap()
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->connection->finished()) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

// A second call returns at once because the listener is marked -1. Shutting the listener wakes
// accept, so the accept thread ends before the list is taken; the sockets are shut under the lock
// and the threads joined outside it.
void TcpAppServer::stop()
{
    if (m_listenFd < 0)
        return;
    m_stopping.store(true);
    ::shutdown(m_listenFd, SHUT_RDWR);
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    ::close(m_listenFd);
    m_listenFd = -1;
    std::list<Worker> workers;
    {
        std::lock_guard lock(m_mutex);
        for (const Worker &worker : m_workers)
            worker.connection->shutdownSocket();
        workers.swap(m_workers);
    }
    for (Worker &worker : workers)
        worker.thread.join();
}
