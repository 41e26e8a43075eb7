// The client's window against the stand-in service when a browser's
// renderer is killed (as the system does when memory runs out): the notice
// that covers the blank page, the page loaded again by itself, the crash
// loop that stops that, and what brings the page back.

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

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <csignal>
#include <sys/types.h>

// What a browser's stopped notice showed when its renderer ended, read at
// that moment (the page may be back before a test could look).
struct NoticeSeen
{
    bool shown = false;
    bool focused = false;
    QString title, button, accessibleName;
};

class TestRendererEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void stoppedPageLoadsAgainByItself_data();
    void stoppedPageLoadsAgainByItself();
    void crashLoopLeavesTheNotice_data();
    void crashLoopLeavesTheNotice();
    void stoppedPracticeOffersItsLaunchAgain_data();
    void stoppedPracticeOffersItsLaunchAgain();

private:
    void signIn();
    // Signed in, shows the page of navigation entry `nav` and returns its
    // browser once it has loaded; signed out, the sign-in page's browser.
    TChromium *openPage(const QString &nav, bool signedIn);
    // Kills the browser's renderer and returns what its notice showed.
    NoticeSeen killRenderer(TChromium *browser);
    void waitUntilLoadedAgain(TChromium *browser, const QString &address, qint64 oldPid);

    // The notice over a browser and its button.
    QWidget *notice(TChromium *browser)
    {
        return browser->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^pnl_.*_tzxy$"))).value(0);
    }
    QPushButton *noticeButton(TChromium *browser)
    {
        return browser->findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^btn_.*_tzxy$"))).value(0);
    }
    QWidget *control(const char *name) { return m_main->findChild<QWidget *>(QLatin1String(name)); }
    void clickNav(const QString &name)
    {
        TImage *icon = m_main->navIcon(name);
        QTest::mouseClick(icon, Qt::LeftButton, {}, icon->rect().center());
    }

    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<QTemporaryDir> m_settings;
    std::unique_ptr<TForm_pc_start> m_splash;
    std::unique_ptr<TForm_windows_main> m_main;
};

void TestRendererEnd::initTestCase()
{
    m_service = std::make_unique<ServiceProcess>();
    QVERIFY(m_service->isRunning());
    SetWebBaseUrl(m_service->webBase());
}

void TestRendererEnd::init()
{
    m_settings = std::make_unique<QTemporaryDir>();
    QVERIFY(StartClient(*m_service, m_settings->path(), m_splash, m_main));
    QVERIFY(WaitForSignInPage(*m_main));
}

void TestRendererEnd::cleanup()
{
    if (m_main) {
        m_main->web()->chrmfmx_grzx->loadAddress(m_service->webBase() + QStringLiteral("user/logout.asp"));
        QTRY_VERIFY_WITH_TIMEOUT(m_main->web()->chrmfmx_grzx->mainFrameUrl().toString().contains(QStringLiteral("login.asp")), 10000);
        m_main->clientModule()->shutdown();
    }
    m_main.reset();
    m_splash.reset();
}

void TestRendererEnd::signIn()
{
    QVERIFY(SubmitSignIn(*m_main, QStringLiteral("kuaiji"), QStringLiteral("123456"), false));
    QTRY_COMPARE_WITH_TIMEOUT(m_main->session().TestAppId(), 19851, 20000);
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
}

TChromium *TestRendererEnd::openPage(const QString &nav, bool signedIn)
{
    TWebShell *web = m_main->web();
    if (!signedIn)
        return web->chrmfmx_grzx; // the sign-in page shows from the start
    signIn();
    if (QTest::currentTestFailed())
        return nullptr;
    clickNav(nav);
    TChromium *browser = nav == QLatin1String("grzx")   ? web->chrmfmx_grzx
                         : nav == QLatin1String("tjfx") ? web->chrmfmx_tjfx
                                                        : web->chrmfmx_Help;
    const auto loaded = [&] {
        return browser->mainFrameUrl().toString().startsWith(m_service->webBase()) && !browser->page()->isLoading() &&
               !control("AniIndicator1")->isVisible();
    };
    return QTest::qWaitFor(loaded, 20000) ? browser : nullptr;
}

NoticeSeen TestRendererEnd::killRenderer(TChromium *browser)
{
    NoticeSeen seen;
    // Connected after the browser's own handler, so it reads the notice as
    // that handler left it.
    const auto read = connect(browser->page(), &QWebEnginePage::renderProcessTerminated, this, [&, browser] {
        QWidget *panel = notice(browser);
        QPushButton *button = noticeButton(browser);
        if (!panel || !button)
            return;
        seen.shown = panel->isVisible() && panel->geometry() == browser->rect();
        seen.title = panel->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^lbl_"))).value(0)->text();
        seen.button = button->text();
        seen.focused = m_main->focusWidget() == button;
        seen.accessibleName = QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Name);
    });
    QSignalSpy ended(browser->page(), &QWebEnginePage::renderProcessTerminated);
    const qint64 pid = browser->page()->renderProcessPid();
    if (pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0)
        ended.wait(10000);
    disconnect(read);
    return seen;
}

// The browser shows `address` again, in a new renderer, with a document.
void TestRendererEnd::waitUntilLoadedAgain(TChromium *browser, const QString &address, qint64 oldPid)
{
    QTRY_VERIFY_WITH_TIMEOUT(browser->mainFrameUrl().toString() == address && !browser->page()->isLoading() &&
                                 browser->page()->renderProcessPid() > 0 &&
                                 browser->page()->renderProcessPid() != oldPid,
                             15000);
    QTRY_VERIFY_WITH_TIMEOUT(!EvaluateScript(browser, QStringLiteral("document.body ? document.body.innerText : ''"))
                                  .toString().isEmpty(), 10000);
    QVERIFY(notice(browser)->isHidden());
}

void TestRendererEnd::stoppedPageLoadsAgainByItself_data()
{
    QTest::addColumn<QString>("nav");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("content"); // a text of the page
    QTest::newRow("sign-in page") << "grzx" << false << "用户登录";
    QTest::newRow("personal centre") << "grzx" << true << "欢迎您";
    QTest::newRow("statistics") << "tjfx" << true << "已答题数";
    QTest::newRow("guide article") << "kszn" << true << "";
}

void TestRendererEnd::stoppedPageLoadsAgainByItself()
{
    QFETCH(QString, nav);
    QFETCH(bool, signedIn);
    QFETCH(QString, content);
    TChromium *browser = openPage(nav, signedIn);
    QVERIFY(browser);
    const QString address = browser->mainFrameUrl().toString();
    const int loads = browser->loadsRequested();
    const qint64 pid = browser->page()->renderProcessPid();

    const NoticeSeen seen = killRenderer(browser);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("页面已停止响应"));
    QCOMPARE(seen.accessibleName, QStringLiteral("页面已停止响应"));
    QCOMPARE(seen.button, QStringLiteral("重新加载"));
    QVERIFY(seen.focused);

    // Loaded once more by itself, at the address it showed.
    waitUntilLoadedAgain(browser, address, pid);
    QCOMPARE(browser->loadsRequested(), loads + 1);
    if (!content.isEmpty())
        QVERIFY(EvaluateScript(browser, QStringLiteral("document.body.innerText")).toString().contains(content));
    if (!signedIn) {
        // Still the page one signs in on: signing in works.
        QVERIFY(WaitForSignInPage(*m_main));
        QVERIFY(SubmitSignIn(*m_main, QStringLiteral("demo"), QStringLiteral("demo123"), false));
        QTRY_COMPARE_WITH_TIMEOUT(m_main->session().UserId(), 1234, 20000);
    }

    // A renderer that ends normally (its page let go on purpose) shows nothing.
    Q_EMIT browser->page()->renderProcessTerminated(QWebEnginePage::NormalTerminationStatus, 0);
    QVERIFY(notice(browser)->isHidden());
    QCOMPARE(browser->loadsRequested(), loads + 1);
}

void TestRendererEnd::crashLoopLeavesTheNotice_data()
{
    QTest::addColumn<QString>("nav");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("recovery");
    QTest::newRow("sign-in page, its entry") << "grzx" << false << "entry";
    QTest::newRow("personal centre, its entry") << "grzx" << true << "entry";
    QTest::newRow("statistics, its entry") << "tjfx" << true << "entry";
    QTest::newRow("statistics, the button") << "tjfx" << true << "button";
    QTest::newRow("statistics, left and opened again") << "tjfx" << true << "leave";
    QTest::newRow("guide article, its entry") << "kszn" << true << "entry";
    QTest::newRow("guide article, the keyboard") << "kszn" << true << "key";
}

// A third end of the renderer within a minute is left with its notice: the
// page is not loaded again by itself; its button, a key on it, the page's
// navigation entry or a later visit bring it back.
void TestRendererEnd::crashLoopLeavesTheNotice()
{
    QFETCH(QString, nav);
    QFETCH(bool, signedIn);
    QFETCH(QString, recovery);
    TChromium *browser = openPage(nav, signedIn);
    QVERIFY(browser);
    const QString address = browser->mainFrameUrl().toString();
    for (int i = 0; i < 2; ++i) {
        const qint64 pid = browser->page()->renderProcessPid();
        QVERIFY(killRenderer(browser).shown);
        waitUntilLoadedAgain(browser, address, pid);
    }
    const int loads = browser->loadsRequested();
    const qint64 pid = browser->page()->renderProcessPid();
    QVERIFY(killRenderer(browser).shown);
    QCoreApplication::processEvents(); // what the end queued has run
    QVERIFY(notice(browser)->isVisible());
    QVERIFY(!browser->page()->isLoading());
    QCOMPARE(browser->loadsRequested(), loads);
    QPushButton *button = noticeButton(browser);
    QCOMPARE(button->text(), QStringLiteral("重新加载"));
    QCOMPARE(m_main->focusWidget(), button);

    if (recovery == QLatin1String("entry")) {
        clickNav(nav);
    } else if (recovery == QLatin1String("leave")) {
        clickNav(QStringLiteral("home"));
        QTRY_VERIFY(!control("AniIndicator1")->isVisible());
        QTRY_VERIFY(browser->isResting());
        clickNav(nav);
    } else if (recovery == QLatin1String("button")) {
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        QTest::keyClick(button, Qt::Key_Space);
    }
    waitUntilLoadedAgain(browser, address, pid);
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    if (!signedIn)
        QVERIFY(WaitForSignInPage(*m_main));
}

void TestRendererEnd::stoppedPracticeOffersItsLaunchAgain_data()
{
    QTest::addColumn<bool>("mockExam"); // launched through the transfer page
    QTest::newRow("random practice") << false;
    QTest::newRow("mock exam") << true;
}

// A practice page is not loaded again by itself: its notice says the
// practice was interrupted and its button launches the same practice again.
void TestRendererEnd::stoppedPracticeOffersItsLaunchAgain()
{
    QFETCH(bool, mockExam);
    signIn();
    if (QTest::currentTestFailed())
        return;
    if (mockExam) {
        clickNav(QStringLiteral("mnkc"));
        QTRY_VERIFY(!control("AniIndicator1")->isVisible());
        control("vrtscrlbx_Client")->findChildren<QCheckBox *>().first()->setChecked(true);
        m_main->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    } else {
        clickNav(QStringLiteral("sjlx"));
    }
    TChromium *practice = m_main->web()->chrmfmx_Test;
    const QString action = mockExam ? QStringLiteral("practice") : QStringLiteral("rand");
    const auto practiceShows = [&] {
        return EvaluateScript(practice, QStringLiteral("window.$ ? $('#summary').attr('data-action') : ''")).toString() == action &&
               !control("AniIndicator1")->isVisible();
    };
    QVERIFY(QTest::qWaitFor(practiceShows, 20000));
    const QString address = practice->mainFrameUrl().toString();
    const int loads = practice->loadsRequested();

    const NoticeSeen seen = killRenderer(practice);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("练习已中断"));
    QCOMPARE(seen.button, QStringLiteral("重新开始练习"));
    QVERIFY(seen.focused);
    QCoreApplication::processEvents();
    QCOMPARE(practice->loadsRequested(), loads);
    QVERIFY(notice(practice)->isVisible());

    QTest::mouseClick(noticeButton(practice), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor(practiceShows, 20000));
    QCOMPARE(practice->mainFrameUrl().toString(), address);
    QVERIFY(notice(practice)->isHidden());
    QCOMPARE(m_main->findChild<QStackedWidget *>(QStringLiteral("tbc_Client"))->currentWidget()->objectName(),
             QStringLiteral("tbtm_web"));
}

QTEST_MAIN(TestRendererEnd)
#include "tst_rendererend.moc"
