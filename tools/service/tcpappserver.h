#pragma once

// The stand-in application server on DataSnap's TCP/IP protocol, as a
// server deployed on port 211 answers: the filter handshake (no filter, or
// the filter a "handshake" fault imposes), "connect" with the credentials,
// "prepare" with handles from 0 per connection and the methods' parameter
// types, "execute" with binary rows, "command_close" and "disconnect"
// without an answer, errors one closing brace short.  The methods, their
// faults and the call log are the AppServer's; every message is also
// written to its wire log.

#include <QString>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class AppServer;

class TcpAppServer
{
public:
    explicit TcpAppServer(AppServer &methods);
    ~TcpAppServer();

    // Binds host:port (0 = any free port) and accepts on a thread of its own.
    // Returns the bound port, or -1.
    int start(const QString &host, int port);
    // Stops accepting, ends every connection and waits for their threads.
    void stop();

private:
    class Connection;
    void acceptLoop();

    AppServer &m_methods;
    int m_listenFd = -1;
    std::thread m_acceptThread;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    struct Worker
    {
        std::shared_ptr<Connection> connection;
        std::thread thread;
    };
    // Joins the threads of connections that have ended.
    void reap();
    std::list<Worker> m_workers;
    int m_nextConnection = 1;
};
