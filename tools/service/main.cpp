// quillmoor-service: the stand-in online service the client runs against on
// loopback — the application server (DataSnap's TCP/IP protocol, and its REST
// messaging protocol on a second port) and the web site, backed by an SQLite
// file seeded on first start.

#include "appserver.h"
#include "store.h"
#include "tcpappserver.h"
#include "website.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <csignal>
#include <cstdlib>
#include <cstdio>

namespace {

// Printed verbatim for --help. The listener lines and "ready" it promises are the ones main prints
// further down, in the same order, so a test harness can wait for "ready" and read the ports from
// the lines above it.
const char *kHelp = R"(Usage: quillmoor-service [options]

The stand-in online service of the Quillmoor client, on 127.0.0.1 only.

  --data DIR          folder of the SQLite data file (default ./quillmoor-data);
                      created and seeded on first start
  --reset             throw the data away and seed it anew
  --port N            application server port, DataSnap TCP/IP protocol
                      (default 21100; 0 = any free port)
  --rest-port N       application server port, REST messaging protocol, and the
                      admin endpoint (default 21101; 0 = any free port)
  --web-port N        web site port (default 21180; 0 = any free port)
  --fault M=KIND      inject a fault into every call of method M (repeatable);
                      KIND is delay:MS, hang[:MS], error, false, null, malformed,
                      wrongclass or reset, optionally followed by @COUNT
                      (only the next COUNT calls); on TCP/IP also slow:BPS
                      (the answer at BPS bytes a second), blanks[:MS] (blanks
                      without end, one every MS ms) or metadata (metadata
                      messages without end).  M=handshake with KIND
                      filter[:NAME] makes the TCP/IP listener impose a transport
                      filter (ZLibCompression by default; PC1, RSA or any name);
                      M=connect with delay:MS slows down its login answer
  --ascii-json        write REST answers as ASCII with \uXXXX and \/ escapes
                      (TCP/IP answers always are, as the real server writes them)
  --online-count N    the answer of GetOnlineCount (default 1286)
  --update-url URL    the answer of GetUpdate for older clients (default: none)
  --offer-update      answer GetUpdate with the address of a small updater
                      program this service serves (it writes updater-ran.txt
                      into its working folder)
  --update-fault KIND serve the updater as an error page (errorpage) or cut
                      off half way (truncated)
  --help              this text

On start it prints one line per listener:
  app-server 127.0.0.1:PORT
  app-server-rest 127.0.0.1:PORT
  web-site http://127.0.0.1:PORT/
and then "ready".

Admin endpoint (REST port, loopback, for tests):
  GET /admin/log                        every call received, as JSON
  GET /admin/wire                       every TCP/IP message received (connect,
                                        prepare, execute, command_close, ...)
  GET /admin/log/clear                  forget the calls
  GET /admin/fault?method=M&fault=KIND  inject a fault (KIND as above)
  GET /admin/faults/clear               remove every fault; hanging calls end
  GET /admin/sessions/expire            forget every session (clients must
                                        authenticate again)

Demo accounts: demo / demo123 (subject 10218), student / 123456 (no subject),
kuaiji / 123456 (subject 19851, 1000 favourites).
)";

// Reports a command-line or startup problem on standard error and gives exit status 2, which main
// returns directly, so the process ends instead of serving.
int fail(const char *message)
{
    std::fprintf(stderr, "quillmoor-service: %s (see --help)\n", message);
    return 2;
}

} // namespace

// Parses the options, builds the store and the three loopback listeners, announces them on
// standard output, then parks the main thread until SIGINT or SIGTERM; there is no app.exec() call
// here.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString data = QStringLiteral("quillmoor-data");
    bool reset = false;
    int port = 21100;
    int restPort = 21101;
    int webPort = 21180;
    AppServer::Options options;
    QList<QPair<QString, Fault>> faults;
    bool offerUpdate = false;
    WebSite::UpdaterMode updaterMode = WebSite::UpdaterMode::Normal;
    // Options are taken in order and a later repeat wins, except --fault, which accumulates; the
    // first unknown option ends the process with status 2.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // Consumes the following argument when there is one. At the end of the list it yields an
        // empty string, so a trailing --port becomes toInt() of an empty string, which is 0,
        // meaning any free port, and a trailing --data fails the empty-folder check below.
        auto next = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--help")) {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == QLatin1String("--data")) {
            data = next();
        } else if (a == QLatin1String("--reset")) {
            reset = true;
        } else if (a == QLatin1String("--port")) {
            port = next().toInt();
        } else if (a == QLatin1String("--rest-port")) {
            restPort = next().toInt();
        } else if (a == QLatin1String("--web-port")) {
            webPort = next().toInt();
        } else if (a == QLatin1String("--ascii-json")) {
            options.asciiJson = true;
        } else if (a == QLatin1String("--online-count")) {
            options.onlineCount = next();
        } else if (a == QLatin1String("--update-url")) {
            options.updateUrl = next();
        } else if (a == QLatin1String("--offer-update")) {
            offerUpdate = true;
        } else if (a == QLatin1String("--update-fault")) {
            const QString kind = next();
            if (kind == QLatin1String("errorpage"))
                updaterMode = WebSite::UpdaterMode::ErrorPage;
            else if (kind == QLatin1String("truncated"))
                updaterMode = WebSite::UpdaterMode::Truncated;
            else
                return fail("--update-fault needs errorpage or truncated");
        } else if (a == QLatin1String("--fault")) {
            const QString spec = next();
            // For Login=delay:500, eq is 5, the method is Login and ParseFault sees delay:500. eq
            // must be above 0, so a spec without "=" or with an empty method name is rejected
            // without asking ParseFault.
            const qsizetype eq = spec.indexOf(QLatin1Char('='));
            const auto fault = eq > 0 ? ParseFault(spec.mid(eq + 1)) : std::nullopt;
            if (!fault)
                return fail("--fault needs METHOD=KIND");
            faults.append({spec.left(eq), *fault});
        } else {
            return fail("unknown option");
        }
    }
    if (data.isEmpty())
        return fail("--data needs a folder");

    // The listeners stop cleanly on SIGINT and SIGTERM.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocking happens before any listener is created, so any thread started afterwards inherits
    // the mask. The two signals then stay pending for the sigwait below instead of ending the
    // process through their default action.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The folder is made absolute once, so the store's file stays put even if the working folder
    // changes later; --reset is passed on for the store to act on.
    Store store(QDir(data).absolutePath(), reset);
    AppServer appServer(store, options);
    // Faults from the command line are installed before any listener starts, so the very first
    // call already sees them.
    for (const auto &[method, fault] : faults)
        appServer.setFault(method, fault);
    TcpAppServer tcpServer(appServer);
    // start returns the port actually bound, which differs from the requested one when 0 asked for
    // any free port, and a negative value on failure.
    const int boundPort = tcpServer.start(QStringLiteral("127.0.0.1"), port);
    if (boundPort < 0)
        return fail("cannot listen on the application server port");
    std::printf("app-server 127.0.0.1:%d\n", boundPort);
    const int boundRestPort = appServer.start(QStringLiteral("127.0.0.1"), restPort);
    if (boundRestPort < 0)
        return fail("cannot listen on the REST port");
    std::printf("app-server-rest 127.0.0.1:%d\n", boundRestPort);
    WebSite webSite(store);
    const int boundWebPort = webSite.start(QStringLiteral("127.0.0.1"), webPort);
    if (boundWebPort < 0)
        return fail("cannot listen on the web site port");
    std::printf("web-site http://127.0.0.1:%d/\n", boundWebPort);
    // This must follow the web site's start, because the update address embeds boundWebPort, the
    // real port even when --web-port 0 was given.
    if (offerUpdate) {
        // A stand-in updater: it only leaves a mark in its working folder.
        webSite.setUpdater("#!/bin/sh\necho \"Quillmoor updater started in $(pwd)\" > updater-ran.txt\n",
                           updaterMode);
        appServer.setUpdateUrl(QStringLiteral("http://127.0.0.1:%1/update/Quillmoor_update.exe").arg(boundWebPort));
    }
    std::printf("ready\n");
    // Flushed explicitly because standard output to a pipe is block-buffered, and a reader waiting
    // for "ready" would otherwise see nothing.
    std::fflush(stdout);

    int signal = 0;
    // The main thread blocks here until SIGINT or SIGTERM arrives; the signal's number lands in
    // signal and is not looked at.
    sigwait(&stopSignals, &signal);
    // Every change is committed when its call answers, so the process may end
    // at once instead of waiting out the clients' keep-alive connections.
    std::fflush(stdout);
    // std::_Exit runs no destructors and no atexit handlers, so the store's sqlite3_close never
    // runs; it also need not flush streams, hence the flush just before.
    std::_Exit(0);
}
