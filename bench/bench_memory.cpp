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

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

struct Figures {
    double home = 0, grzx = 0;
    QString renderers;
};

Figures runClient(bool keep)
{
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_memory_client"),
                 keep ? QStringList{QStringLiteral("--keep")} : QStringList{});
    client.waitForFinished(180000);
    Figures figures;
    for (const QByteArray &line : client.readAllStandardOutput().trimmed().split('\n')) {
        const QList<QByteArray> out = line.split(' ');
        const double mib = out.value(1).toDouble() / 1024.0;
        (out.value(0) == "home" ? figures.home : figures.grzx) = mib;
        figures.renderers += QString::fromLatin1(out.value(2)) + QLatin1Char('/');
    }
    figures.renderers.chop(1);
    return figures;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = std::max(1, QCoreApplication::arguments().value(1, QStringLiteral("3")).toInt());
    std::printf("memory, PSS of the client and its web engine processes (MiB), median of %d runs each, interleaved:\n"
                "  %-44s %12s %12s  %s\n", runs, "", "home", "个人中心", "renderers");
    QList<double> home[2], grzx[2];
    QString renderers[2];
    for (int run = 0; run < runs; ++run)
        for (int keep = 0; keep < 2; ++keep) {
            const Figures f = runClient(keep);
            home[keep] << f.home;
            grzx[keep] << f.grzx;
            renderers[keep] = f.renderers;
        }
    const char *names[] = {"client (browsers of left pages rest)", "every browser keeps its page (reference)"};
    for (int keep = 0; keep < 2; ++keep) {
        QStringList spread;
        for (int i = 0; i < home[keep].size(); ++i)
            spread << QStringLiteral("%1/%2").arg(home[keep].at(i), 0, 'f', 1).arg(grzx[keep].at(i), 0, 'f', 1);
        std::printf("  %-44s %12.1f %12.1f  %s   runs: %s\n", names[keep], median(home[keep]), median(grzx[keep]),
                    qPrintable(renderers[keep]), qPrintable(spread.join(QStringLiteral(", "))));
    }
    return 0;
}
