// Memory of the client after a user has visited every page and is back on
// the home page, and then once more on the personal centre (a web page
// shown): the proportional set size (PSS) of the client and of every web
// engine process it started, summed, with the number of renderer processes.
// Each run is a process of bench_memory_client; the reference run keeps
// every browser's last page (--keep).  This driver maps no Qt GUI or web
// engine library, so it shares no pages with what it measures (PSS splits
// a shared page among the processes that map it); run it with no other
// client or web engine process alive.
//
//   build/dev/bench/bench_memory [runs]

#include "benchsupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

struct Figures {
    double home = 0, grzx = 0;
    QString renderers;
};

// One run of the client; none when it failed (it did not end in time, ended
// with an error or printed no figures), which is reported, never counted.
std::optional<Figures> runClient(bool keep)
{
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_memory_client"),
                 keep ? QStringList{QStringLiteral("--keep")} : QStringList{});
    if (!client.waitForFinished(180000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
        client.kill();
        client.waitForFinished();
        std::fprintf(stderr, "bench: a client run failed (%s)\n", keep ? "reference" : "client");
        return std::nullopt;
    }
    Figures figures;
    bool home = false, grzx = false;
    for (const QByteArray &line : client.readAllStandardOutput().trimmed().split('\n')) {
        const QList<QByteArray> out = line.split(' ');
        bool ok = false;
        const double mib = out.value(1).toDouble(&ok) / 1024.0;
        if (!ok || out.size() != 3)
            continue;
        if (out.value(0) == "home") {
            figures.home = mib;
            home = true;
        } else if (out.value(0) == "grzx") {
            figures.grzx = mib;
            grzx = true;
        }
        figures.renderers += QString::fromLatin1(out.value(2)) + QLatin1Char('/');
    }
    figures.renderers.chop(1);
    if (!home || !grzx) {
        std::fprintf(stderr, "bench: a client run printed no figures (%s)\n", keep ? "reference" : "client");
        return std::nullopt;
    }
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::LoadReport load;
    const int runs = std::max(1, QCoreApplication::arguments().value(1, QStringLiteral("3")).toInt());
    std::printf("memory, PSS of the client and its web engine processes (MiB), %d runs each, interleaved:\n", runs);
    bench::Samples home[2], grzx[2], homeRatio, grzxRatio;
    QString renderers[2];
    for (int run = 0; run < runs; ++run) {
        std::optional<Figures> f[2];
        for (int keep = 0; keep < 2; ++keep) {
            f[keep] = runClient(keep);
            home[keep].add(f[keep] ? std::optional<double>(f[keep]->home) : std::nullopt);
            grzx[keep].add(f[keep] ? std::optional<double>(f[keep]->grzx) : std::nullopt);
            if (f[keep])
                renderers[keep] = f[keep]->renderers;
        }
        homeRatio.add(f[0] && f[1] ? std::optional<double>(f[0]->home / f[1]->home) : std::nullopt);
        grzxRatio.add(f[0] && f[1] ? std::optional<double>(f[0]->grzx / f[1]->grzx) : std::nullopt);
    }
    const char *names[] = {"client (browsers of left pages rest)", "every browser keeps its page (reference)"};
    for (int keep = 0; keep < 2; ++keep) {
        std::printf("  %s, renderers home/个人中心 %s\n", names[keep], qPrintable(renderers[keep]));
        std::printf("    home      MiB %s\n", qPrintable(home[keep].describe(1)));
        std::printf("    个人中心  MiB %s\n", qPrintable(grzx[keep].describe(1)));
    }
    std::printf("  ratio client / reference (per pair): home %s\n", qPrintable(homeRatio.describe()));
    std::printf("                                   个人中心 %s\n", qPrintable(grzxRatio.describe()));
    return homeRatio.empty() ? 1 : 0;
}
