// The client as a process: SIGTERM (a session logout), SIGINT (Ctrl+C) and
// SIGHUP (the terminal closed) close it as its close button does.

#include "serviceprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// The processes `pid` started (the web engine's helpers).
QList<qint64> childProcesses(qint64 pid)
{
    QList<qint64> found;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + QStringLiteral("/children")));
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &child : file.readAll().split(' '))
                if (child.trimmed().toLongLong() > 0)
                    found << child.trimmed().toLongLong();
    }
    return found;
}

// Gone, or ended and waiting for its parent to collect it.
bool ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype state = text.lastIndexOf(')') + 2; // after "pid (name) "
    return state < text.size() && (text[state] == 'Z' || text[state] == 'X');
}

} // namespace

class TestQuitSignals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signalClosesOrderly_data();
    void signalClosesOrderly();
};

void TestQuitSignals::signalClosesOrderly_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// The client ends through its window's close: exit code 0 from the event
// loop that the close ends, not death by the signal, and the web engine's
// processes end with it.
void TestQuitSignals::signalClosesOrderly()
{
    QFETCH(int, signal);
    ServiceProcess service;
    QVERIFY(service.isRunning());
    QTemporaryDir settings;
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QStringLiteral(QUILLMOOR_CLIENT),
                 {QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1").arg(service.appPort()),
                  QStringLiteral("--web-base"), service.webBase(), QStringLiteral("--settings-dir"), settings.path()});
    QVERIFY(client.waitForStarted());
    // Started: the start sequence has written the settings file and the
    // personal centre's page has its renderer.
    const QString appInfo = QDir(settings.path()).filePath(QStringLiteral("AppInfo.ini"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(appInfo) && !childProcesses(client.processId()).isEmpty(), 60000);
    const QList<qint64> helpers = childProcesses(client.processId());

    ::kill(pid_t(client.processId()), signal);
    QVERIFY(client.waitForFinished(15000));
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.exitCode(), 0);
    for (const qint64 helper : helpers)
        QTRY_VERIFY2_WITH_TIMEOUT(ended(helper), qPrintable(QString::number(helper)), 10000);
}

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "tst_quitsignals.moc"
