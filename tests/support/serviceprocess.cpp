/*
 * Runs the service executable as a child process with every port set to 0, reads the ports it
 * chose from its standard output, and stops it on destruction. Tests steer the running service
 * through HTTP GETs to its admin paths on the REST port. The free functions prepare loopback
 * sockets and ports for tests that run their own peers.
 */
#include "serviceprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QUrl>

#include <httplib.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/prctl.h>

ServiceProcess::ServiceProcess(const QStringList &extraArguments)
{
    QStringList args = {QStringLiteral("--data"), m_data.path(), QStringLiteral("--port"),
                        QStringLiteral("0"), QStringLiteral("--rest-port"), QStringLiteral("0"),
                        QStringLiteral("--web-port"), QStringLiteral("0")};
    args += extraArguments;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The service goes with the test, even when the test crashes.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The executable path is fixed when the build defines QUILLMOOR_SERVICE.
    m_process.start(QStringLiteral(QUILLMOOR_SERVICE), args);
    if (!m_process.waitForStarted(10000))
        return;
    QByteArray seen;
    // Output is read until "ready" appears or no data arrives for 30 s; if the service never
    // starts, the ports stay -1 and isRunning() is false.
    while (!seen.contains("ready\n") && m_process.waitForReadyRead(30000))
        seen += m_process.readAllStandardOutput();
    for (const QByteArray &line : seen.split('\n')) {
        if (line.startsWith("app-server "))
            m_appPort = line.mid(line.lastIndexOf(':') + 1).toInt();
        else if (line.startsWith("app-server-rest "))
            m_restPort = line.mid(line.lastIndexOf(':') + 1).toInt();
        else if (line.startsWith("web-site "))
            m_webBase = QString::fromUtf8(line.mid(9));
    }
}

ServiceProcess::~ServiceProcess()
{
    m_process.terminate();
    // The service gets 5 s to end after SIGTERM before it is killed.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QByteArray ServiceProcess::admin(const QString &pathAndQuery)
{
    httplib::Client client("127.0.0.1", m_restPort);
    client.set_connection_timeout(5, 0);
    auto result = client.Get(pathAndQuery.toStdString());
    // A failed connection gives an empty array, which the log readers turn into an empty JSON
    // array.
    return result ? QByteArray::fromStdString(result->body) : QByteArray();
}

void ServiceProcess::setFault(const QString &method, const QString &fault)
{
    // The fault text is percent-encoded because it can hold characters such as '@'.
    admin(QStringLiteral("/admin/fault?method=") + method + QStringLiteral("&fault=") +
          QString::fromLatin1(QUrl::toPercentEncoding(fault)));
}

void ServiceProcess::clearFaults()
{
    admin(QStringLiteral("/admin/faults/clear"));
}

void ServiceProcess::expireSessions()
{
    admin(QStringLiteral("/admin/sessions/expire"));
}

void ServiceProcess::clearLog()
{
    admin(QStringLiteral("/admin/log/clear"));
}

QJsonArray ServiceProcess::callLog()
{
    return QJsonDocument::fromJson(admin(QStringLiteral("/admin/log"))).array();
}

QJsonArray ServiceProcess::wireLog()
{
    return QJsonDocument::fromJson(admin(QStringLiteral("/admin/wire"))).array();
}

QStringList ServiceProcess::calledMethods()
{
    QStringList names;
    for (const QJsonValue &entry : callLog()) {
        const QString method = entry.toObject().value(QLatin1String("method")).toString();
        // "TServerMethods1.GetUserNote" gives "GetUserNote"; a name without a dot is kept whole.
        names.append(method.mid(method.indexOf(QLatin1Char('.')) + 1));
    }
    return names;
}

int ListenOnLoopback(int &port)
{
    // SOCK_CLOEXEC keeps the descriptor out of child processes such as the service.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd, 4);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length);
    // Port 0 lets the kernel choose, so the chosen port is read back with getsockname.
    port = ntohs(a.sin_port);
    return fd;
}

int ReserveLoopbackPort(int &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length);
    port = ntohs(a.sin_port);
    return fd;
}

int UnusedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    // The port is free again after close, but nothing holds it for the test.
    probe.close();
    return port;
}
