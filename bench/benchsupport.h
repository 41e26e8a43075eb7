#pragma once

// What the benchmarks share: waits that run the event loop (the web
// engine's browser side runs on this thread, and a wait that sleeps between
// event passes slows down what it waits for), the load average printed
// around a run, and figures where a failed run is counted as failed, never
// as a number.

#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace bench {

// Runs the event loop until `done` holds, checking it after every event
// pass and at least every millisecond; false after `timeoutMs`.
inline bool WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll, limit;
    poll.setInterval(1);
    limit.setSingleShot(true);
    bool ok = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            ok = true;
            loop.quit();
        }
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    limit.start(timeoutMs);
    loop.exec();
    return ok;
}

// Runs the event loop for `ms` (a settle time, not a wait for something).
inline void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The 1, 5 and 15 minute load averages.
inline QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

inline void PrintLoad(const char *when)
{
    std::printf("load average %s: %s\n", when, qPrintable(LoadAverage()));
    std::fflush(stdout);
}

// Prints the load average now and again when it goes out of scope, so that
// every figure of a run can be read against the machine's load.
struct LoadReport
{
    LoadReport() { PrintLoad("before"); }
    ~LoadReport() { PrintLoad("after"); }
    LoadReport(const LoadReport &) = delete;
    LoadReport &operator=(const LoadReport &) = delete;
};

// The figures of one quantity over the runs: the failed runs are counted
// and left out of the median and the spread.
class Samples
{
public:
    void add(std::optional<double> value)
    {
        if (value)
            m_values.push_back(*value);
        else
            ++m_failed;
    }
    bool empty() const { return m_values.empty(); }
    int failed() const { return m_failed; }
    double median() const { return sorted().at(m_values.size() / 2); }
    double min() const { return sorted().front(); }
    double max() const { return sorted().back(); }

    // "median 1.23 (min 1.10, max 1.40; 9 runs, 1 failed)" or "all 3 runs failed".
    QString describe(int decimals = 2) const
    {
        const auto number = [decimals](double v) { return QString::number(v, 'f', decimals); };
        const QString failed = m_failed ? QStringLiteral(", %1 failed").arg(m_failed) : QString();
        if (m_values.empty())
            return QStringLiteral("all %1 runs failed").arg(m_failed);
        return QStringLiteral("median %1 (min %2, max %3; %4 runs%5)")
            .arg(number(median()), number(min()), number(max()))
            .arg(m_values.size())
            .arg(failed);
    }

private:
    std::vector<double> sorted() const
    {
        std::vector<double> v = m_values;
        std::sort(v.begin(), v.end());
        return v;
    }

    std::vector<double> m_values;
    int m_failed = 0;
};

} // namespace bench
