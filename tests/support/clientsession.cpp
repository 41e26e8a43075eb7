/*
 * Helpers for driving the real client in tests: they start its splash and main windows against a
 * service process, wait for the personal-centre sign-in page to load, and fill and submit its
 * form. Page scripts are run through EvaluateScript, which turns the asynchronous runJavaScript
 * callback into a blocking call with a timeout. Call StartClient first, then WaitForSignInPage,
 * then SubmitSignIn.
 */
#include "clientsession.h"
#include "web/webshell.h"

#include "serviceprocess.h"
#include "web/tchromium.h"
#include "core/server/tclientmodule1.h"
#include "app/tform_pc_start.h"
#include "app/tform_windows_main.h"
#include "core/web/weburls.h"

#include <QTest>
#include <QWebEnginePage>

#include <memory>

QVariant EvaluateScript(TChromium *browser, const QString &script)
{
    // Shared with the callback: a page that does not answer in time (its
    // renderer ended) calls it later, at the latest when the page goes.
    struct Answer
    {
        QVariant result;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    browser->page()->runJavaScript(script, [answer](const QVariant &v) {
        answer->result = v;
        answer->done = true;
    });
    // qWaitFor keeps processing events, so the callback can run; after 5 s without an answer the
    // result is an invalid QVariant.
    if (!QTest::qWaitFor([&] { return answer->done; }, 5000))
        return {};
    return answer->result;
}

bool StartClient(const ServiceProcess &service, const QString &settingsFolder,
                 std::unique_ptr<TForm_pc_start> &splash, std::unique_ptr<TForm_windows_main> &main)
{
    splash = std::make_unique<TForm_pc_start>();
    main = std::make_unique<TForm_windows_main>();
    auto module = std::make_shared<TClientModule1>();
    // The module must point at the service before it is handed to the main window and the splash
    // is shown.
    module->setServer(QStringLiteral("127.0.0.1"), service.appPort());
    main->setClientModule(module);
    main->setSettingsFolder(settingsFolder);
    main->setSplash(splash.get());
    // Splash and main window refer to each other only through raw pointers; the caller's
    // unique_ptrs own both.
    splash->setMainWindow(main.get());
    splash->show();
    // Succeeds when, within 20 s, the main window is showing and the splash has closed.
    return QTest::qWaitFor([&] { return main->isVisible() && !splash->isVisible(); }, 20000);
}

bool WaitForSignInPage(TForm_windows_main &main)
{
    // The personal centre sends a signed-out visitor to the sign-in page,
    // whose fields are filled when it has loaded.
    return QTest::qWaitFor([&] { return IsSignInPage(main.web()->chrmfmx_grzx->mainFrameUrl().toString()); }, 20000) &&
           QTest::qWaitFor([&] {
               // While the page is still loading, or a script times out, the result is not
               // "function", so polling continues until the 10 s limit.
               return EvaluateScript(main.web()->chrmfmx_grzx, QStringLiteral("typeof jQuery")).toString() ==
                      QLatin1String("function");
           }, 10000);
}

bool SubmitSignIn(TForm_windows_main &main, const QString &name, const QString &password, bool remember)
{
    // The trailing "true;" gives the script a true result only when every statement ran; a missing
    // field throws before it, and the function returns false.
    const QString script = QStringLiteral("document.getElementById('username').value = '%1';"
                                          "document.getElementById('password').value = '%2';"
                                          "document.getElementById('chkRememberPass').checked = %3;"
                                          "$('#loginform').submit(); true;")
                               .arg(JsStringContent(name), JsStringContent(password),
                                    remember ? QStringLiteral("true") : QStringLiteral("false"));
    return EvaluateScript(main.web()->chrmfmx_grzx, script).toBool();
}
