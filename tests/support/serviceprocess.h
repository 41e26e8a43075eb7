#pragma once

// Starts the stand-in service on ephemeral loopback ports for one test and
// steers it through its admin endpoint.

#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class ServiceProcess
{
public:
    explicit ServiceProcess(const QStringList &extraArguments = {});
    ~ServiceProcess();

    bool isRunning() const { return m_appPort > 0 && m_restPort > 0; }
    // The application server: DataSnap's TCP/IP protocol, and REST (with the
    // admin endpoint) on a port of its own.
    int appPort() const { return m_appPort; }
    int restPort() const { return m_restPort; }
    QString webBase() const { return m_webBase; }
    QString dataFolder() const { return m_data.path(); }

    // Faults as the service's --fault flag writes them ("hang", "error@2", ...).
    void setFault(const QString &method, const QString &fault);
    void clearFaults();
    void expireSessions();
    void clearLog();
    // Every call received: {"method": "TServerMethods1.X", "params": [...]}.
    QJsonArray callLog();
    // The names of the calls received, without the class name.
    QStringList calledMethods();
    // Every TCP/IP message received: {"connection", "message", "method", "handle"}.
    QJsonArray wireLog();

private:
    QByteArray admin(const QString &pathAndQuery);

    QTemporaryDir m_data;
    QProcess m_process;
    int m_appPort = -1;
    int m_restPort = -1;
    QString m_webBase;
};

// A loopback port on which nothing listens.
int UnusedLoopbackPort();

// A loopback port kept free for the test: bound, not listening (a connection
// is refused), so that no other process is given it meanwhile; the
// descriptor, to be closed just before the test's own server takes the port.
int ReserveLoopbackPort(int &port);

// A plain listening socket on a free loopback port, for a test's own peer
// that plays a server byte by byte; the descriptor, and the port in `port`.
int ListenOnLoopback(int &port);
