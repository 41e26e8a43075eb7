/*
 * Reads this process's resident memory from /proc/self/status and resets its peak through
 * /proc/self/clear_refs. Each figure is parsed from a line such as "VmRSS:\t  12345 kB", which
 * gives 12345.
 */
#include "memoryfigures.h"

#include <QByteArray>
#include <QFile>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A figure of /proc/self/status ("VmRSS", "VmHWM"), in KiB.
qint64 statusKiB(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    // If the file cannot be opened, the figure is 0.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = status.readAll();
    const qsizetype at = text.indexOf(QByteArray(key + ':')) + key.size() + 1;
    return text.mid(at, text.indexOf('\n', at) - at).trimmed().split(' ').first().toLongLong();
}

} // namespace

void ReturnFreeHeapPages()
{
#if defined(__GLIBC__)
    // Only glibc has malloc_trim; with other C libraries this does nothing.
    malloc_trim(0);
#endif
}

qint64 ResetPeakMemoryKiB()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // resets the peak to the current figure
    return statusKiB("VmRSS");
}

qint64 PeakMemoryKiB()
{
    return statusKiB("VmHWM");
}
