/*
 * Manages one DataSnap connection and the proxies made on it. The setters record under m_mutex
 * where the server is, and connectLocked turns that into connection parameters, reopens the
 * connection and swaps in a fresh shared proxy. m_connectMutex serialises every open and close.
 * m_connectCount numbers the reconnect attempts so that ReconnectAfterFailure can skip one another
 * thread already made. shutdown raises a flag that later connects check, closes the connection and
 * waits for the counted threads.
 */
#include "core/server/tclientmodule1.h"

#include <chrono>
#include <thread>

const QString TClientModule1::DefaultHost = QStringLiteral("127.0.0.1");

namespace {
// The bound on shutdown's wait; once it passes, shutdown returns even if counted threads are still
// running.
constexpr auto kShutdownWait = std::chrono::seconds(3);
} // namespace

TClientModule1::TClientModule1() : m_host(DefaultHost)
{
    SQLConnection1.DriverName = QStringLiteral("DataSnap");
    SQLConnection1.LoginPrompt = false;
    // The connection adds to the module's own counter, so the byte total keeps growing across
    // every connection the module opens.
    SQLConnection1.Received = m_received;
}

TClientModule1::~TClientModule1()
{
    SQLConnection1.Close();
}

void TClientModule1::setServer(const QString &host, int port)
{
    std::lock_guard lock(m_mutex);
    m_host = host;
    m_port = port;
    // Switching to TCP/IP clears the REST-only fields, so connectionParams adds no URLPath or
    // Https entry.
    m_protocol = QStringLiteral("tcp/ip");
    m_https = false;
    m_urlPath.clear();
}

void TClientModule1::setRestServer(const QString &host, int port, bool https, const QString &urlPath)
{
    std::lock_guard lock(m_mutex);
    m_host = host;
    m_port = port;
    m_protocol = QStringLiteral("rest");
    m_https = https;
    m_urlPath = urlPath;
}

void TClientModule1::setConnectTimeout(int ms)
{
    std::lock_guard lock(m_mutex);
    m_connectTimeoutMs = ms;
}

QStringList TClientModule1::connectionParams() const
{
    std::lock_guard lock(m_mutex);
    // Built under m_mutex, so a concurrent setServer cannot mix an old host with a new port.
    QStringList params = {QStringLiteral("DriverUnit=Data.DBXDataSnap"),
            QStringLiteral("HostName=") + m_host,
            QStringLiteral("Port=") + QString::number(m_port),
            QStringLiteral("CommunicationProtocol=") + m_protocol,
            QStringLiteral("DSAuthenticationUser=") + ServerCredentials::User,
            QStringLiteral("DSAuthenticationPassword=") + ServerCredentials::Password,
            QStringLiteral("DatasnapContext=datasnap/"),
            QStringLiteral("ConnectTimeout=") + QString::number(m_connectTimeoutMs),
            QStringLiteral("Filters={}"),
            QStringLiteral("DriverAssemblyLoader=Borland.Data.TDBXClientDriverLoader")};
    if (m_protocol == QLatin1String("rest")) {
        params.append(QStringLiteral("URLPath=") + m_urlPath);
        params.append(QStringLiteral("Https=") + (m_https ? QStringLiteral("true") : QStringLiteral("false")));
    }
    return params;
}

void TClientModule1::ConnectAppServer()
{
    if (isShutDown())
        return;
    // Reconnects from several threads take turns; each one replaces the
    // session and the proxy as a whole.
    std::lock_guard connectLock(m_connectMutex);
    connectLocked();
}

void TClientModule1::ConnectAppServerInBackground()
{
    // Counted before the thread exists, so a shutdown starting right after this call already waits
    // for it.
    threadStarted();
    // The thread holds a shared_ptr to the module until it ends; shared_from_this requires the
    // module to be owned by a shared_ptr already.
    std::thread([module = shared_from_this()] {
        module->ConnectAppServer();
        module->threadFinished();
    }).detach();
}

void TClientModule1::connectLocked()
{
    // Counted before the attempt, so a failed reconnect also advances the generation that
    // ReconnectAfterFailure compares.
    ++m_connectCount;
    try {
        SQLConnection1.Close();
        SQLConnection1.DriverName = QStringLiteral("DataSnap");
        SQLConnection1.Params = connectionParams();
        // A shutdown flagged since the caller's check stops the open; its close waits on
        // m_connectMutex, so it runs after this returns.
        if (isShutDown())
            return;
        SQLConnection1.Open();
        // The proxy is published only after Open succeeded, and it is swapped under m_mutex, so
        // ServerProxy readers see the old or the new proxy whole.
        auto proxy = std::make_shared<TServerMethods1Client>(SQLConnection1.session(), FInstanceOwner);
        std::lock_guard lock(m_mutex);
        m_serverProxy = std::move(proxy);
    } catch (const std::exception &) {
        // Unreachable or refusing server: the old proxy stays, on a closed
        // connection, until a later reconnect succeeds.
    }
}

void TClientModule1::ReconnectAfterFailure(int generation)
{
    if (isShutDown())
        return;
    // A reconnect under way is waited for and its outcome looked at: a call
    // it cut off must not close the connection it has just opened (and the
    // call sent on it since).
    std::lock_guard connectLock(m_connectMutex);
    // Example: a call began at generation 4; another thread reconnected (count 5) and the
    // connection is open, so this returns. An unchanged count or a closed connection reconnects.
    if (m_connectCount.load() != generation && SQLConnection1.Connected())
        return;
    connectLocked();
}

std::shared_ptr<TServerMethods1Client> TClientModule1::ServerProxy() const
{
    std::lock_guard lock(m_mutex);
    return m_serverProxy;
}

std::shared_ptr<TServerMethods1Client> TClientModule1::GetServerMethods1Client()
{
    {
        std::lock_guard lock(m_mutex);
        // Fast path: once made, this proxy is returned as is; connectLocked replaces only
        // m_serverProxy, never this one.
        if (FServerMethods1Client)
            return FServerMethods1Client;
    }
    std::lock_guard connectLock(m_connectMutex);
    // Opens only when closed; unlike connectLocked, a failing Open here propagates to the caller.
    if (!SQLConnection1.Connected()) {
        SQLConnection1.Params = connectionParams();
        SQLConnection1.Open();
    }
    auto proxy = std::make_shared<TServerMethods1Client>(SQLConnection1.session(), FInstanceOwner);
    std::lock_guard lock(m_mutex);
    // A caller that waited on m_connectMutex while another stored a proxy has built one anyway;
    // this check keeps the first and drops the second.
    if (!FServerMethods1Client)
        FServerMethods1Client = std::move(proxy);
    return FServerMethods1Client;
}

void TClientModule1::shutdown()
{
    // Set before taking m_connectMutex: a connect already inside finishes first and this close
    // follows it, and a later one returns at its own check.
    m_shutDown.store(true, std::memory_order_release);
    {
        std::lock_guard connectLock(m_connectMutex);
        SQLConnection1.Close();
    }
    std::unique_lock lock(m_threadMutex);
    // Waits until the count reaches zero or three seconds pass, whichever comes first.
    m_threadsDone.wait_for(lock, kShutdownWait, [this] { return m_threads == 0; });
}

void TClientModule1::threadStarted()
{
    std::lock_guard lock(m_threadMutex);
    ++m_threads;
}

void TClientModule1::threadFinished()
{
    std::lock_guard lock(m_threadMutex);
    // Wakes shutdown only at zero, the condition its wait tests.
    if (--m_threads == 0)
        m_threadsDone.notify_all();
}

int TClientModule1::runningThreads() const
{
    std::lock_guard lock(m_threadMutex);
    return m_threads;
}
