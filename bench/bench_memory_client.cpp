// The client side of bench_memory: signs in as demo, visits every page,
// goes home and prints the memory of this process and the web engine
// processes it started ("home PSS-KiB renderers"), then once more on the
// personal centre ("grzx ...").  With --keep every browser keeps its last
// page (the reference).  Run by bench_memory, not by hand.

#include "benchsupport.h"
#include "widgets/busyindicator.h"
#include "clientsession.h"
#include "serviceprocess.h"
#include "core/server/session.h"
#include "web/tchromium.h"
#include "core/server/tclientmodule1.h"
#include "app/tform_pc_start.h"
#include "app/tform_windows_main.h"
#include "widgets/timage.h"
#include "web/webshell.h"
#include "core/web/weburls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// PSS in KiB of one process (0 when it is gone).
qint64 pssKiB(const QString &pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : rollup.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// This process and all its descendants: PSS summed, renderers counted.
void measureTree(qint64 &pss, int &renderers)
{
    QHash<QString, QStringList> children;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        children[QString::fromLatin1(fields.value(1))].append(pid);
    }
    // Renderers are forked by the engine's zygote without a new command
    // line: a zygote's child is a renderer.  The stand-in service is not
    // the client's.
    const auto argsOf = [](const QString &pid) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        return cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
    };
    QList<std::pair<QString, bool>> todo{{QString::number(QCoreApplication::applicationPid()), false}};
    pss = 0;
    renderers = 0;
    while (!todo.isEmpty()) {
        const auto [pid, parentIsZygote] = todo.takeLast();
        const QByteArray args = argsOf(pid);
        if (args.contains("quillmoor-service"))
            continue;
        pss += pssKiB(pid);
        if (qEnvironmentVariableIsSet("BENCH_DEBUG"))
            std::fprintf(stderr, "%s %lld KiB %s\n", qPrintable(pid), pssKiB(pid), args.left(60).replace('\0', ' ').constData());
        const bool zygote = args.contains("--type=zygote");
        if (zygote && parentIsZygote)
            ++renderers;
        for (const QString &child : children.value(pid))
            todo.append({child, zygote});
    }
}

bool visit(TForm_windows_main &main, const char *name)
{
    const auto idle = [&] { return !main.busyIndicator()->isShown(); };
    if (!bench::WaitUntil(idle, 20000))
        return false;
    main.Layout_homeClick(main.navIcon(QLatin1String(name)));
    if (!bench::WaitUntil(idle, 20000))
        return false;
    bench::RunEventsFor(300); // the page's own scripts and pictures
    return true;
}

void report(const char *where)
{
    qint64 pss = 0;
    int renderers = 0;
    measureTree(pss, renderers);
    std::printf("%s %lld %d\n", where, pss, renderers);
}

int runClient(bool keep)
{
    ServiceProcess service;
    SetWebBaseUrl(service.webBase());
    QTemporaryDir settings;
    std::unique_ptr<TForm_pc_start> splash;
    std::unique_ptr<TForm_windows_main> main;
    if (!StartClient(service, settings.path(), splash, main))
        return 1;
    main->web()->setRestingBrowsers(!keep);
    if (!WaitForSignInPage(*main) || !WaitForSignInPage(*main) ||
        !SubmitSignIn(*main, QStringLiteral("demo"), QStringLiteral("demo123"), false)) {
        std::fprintf(stderr, "bench: no sign-in\n");
        return 1;
    }
    if (!bench::WaitUntil([&] { return main->session().TestAppId() > 0 && main->findChild<QStackedWidget *>(QStringLiteral("tbc_Client"))->currentWidget()->objectName() == QLatin1String("tbtm_home"); }, 20000))
        return 1;
    for (const char *name : {"zjlx", "mnkc", "sjlx", "kszn", "wdbj", "wdsc", "ctcz", "tjfx", "stcz", "grzx", "home"})
        if (!visit(*main, name))
            return 1;
    // The browsers of pages that load anew at each visit rest once left.
    TWebShell *web = main->web();
    if (!keep && !bench::WaitUntil([&] { return web->chrmfmx_Test->isResting() && web->chrmfmx_tjfx->isResting() && web->chrmfmx_grzx->isResting(); }, 10000))
        return 1;
    bench::RunEventsFor(300);
    report("home");
    if (!visit(*main, "grzx"))
        return 1;
    report("grzx");
    if (qEnvironmentVariableIsSet("BENCH_DEBUG"))
        for (TChromium *b : main->findChildren<TChromium *>())
            std::fprintf(stderr, "%s renderer %lld, %s\n", qPrintable(b->objectName()), b->page()->renderProcessPid(),
                         qPrintable(b->url().toString().left(70)));
    main->clientModule()->shutdown();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    return runClient(QCoreApplication::arguments().contains(QStringLiteral("--keep")));
}
