// A visit of a web page of the client (随机练习, 统计分析, 个人中心): from
// the key press (Ctrl+4, Ctrl+9, Ctrl+-) on the home page until the busy
// indicator is gone, that is the page has loaded; beside the floor, the same
// address loaded into a fresh page of a plain view of the same size on the
// same profile.  Signed in as demo; the two kinds interleaved, round by
// round.
//
//   build/release/bench/bench_visits [rounds]

#include "benchsupport.h"
#include "widgets/busyindicator.h"
#include "clientsession.h"
#include "serviceprocess.h"
#include "core/server/session.h"
#include "web/tchromium.h"
#include "core/server/tclientmodule1.h"
#include "app/tform_pc_start.h"
#include "app/tform_windows_main.h"
#include "web/webshell.h"
#include "core/web/weburls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

using namespace bench;

namespace {

struct WebVisit
{
    const char *label;
    Qt::Key key;
    TChromium *TWebShell::*browser;
    Samples client, plain, ratio;
};

QString currentPage(TForm_windows_main &main)
{
    return main.findChild<QStackedWidget *>(QStringLiteral("tbc_Client"))->currentWidget()->objectName();
}

// Home, settled: its page shown, nothing loading, the left browsers at rest.
bool goHome(TForm_windows_main &main)
{
    // The plain view shown in between took the activation: the shortcuts
    // act in the active window only.
    main.activateWindow();
    if (!WaitUntil([&] { return main.isActiveWindow(); }, 5000)) {
        std::fprintf(stderr, "bench: the window did not become active\n");
        return false;
    }
    QTest::keyClick(&main, Qt::Key_1, Qt::ControlModifier);
    if (!WaitUntil([&] { return !main.busyIndicator()->isShown() && currentPage(main) == QLatin1String("tbtm_home"); },
                   20000)) {
        std::fprintf(stderr, "bench: the home page did not show\n");
        return false;
    }
    // The home page's own request may start a moment later.
    RunEventsFor(150);
    return WaitUntil([&] { return !main.busyIndicator()->isShown(); }, 20000);
}

std::optional<double> clientVisit(TForm_windows_main &main, const WebVisit &visit)
{
    if (!goHome(main))
        return std::nullopt;
    QElapsedTimer t;
    t.start();
    QTest::keyClick(&main, visit.key, Qt::ControlModifier);
    TChromium *browser = main.web()->*visit.browser;
    const bool loaded = WaitUntil([&] { return !main.busyIndicator()->isShown() && !browser->isLoading(); }, 30000);
    const double ms = t.nsecsElapsed() / 1e6;
    // A press that opened nothing (its page at rest has no address) fails too.
    const QString address = browser->mainFrameUrl().toString();
    if (!loaded || browser->lastLoadFailed() || address.isEmpty() || address == QLatin1String("about:blank")) {
        std::fprintf(stderr, "bench: %s did not load (%s)\n", visit.label,
                     qPrintable(browser->mainFrameUrl().toString()));
        return std::nullopt;
    }
    return ms;
}

std::optional<double> plainVisit(QWebEngineView &view, QWebEngineProfile *profile, const QUrl &address)
{
    auto *page = new QWebEnginePage(profile, &view);
    bool done = false, ok = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool success) {
        done = true;
        ok = success;
    });
    view.setPage(page);
    QElapsedTimer t;
    t.start();
    page->load(address);
    const bool finished = WaitUntil([&] { return done; }, 30000);
    const double ms = t.nsecsElapsed() / 1e6;
    view.setPage(nullptr);
    delete page;
    RunEventsFor(150);
    if (!finished || !ok)
        return std::nullopt;
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    const int rounds = std::max(1, QApplication::arguments().value(1, QStringLiteral("9")).toInt());
    const LoadReport load;

    ServiceProcess service;
    SetWebBaseUrl(service.webBase());
    QTemporaryDir settings;
    std::unique_ptr<TForm_pc_start> splash;
    std::unique_ptr<TForm_windows_main> main;
    if (!StartClient(service, settings.path(), splash, main)) {
        std::fprintf(stderr, "bench: the client did not start\n");
        return 1;
    }
    main->activateWindow();
    if (!WaitForSignInPage(*main) || !SubmitSignIn(*main, QStringLiteral("demo"), QStringLiteral("demo123"), false) ||
        !WaitUntil([&] { return main->session().TestAppId() > 0 && currentPage(*main) == QLatin1String("tbtm_home"); }, 20000)) {
        std::fprintf(stderr, "bench: no sign-in\n");
        return 1;
    }

    QWebEngineProfile *profile = main->web()->chrmfmx_grzx->page()->profile();
    QWebEngineView plain;
    plain.setAttribute(Qt::WA_ShowWithoutActivating);
    WebVisit visits[] = {
        {"随机练习 (Ctrl+4)", Qt::Key_4, &TWebShell::chrmfmx_Test, {}, {}, {}},
        {"统计分析 (Ctrl+9)", Qt::Key_9, &TWebShell::chrmfmx_tjfx, {}, {}, {}},
        {"个人中心 (Ctrl+-)", Qt::Key_Minus, &TWebShell::chrmfmx_grzx, {}, {}, {}},
    };
    for (int round = 0; round < rounds; ++round)
        for (WebVisit &visit : visits) {
            const std::optional<double> client = clientVisit(*main, visit);
            TChromium *browser = main->web()->*visit.browser;
            plain.resize(browser->size());
            plain.show();
            const std::optional<double> floor =
                client ? plainVisit(plain, profile, browser->mainFrameUrl()) : std::nullopt;
            plain.hide();
            visit.client.add(client);
            visit.plain.add(floor);
            visit.ratio.add(client && floor ? std::optional<double>(*client / *floor) : std::nullopt);
        }
    std::printf("web page visits, key press to loaded, %d rounds, client and plain view interleaved:\n", rounds);
    for (const WebVisit &visit : visits) {
        std::printf("  %s\n", visit.label);
        std::printf("    client             ms %s\n", qPrintable(visit.client.describe(0)));
        std::printf("    fresh page, plain  ms %s\n", qPrintable(visit.plain.describe(0)));
        std::printf("    ratio (per pair)      %s\n", qPrintable(visit.ratio.describe()));
    }
    main->clientModule()->shutdown();
    return 0;
}
