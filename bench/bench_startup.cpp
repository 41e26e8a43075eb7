// From the start of a process to the sign-in page loaded: the client (the
// splash, the main window, its start sequence and the personal centre that
// sends a signed-out visitor to the sign-in page) beside a bare
// QWebEngineView loading the same page.  Each run is a process of its own
// (the web engine starts once per process), the two kinds interleaved.
//
//   build/dev/bench/bench_startup [runs]

#include "benchsupport.h"
#include "serviceprocess.h"
#include "web/tchromium.h"
#include "core/server/tclientmodule1.h"
#include "app/tform_pc_start.h"
#include "app/tform_windows_main.h"
#include "web/webshell.h"
#include "core/web/weburls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The child: runs one start and prints "loaded" when the sign-in page is there.
int runChild(QApplication &app, const QString &kind, int appPort, const QString &webBase)
{
    SetWebBaseUrl(webBase);
    const auto signIn = [&app](const QUrl &url) {
        if (IsSignInPage(url.toString())) {
            std::printf("loaded\n");
            std::fflush(stdout);
            app.quit();
        }
    };
    if (kind == QLatin1String("bare")) {
        QWebEngineView view;
        view.resize(1280, 720);
        QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) { signIn(view.url()); });
        view.show();
        view.load(QUrl(PersonalCentreUrl()));
        return app.exec();
    }
    QTemporaryDir settings;
    TForm_pc_start splash;
    TForm_windows_main window;
    auto module = std::make_shared<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), appPort);
    window.setClientModule(module);
    window.setSettingsFolder(settings.path());
    window.setSplash(&splash);
    splash.setMainWindow(&window);
    QObject::connect(window.web()->chrmfmx_grzx, &QWebEngineView::loadFinished,
                     [&](bool) { signIn(window.web()->chrmfmx_grzx->url()); });
    QTimer::singleShot(0, &splash, &QWidget::show);
    const int code = app.exec();
    module->shutdown();
    return code;
}

// The time to the sign-in page, or none when the child never got there.
std::optional<double> runOnce(const QString &kind, const ServiceProcess &service)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer t;
    t.start();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), kind, QString::number(service.appPort()), service.webBase()});
    bool loaded = false;
    while (!loaded && child.waitForReadyRead(60000))
        loaded = child.readAllStandardOutput().contains("loaded");
    const double ms = t.nsecsElapsed() / 1e6;
    child.kill();
    child.waitForFinished();
    if (!loaded) {
        std::fprintf(stderr, "bench: a %s run did not reach the sign-in page\n", qPrintable(kind));
        return std::nullopt;
    }
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.value(1) == QLatin1String("--child"))
        return runChild(app, args.value(2), args.value(3).toInt(), args.value(4));

    const int runs = args.size() > 1 ? std::max(1, args.value(1).toInt()) : 5;
    const bench::LoadReport load;
    ServiceProcess service;
    bench::Samples client, bare, ratio;
    runOnce(QStringLiteral("bare"), service); // the engine's files into the disk cache
    for (int i = 0; i < runs; ++i) {
        const std::optional<double> b = runOnce(QStringLiteral("bare"), service);
        const std::optional<double> c = runOnce(QStringLiteral("client"), service);
        bare.add(b);
        client.add(c);
        ratio.add(b && c ? std::optional<double>(*c / *b) : std::nullopt);
    }
    std::printf("start to sign-in page loaded, %d runs each, interleaved:\n", runs);
    std::printf("  client    ms %s\n", qPrintable(client.describe(0)));
    std::printf("  bare view ms %s\n", qPrintable(bare.describe(0)));
    std::printf("  ratio (per pair) %s\n", qPrintable(ratio.describe()));
    return ratio.empty() ? 1 : 0;
}
