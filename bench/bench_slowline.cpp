// What a user on a slow line or with a loaded server waits for: a page
// request at the program's timing against a server that needs 6 s for its
// first byte and against kuaiji's 478 KB of favourites at 64 KB/s, beside
// the same requests answered at once, rounds interleaved; then a call whose
// answer never ends (blanks, metadata messages) beside a normal call: the
// time to its error and the peak memory it took.
//
//   build/dev/bench/bench_slowline [rounds]

#include "benchsupport.h"
#include "core/rules/cardrules.h"
#include "memoryfigures.h"
#include "core/server/requestrunner.h"
#include "serviceprocess.h"
#include "core/server/tclientmodule1.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

namespace {

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    f.open(QIODevice::ReadOnly);
    return f.readAll().split(' ').mid(0, 3).join(' ');
}

struct Case
{
    const char *label;
    UserListCall request;
    const char *method;
    const char *fault; // "" for the reference
    qint32 appid, userid;
};

void requestRound(ServiceProcess &service, const Case &c)
{
    auto module = std::make_shared<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), service.appPort());
    module->ConnectAppServer();
    service.clearFaults();
    if (*c.fault)
        service.setFault(QLatin1String(c.method), QLatin1String(c.fault));
    service.clearLog();
    // The list request as the collection pages run it.
    const RequestWork work = [&c](TClientModule1 &m, std::any &records) {
        records = FetchUserList(m, c.request, c.appid, c.userid);
    };
    QElapsedTimer clock;
    clock.start();
    auto state = StartRequest(module, work, RequestTiming());
    while (!state->finished())
        QThread::msleep(5);
    std::printf("  %-34s %8.2f s  %s, %d attempt(s), %d forced reconnect(s), server asked %lld time(s)\n", c.label,
                clock.elapsed() / 1000.0, state->ThreadDataFlg.load() ? "loaded" : "NOT LOADED",
                state->attempts.load(), state->watcherReconnects.load(),
                static_cast<long long>(service.calledMethods().count(QLatin1String(c.method))));
    std::fflush(stdout);
    module->shutdown();
}

void endlessRound(ServiceProcess &service, const char *label, const char *fault)
{
    auto module = std::make_shared<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), service.appPort());
    module->ConnectAppServer();
    service.clearFaults();
    if (*fault)
        service.setFault(QStringLiteral("GetUserFav"), QLatin1String(fault));
    const qint64 before = ResetPeakMemoryKiB();
    QElapsedTimer clock;
    clock.start();
    QString outcome = QStringLiteral("answered");
    try {
        module->ServerProxy()->GetUserFav(19851, 1236);
    } catch (const std::exception &error) {
        outcome = QString::fromUtf8(error.what());
    }
    std::printf("  %-34s %8.2f s  peak +%.1f MiB  (%s)\n", label, clock.elapsed() / 1000.0,
                (PeakMemoryKiB() - before) / 1024.0, qPrintable(outcome.left(60)));
    std::fflush(stdout);
    module->shutdown();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::LoadReport load;
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 2;
    ServiceProcess service;
    if (!service.isRunning())
        return 1;
    std::printf("load average before: %s\n", loadAverage().constData());
    const Case cases[] = {
        {"notes, answered at once", &TServerMethods1Client::GetUserNote, "GetUserNote", "", 10218, 1234},
        {"notes, first byte after 6 s", &TServerMethods1Client::GetUserNote, "GetUserNote", "delay:6000", 10218, 1234},
        {"kuaiji's favourites, at once", &TServerMethods1Client::GetUserFav, "GetUserFav", "", 19851, 1236},
        {"kuaiji's favourites at 64 KB/s", &TServerMethods1Client::GetUserFav, "GetUserFav", "slow:65536", 19851, 1236},
    };
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d: a page request at the program's timing\n", round);
        for (const Case &c : cases)
            requestRound(service, c);
        std::printf("round %d: one call (kuaiji's favourites, 478 KB)\n", round);
        endlessRound(service, "normal answer", "");
        endlessRound(service, "blanks without end", "blanks");
        endlessRound(service, "metadata messages without end", "metadata");
    }
    std::printf("load average after: %s\n", loadAverage().constData());
    return 0;
}
