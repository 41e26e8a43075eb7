// The client's real window against the stand-in service: start, sign-in in
// the embedded browser, markers, subject choice, navigation gates, launches.

#include "core/settings/appinfo.h"
#include "pages/chapterpage.h"
#include "pages/guidepage.h"
#include "pages/homepage.h"
#include "widgets/moremenu.h"
#include "core/server/session.h"
#include "web/webshell.h"
#include "clientsession.h"
#include "core/settings/inifile.h"
#include "serviceprocess.h"
#include "web/tchromium.h"
#include "core/server/tclientmodule1.h"
#include "app/tform_pc_start.h"
#include "app/tform_windows_main.h"
#include "widgets/timage.h"
#include "core/web/weburls.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <unistd.h>


class TestSignIn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void startShowsTheLoadingPageFirst();
    void signInRestoresFormAndSubject();
    void signInWithoutSubjectOpensChooser();
    void storedPasswordFillsFieldExactly();
    void markerRules();
    void signInTipWaitsForThePage();
    void gatesBeforeSignIn();
    void randomPracticeAndTransferPage();
    void guidePageAndStatistics();
    void chapterPageRefreshesAfterPractice();
    void chapterPageAfterAnotherUserAndSubject();
    void personalCentreRecoversWhenSiteComesBack();
    void mockExamSetup();
    void browserReportsEachLoadOnce();
    void leftWebPagesRest();
    void longChapterScrollsToItsLastRow();
    void restingBrowserWakesForTheNextLoad_data();
    void restingBrowserWakesForTheNextLoad();
    void restWaitsForTheLoadInProgress();
    void restedPageGoesBeforeTheProfile();
    void restartAfterSignInStartsSignedOut();

private:
    void startClient();
    void waitForSignInPage();
    // Starts the client and signs in as kuaiji, whose subject (19851) has
    // a 300-section chapter; returns with the home page shown.
    void signInAsKuaiji();
    // kuaiji's 300-section chapter in the chapter tree.
    static QTreeWidgetItem *longChapterItem(QTreeWidget *tree)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
                if (tree->topLevelItem(i)->child(j)->text(0).contains(QStringLiteral("分项精练")))
                    return tree->topLevelItem(i)->child(j);
        return nullptr;
    }
    void submit(const QString &name, const QString &password, bool remember);
    QWidget *control(const char *name) { return m_main->findChild<QWidget *>(QLatin1String(name)); }
    void clickNav(const char *name)
    {
        TImage *icon = m_main->navIcon(QLatin1String(name));
        QTest::mouseClick(icon, Qt::LeftButton, {}, icon->rect().center());
    }
    QString currentPage() { return m_main->findChild<QStackedWidget *>(QStringLiteral("tbc_Client"))->currentWidget()->objectName(); }

    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<QTemporaryDir> m_settings;
    std::unique_ptr<TForm_pc_start> m_splash;
    std::unique_ptr<TForm_windows_main> m_main;
};

void TestSignIn::initTestCase()
{
    m_service = std::make_unique<ServiceProcess>();
    QVERIFY(m_service->isRunning());
    SetWebBaseUrl(m_service->webBase());
}

void TestSignIn::init()
{
    m_settings = std::make_unique<QTemporaryDir>();
    m_service->clearLog();
}

void TestSignIn::cleanup()
{
    if (m_main) {
        // Sign out so the next test starts at the sign-in page.
        m_main->web()->chrmfmx_grzx->loadAddress(m_service->webBase() + QStringLiteral("user/logout.asp"));
        QTRY_VERIFY_WITH_TIMEOUT(m_main->web()->chrmfmx_grzx->mainFrameUrl().toString().contains(QStringLiteral("login.asp")), 10000);
        m_main->clientModule()->shutdown();
    }
    m_main.reset();
    m_splash.reset();
}

void TestSignIn::signInAsKuaiji()
{
    startClient();
    waitForSignInPage();
    submit(QStringLiteral("kuaiji"), QStringLiteral("123456"), false);
    QTRY_COMPARE_WITH_TIMEOUT(m_main->session().TestAppId(), 19851, 20000);
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
}

void TestSignIn::startClient()
{
    QVERIFY(StartClient(*m_service, m_settings->path(), m_splash, m_main));
}

void TestSignIn::waitForSignInPage()
{
    QVERIFY(WaitForSignInPage(*m_main));
}

void TestSignIn::submit(const QString &name, const QString &password, bool remember)
{
    QVERIFY(SubmitSignIn(*m_main, name, password, remember));
}

// The start opens the personal centre as a click would: the loading page
// and the busy indicator show until the sign-in page has come.
void TestSignIn::startShowsTheLoadingPageFirst()
{
    m_splash = std::make_unique<TForm_pc_start>();
    m_main = std::make_unique<TForm_windows_main>();
    auto module = std::make_shared<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), m_service->appPort());
    m_main->setClientModule(module);
    m_main->setSettingsFolder(m_settings->path());
    m_main->setSplash(m_splash.get());
    m_splash->setMainWindow(m_main.get());
    TChromium *personalCentre = m_main->web()->chrmfmx_grzx;
    bool coveredOnArrival = false;
    bool busyOnArrival = false;
    connect(personalCentre, &TChromium::loadStart, this, [&](TChromium *, const QUrl &url) {
        if (!IsSignInPage(url.toString()))
            return;
        coveredOnArrival = personalCentre->isCovered();
        busyOnArrival = control("AniIndicator1")->isVisible();
    });
    m_splash->show();
    waitForSignInPage();
    QVERIFY(coveredOnArrival);
    QVERIFY(busyOnArrival);
    QTRY_VERIFY(!personalCentre->isCovered());
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    QCOMPARE(personalCentre->loadsRequested(), 1); // asked for once
}

void TestSignIn::signInRestoresFormAndSubject()
{
    SaveLoginInfo(AppInfoPath(m_settings->path()), QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("true"));
    startClient();
    QCOMPARE(currentPage(), QStringLiteral("tbtm_grzx"));
    QVERIFY(m_main->findChild<QLabel *>(QStringLiteral("lbl_info"))->text().contains(QStringLiteral("  题库总量：0 ")));
    waitForSignInPage();
    // The sign-in page was filled from AppInfo.ini.
    QTRY_COMPARE(EvaluateScript(m_main->web()->chrmfmx_grzx, QStringLiteral("document.getElementById('username').value")).toString(), QStringLiteral("demo"));
    QCOMPARE(EvaluateScript(m_main->web()->chrmfmx_grzx, QStringLiteral("document.getElementById('password').value")).toString(), QStringLiteral("demo123"));
    QCOMPARE(EvaluateScript(m_main->web()->chrmfmx_grzx, QStringLiteral("document.getElementById('chkRememberPass').checked")).toBool(), true);

    // Submitting without "remember" stores empty credentials and the flag.
    submit(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    QTRY_COMPARE_WITH_TIMEOUT(m_main->session().UserId(), 1234, 20000);
    const LoginInfo stored = LoadLoginInfo(AppInfoPath(m_settings->path()));
    QCOMPARE(stored.userName, QString());
    QCOMPARE(stored.passWord, QString());
    QCOMPARE(stored.isRemembe, QStringLiteral("false"));

    // The marker's subject became current and is remembered for the user.
    QCOMPARE(m_main->session().TestAppId(), 10218);
    QCOMPARE(m_main->session().TestAppName(), QStringLiteral("临床执业医师·医学综合笔试"));
    QTRY_COMPARE(currentPage(), QStringLiteral("tbtm_home"));
    QCOMPARE(m_main->findChild<QLabel *>(QStringLiteral("Label_title"))->text(), QStringLiteral("岚舟-临床执业医师·医学综合笔试"));
    QVERIFY(m_main->findChild<QLabel *>(QStringLiteral("lbl_info"))->text().contains(QStringLiteral("  题库总量：35646 ")));
    QCOMPARE(LoadUserApp(AppInfoPath(m_settings->path()), QStringLiteral("1234")).testAppId, 10218);
    QVERIFY(m_service->calledMethods().contains(QStringLiteral("GetOnlineCount")));
    QCOMPARE(m_main->findChild<QLabel *>(QStringLiteral("lbl_OnlineCount"))->text(), QStringLiteral("0 0 1\u30002 8 6"));
}

void TestSignIn::signInWithoutSubjectOpensChooser()
{
    startClient();
    waitForSignInPage();
    submit(QStringLiteral("student"), QStringLiteral("123456"), true);
    QTRY_COMPARE_WITH_TIMEOUT(m_main->session().UserId(), 1235, 20000);
    QCOMPARE(LoadLoginInfo(AppInfoPath(m_settings->path())).userName, QStringLiteral("student"));
    // No subject on the server and none remembered: the chooser opens.
    QTRY_VERIFY(control("TreeView_pop")->isVisible());
    auto *tree = m_main->findChild<QTreeWidget *>(QStringLiteral("TreeView_app"));
    QCOMPARE(tree->topLevelItemCount(), 3);
    QCOMPARE(m_main->findChild<QStackedWidget *>(QStringLiteral("tbc_pop"))->currentWidget()->objectName(), QStringLiteral("tbtm_appList"));
    QCOMPARE(m_main->findChild<QLabel *>(QStringLiteral("lbl_pop_title"))->text(), QStringLiteral("切换科目"));

    // Markers are ignored while the choice is pending.
    m_main->web()->chrmfmx_grzxLoadStart(m_main->web()->chrmfmx_grzx, QUrl(m_service->webBase() + QStringLiteral("x#loginoutok")));
    QCOMPARE(m_main->session().UserId(), 1235);

    // A category click expands it, a second collapses it; no subject is chosen.
    QTreeWidgetItem *finance = tree->topLevelItem(2);
    QCOMPARE(finance->text(0), QStringLiteral("财会经济"));
    const QRect rect = tree->visualItemRect(finance);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    QVERIFY(finance->isExpanded());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    QVERIFY(!finance->isExpanded());
    QCOMPARE(m_main->session().TestAppId(), -1);

    // Choosing a subject makes it current, stores it and shows the home page.
    finance->setExpanded(true);
    QTreeWidgetItem *accounting = finance->child(0);
    accounting->setExpanded(true);
    QTreeWidgetItem *subject = accounting->child(0);
    QCOMPARE(subject->text(0), QStringLiteral("初级会计实务"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(subject).center());
    QCOMPARE(m_main->session().TestAppId(), 19851);
    QVERIFY(!control("TreeView_pop")->isVisible());
    QCOMPARE(currentPage(), QStringLiteral("tbtm_home"));
    QCOMPARE(m_main->findChild<QLabel *>(QStringLiteral("Label_title"))->text(), QStringLiteral("岚舟-初级会计实务"));
    const UserApp remembered = LoadUserApp(AppInfoPath(m_settings->path()), QStringLiteral("1235"));
    QCOMPARE(remembered.testAppId, 19851);
    QCOMPARE(remembered.testAppName, QStringLiteral("初级会计实务"));
    QCOMPARE(remembered.testAppEName, QStringLiteral("KJZC_01"));
    QVERIFY(m_main->findChild<QLabel *>(QStringLiteral("lbl_info"))->text().contains(QStringLiteral("  题库总量：") + remembered.testNum + QLatin1Char(' ')));

    // "切换科目" twice shows, then hides the popup.
    m_main->moreMenu()->ListBoxItem1Click();
    QVERIFY(control("TreeView_pop")->isVisible());
    m_main->moreMenu()->ListBoxItem1Click();
    QVERIFY(!control("TreeView_pop")->isVisible());
}

void TestSignIn::storedPasswordFillsFieldExactly()
{
    const QString hostile = QStringLiteral("a'b\"c\\d</script><script>window.__pwned=1</script>");
    SaveLoginInfo(AppInfoPath(m_settings->path()), QStringLiteral("x';window.__pwned=1;'"), hostile, QStringLiteral("true"));
    startClient();
    waitForSignInPage();
    QTRY_COMPARE(EvaluateScript(m_main->web()->chrmfmx_grzx, QStringLiteral("document.getElementById('password').value")).toString(), hostile);
    QCOMPARE(EvaluateScript(m_main->web()->chrmfmx_grzx, QStringLiteral("document.getElementById('username').value")).toString(), QStringLiteral("x';window.__pwned=1;'"));
    QCOMPARE(EvaluateScript(m_main->web()->chrmfmx_grzx, QStringLiteral("typeof window.__pwned")).toString(), QStringLiteral("undefined"));

    // A dialog that is no credential message stores nothing.
    m_main->web()->chrmfmx_grzxJsdialog(m_main->web()->chrmfmx_grzx, QStringLiteral("only one line"));
    QCOMPARE(LoadLoginInfo(AppInfoPath(m_settings->path())).passWord, hostile);
}

void TestSignIn::markerRules()
{
    startClient();
    waitForSignInPage();
    submit(QStringLiteral("kuaiji"), QStringLiteral("123456"), false);
    QTRY_COMPARE_WITH_TIMEOUT(m_main->session().UserId(), 1236, 20000);
    QTRY_COMPARE(currentPage(), QStringLiteral("tbtm_home"));
    const QString base = m_service->webBase();

    // While the busy indicator shows, entry clicks are ignored.
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    control("AniIndicator1")->show();
    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("wdbj")));
    QCOMPARE(currentPage(), QStringLiteral("tbtm_home"));
    QCOMPARE(m_main->oldNavName(), QStringLiteral("home"));
    control("AniIndicator1")->hide();

    // The same marker address twice is acted on once.
    m_service->clearLog();
    const QUrl home(base + QStringLiteral("user/index.asp?client=pc#home"));
    m_main->web()->chrmfmx_grzxLoadStart(m_main->web()->chrmfmx_grzx, home);
    m_main->web()->chrmfmx_grzxLoadStart(m_main->web()->chrmfmx_Test, home);
    QCOMPARE(m_service->calledMethods().count(QStringLiteral("GetOnlineCount")), 1);

    // "#home" wins over "#loginok".
    m_main->web()->chrmfmx_grzxLoadStart(m_main->web()->chrmfmx_grzx, QUrl(base + QStringLiteral("a#loginok#99#10218#x#home")));
    QCOMPARE(m_main->session().UserId(), 1236);

    // A malformed sign-in marker changes nothing.
    m_main->web()->chrmfmx_grzxLoadStart(m_main->web()->chrmfmx_grzx, QUrl(base + QStringLiteral("a#loginok#99#abc")));
    QCOMPARE(m_main->session().UserId(), 1236);

    // The chapter page of this user's subject, built once.
    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("zjlx")));
    QCOMPARE(currentPage(), QStringLiteral("tbtm_zjlx"));
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("home")));
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());

    // "#loginoutok" signs out and keeps subject and page.
    m_main->web()->chrmfmx_grzxLoadStart(m_main->web()->chrmfmx_grzx, QUrl(base + QStringLiteral("b#loginoutok")));
    QCOMPARE(m_main->session().UserId(), -1);
    QCOMPARE(m_main->session().TestAppId(), 19851);
    QCOMPARE(currentPage(), QStringLiteral("tbtm_home"));
    // After sign-out only the personal centre opens.
    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("wdbj")));
    QCOMPARE(currentPage(), QStringLiteral("tbtm_home"));
    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("grzx")));
    QCOMPARE(currentPage(), QStringLiteral("tbtm_grzx"));

    // Another user signs in with another subject: the chapter page built
    // for 19851 is built again for 10218.
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    auto *chapters = m_main->findChild<QTreeWidget *>(QStringLiteral("tv_zjlx"));
    QVERIFY(chapters->topLevelItemCount() > 0);
    const QString partOf19851 = chapters->topLevelItem(0)->text(0);
    m_main->web()->chrmfmx_grzxLoadStart(m_main->web()->chrmfmx_grzx, QUrl(base + QStringLiteral("c#loginok#1234#10218#x")));
    QCOMPARE(m_main->session().TestAppId(), 10218);
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    m_service->clearLog();
    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("zjlx")));
    QCOMPARE(currentPage(), QStringLiteral("tbtm_zjlx"));
    QVERIFY(m_service->calledMethods().contains(QStringLiteral("GetUserTestsClassCount")));
    QVERIFY(chapters->topLevelItemCount() > 0);
    QVERIFY(chapters->topLevelItem(0)->text(0) != partOf19851);

    // Yet another user of the same subject: the chapter rows are built again
    // with that user's statistics, not shown as the user before left them.
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    const qsizetype recordsBefore = m_main->session().chapterRefresh().recordsData().size();
    m_main->web()->chrmfmx_grzxLoadStart(m_main->web()->chrmfmx_grzx, QUrl(base + QStringLiteral("d#loginoutok")));
    m_main->web()->chrmfmx_grzxLoadStart(m_main->web()->chrmfmx_grzx, QUrl(base + QStringLiteral("e#loginok#1236#10218#x")));
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    m_service->clearLog();
    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("zjlx")));
    QCOMPARE(currentPage(), QStringLiteral("tbtm_zjlx"));
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    bool countsOfNewUser = false;
    for (const QJsonValue &call : m_service->callLog())
        if (call[QLatin1String("method")].toString() == QLatin1String("TServerMethods1.GetUserTestsClassCount"))
            countsOfNewUser = call[QLatin1String("params")].toArray() == QJsonArray{10218, 1236};
    QVERIFY(countsOfNewUser);
    QCOMPARE(m_main->session().chapterRefresh().recordsData().size(), recordsBefore + 1); // the first chapter built again
}

namespace {
QStringList g_pageErrors;
QtMessageHandler g_previousHandler = nullptr;
void keepPageErrors(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("Uncaught")))
        g_pageErrors << message;
    g_previousHandler(type, context, message);
}
} // namespace

// The reminder asked for at start, before the site's page has loaded, is
// shown by that page once its scripts are there; no script fails meanwhile.
void TestSignIn::signInTipWaitsForThePage()
{
    g_pageErrors.clear();
    g_previousHandler = qInstallMessageHandler(keepPageErrors);
    startClient();
    waitForSignInPage();
    QTRY_COMPARE(EvaluateScript(m_main->web()->chrmfmx_grzx, QStringLiteral("$('#tips').text()")).toString(),
                 QStringLiteral("请先登录再使用此功能"));
    qInstallMessageHandler(g_previousHandler);
    QVERIFY2(g_pageErrors.isEmpty(), qPrintable(g_pageErrors.join(QLatin1Char('\n'))));
}

void TestSignIn::gatesBeforeSignIn()
{
    startClient();
    waitForSignInPage();
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    // Any entry but the personal centre only asks the page for its reminder.
    for (const char *name : {"home", "zjlx", "tjfx"}) {
        m_main->Layout_homeClick(m_main->navIcon(QLatin1String(name)));
        QCOMPARE(currentPage(), QStringLiteral("tbtm_grzx"));
    }
    QTRY_COMPARE(EvaluateScript(m_main->web()->chrmfmx_grzx, QStringLiteral("$('#tips').text()")).toString(), QStringLiteral("请先登录再使用此功能"));
    // The label, the background and the container of an entry act like its icon.
    m_main->Layout_homeClick(m_main->findChild<QLabel *>(QStringLiteral("Label_wdsc")));
    QCOMPARE(currentPage(), QStringLiteral("tbtm_grzx"));
    QVERIFY(!control("TreeView_pop")->isVisible());
    QCOMPARE(m_main->oldNavName(), QStringLiteral("grzx"));
    // While busy every click is ignored.
    control("AniIndicator1")->show();
    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("grzx")));
    QCOMPARE(m_main->oldNavName(), QStringLiteral("grzx"));
    control("AniIndicator1")->hide();
}

void TestSignIn::randomPracticeAndTransferPage()
{
    startClient();
    waitForSignInPage();
    submit(QStringLiteral("kuaiji"), QStringLiteral("123456"), false);
    QTRY_COMPARE_WITH_TIMEOUT(m_main->session().TestAppId(), 19851, 20000);
    QTRY_COMPARE(currentPage(), QStringLiteral("tbtm_home"));
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());

    // The home page's start-practice picture acts as the random-practice entry.
    m_main->findChild<THomePage *>()->Image_kscyClick();
    QCOMPARE(currentPage(), QStringLiteral("tbtm_web"));
    const QString expected = m_service->webBase() +
                             QStringLiteral("showtests/showtests_pc.asp?appid=19851&testclassid=-1&action=rand"
                                            "&testids=-1&scores=0&testtypeids=-1&testnums=all");
    QTRY_COMPARE_WITH_TIMEOUT(m_main->web()->chrmfmx_Test->mainFrameUrl().toString(), expected, 15000);
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    QTRY_COMPARE(EvaluateScript(m_main->web()->chrmfmx_Test, QStringLiteral("$('#summary').data('action')")).toString(), QStringLiteral("rand"));

    // A transfer-page value with quotes and a script end arrives exactly.
    const QString hostile = QStringLiteral("practice\"};window.__pwned=1;</script>");
    m_main->web()->chrmfmx_Test->loadAddress(QStringLiteral("about:blank"));
    m_main->web()->chrmfmx_Test->loadDocument(MakeTransferPage(QStringLiteral("19851"), QStringLiteral("-1"), hostile,
                                                        QStringLiteral("-1"), QStringLiteral("1,0.5"),
                                                        QStringLiteral("-1"), QStringLiteral("5,10")));
    QTRY_COMPARE_WITH_TIMEOUT(m_main->web()->chrmfmx_Test->mainFrameUrl().toString(),
                              m_service->webBase() + QStringLiteral("showtests/showtests_pc.asp"), 15000);
    QTRY_COMPARE(EvaluateScript(m_main->web()->chrmfmx_Test, QStringLiteral("$('#summary').attr('data-action')")).toString(), hostile);
}

void TestSignIn::guidePageAndStatistics()
{
    signInAsKuaiji();
    if (QTest::currentTestFailed())
        return;
    m_service->clearLog();

    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("kszn")));
    QCOMPARE(currentPage(), QStringLiteral("tbtm_kszn"));
    auto *tree = m_main->findChild<QTreeWidget *>(QStringLiteral("tv_kszn"));
    QCOMPARE(tree->topLevelItemCount(), 3);
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("报考条件"));
    const TTestHelpArr &help = m_main->findChild<TGuidePage *>()->TestHelpArr;
    const QString first = m_service->webBase() + QStringLiteral("showtests/testhelp/19851/") +
                          help.testhelpid[help.helptreeid.indexOf(QStringLiteral("001001"))] + QStringLiteral(".html");
    QTRY_COMPARE_WITH_TIMEOUT(m_main->web()->chrmfmx_Help->mainFrameUrl().toString(), first, 15000);
    // A top-level click folds its branch and loads nothing.
    QTreeWidgetItem *top = tree->topLevelItem(0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(top).center());
    QVERIFY(!top->isExpanded());
    // The second visit sends no request and keeps the page.
    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("home")));
    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("kszn")));
    QCOMPARE(m_service->calledMethods().count(QStringLiteral("GetTestsHelp")), 1);
    QCOMPARE(m_main->web()->chrmfmx_Help->mainFrameUrl().toString(), first);

    // The statistics page opened twice in a row is loaded once.
    const int loads = m_main->web()->chrmfmx_tjfx->loadsRequested();
    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("tjfx")));
    // The loading page covers the browser while the page loads, and is
    // lifted with the busy indicator.
    TChromium *statistics = m_main->web()->chrmfmx_tjfx;
    QVERIFY(statistics->isCovered());
    QVERIFY(control("AniIndicator1")->isVisible());
    {
        // The surface a new page gets when it first renders is a new child
        // of the browser: the loading page stays above it.
        QWidget surface(statistics);
        surface.setGeometry(statistics->rect());
        surface.show();
        // Children are stacked in list order, the last on top.
        const QObjectList stack = statistics->children();
        QObject *cover = nullptr;
        for (QWidget *c : statistics->findChildren<QWidget *>(QStringLiteral("chrmfmx_tjfx_loading")))
            if (!c->isHidden())
                cover = c;
        QVERIFY(cover);
        QVERIFY(stack.indexOf(cover) > stack.indexOf(&surface));
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_main->web()->chrmfmx_tjfx->mainFrameUrl().toString(), StatisticsUrl(19851), 15000);
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    QTRY_VERIFY(!statistics->isCovered());
    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("tjfx")));
    QVERIFY(!control("AniIndicator1")->isVisible());
    // The statistics address once; the fresh browser had no page to clear
    // with "about:blank" first.
    QCOMPARE(m_main->web()->chrmfmx_tjfx->loadsRequested(), loads + 1);
}

void TestSignIn::chapterPageRefreshesAfterPractice()
{
    signInAsKuaiji();
    if (QTest::currentTestFailed())
        return;

    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("zjlx")));
    QCOMPARE(currentPage(), QStringLiteral("tbtm_zjlx"));
    auto *tree = m_main->findChild<QTreeWidget *>(QStringLiteral("tv_zjlx"));
    QCOMPARE(tree->topLevelItemCount(), 2);
    const QString chapter = m_main->session().chapterRefresh().recordsData().first().id;
    QWidget *panel = m_main->findChild<QWidget *>(QStringLiteral("ColorBox_TestClass0"));
    QVERIFY(panel && panel->isVisibleTo(m_main.get()));
    auto statsOf = [&](int slot) {
        QWidget *p = m_main->findChild<QWidget *>(QStringLiteral("ColorBox_TestClass%1").arg(slot));
        return p->findChildren<QLabel *>().at(1)->text();
    };
    QVERIFY2(statsOf(0).contains(QStringLiteral("已答0题")), qPrintable(statsOf(0)));
    QCOMPARE(m_main->findChild<QLabel *>(QStringLiteral("Label_ct_TestClass0"))->text(), QStringLiteral("错题(0)"));
    // A link reading "(0)" launches nothing.
    m_main->findChild<TChapterPage *>()->PractiseSectionCollection(m_main->findChild<QLabel *>(QStringLiteral("Label_bj_TestClass0")));
    QCOMPARE(currentPage(), QStringLiteral("tbtm_zjlx"));

    // Practise the first section and answer one question in the practice page.
    m_main->findChild<TChapterPage *>()->PractiseSection(panel);
    QCOMPARE(currentPage(), QStringLiteral("tbtm_web"));
    QCOMPARE(m_main->session().chapterRefresh().presentTestClassId(), chapter);
    QTRY_VERIFY_WITH_TIMEOUT(m_main->web()->chrmfmx_Test->mainFrameUrl().toString().contains(QStringLiteral("action=default")), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(EvaluateScript(m_main->web()->chrmfmx_Test, QStringLiteral("typeof jQuery")).toString(), QStringLiteral("function"), 10000);
    EvaluateScript(m_main->web()->chrmfmx_Test, QStringLiteral("$('.q').first().find('.opt').first().click(); true"));
    QTRY_VERIFY_WITH_TIMEOUT(EvaluateScript(m_main->web()->chrmfmx_Test, QStringLiteral("$('.q').first().find('.result').is(':visible')")).toBool(), 10000);

    // Coming back refreshes that chapter's rows, in the same slots.
    const int slots = m_main->session().chapterRefresh().chapterSlots();
    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("zjlx")));
    QTRY_VERIFY2(statsOf(0).contains(QStringLiteral("已答1题")), qPrintable(statsOf(0)));
    QCOMPARE(m_main->session().chapterRefresh().chapterSlots(), slots);
    QVERIFY(m_main->session().chapterRefresh().presentTestClassId().isEmpty());

    // The 300-section chapter gets 300 rows; opening it again only switches the tab.
    QTreeWidgetItem *exercise = longChapterItem(tree);
    QVERIFY(exercise);
    m_main->findChild<TChapterPage *>()->OpenChapter(exercise);
    QCOMPARE(m_main->session().chapterRefresh().chapterSlots(), slots + 300);
    const auto records = m_main->session().chapterRefresh().recordsData().size();
    m_service->clearLog();
    m_main->findChild<TChapterPage *>()->OpenChapter(exercise);
    QCOMPARE(m_main->session().chapterRefresh().recordsData().size(), records);
    QVERIFY(m_service->calledMethods().isEmpty());

    // A collection page's launch asks for every opened chapter of the subject.
    m_main->web()->LaunchPracticeByAddress(QStringLiteral("-1"), QStringLiteral("note"), QStringLiteral("1"));
    QCOMPARE(m_main->session().chapterRefresh().presentTestClassId(), QStringLiteral("-1"));
    QTRY_VERIFY_WITH_TIMEOUT(!control("AniIndicator1")->isVisible(), 15000);
    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("zjlx")));
    QVERIFY(m_main->session().chapterRefresh().presentTestClassId().isEmpty());
    QCOMPARE(m_service->calledMethods().count(QStringLiteral("GetUserTestsClassCount")), 1);
    for (const TRecordsDataRec &record : m_main->session().chapterRefresh().recordsData())
        QVERIFY(!record.isRefresh);
    QCOMPARE(m_main->session().chapterRefresh().chapterSlots(), slots + 300);
    QVERIFY(statsOf(0).contains(QStringLiteral("已答1题")));
}

// One client, two users, two subjects: the chapter page shows the second
// user's first chapter with its sections, never a blank chapter.
void TestSignIn::chapterPageAfterAnotherUserAndSubject()
{
    startClient();
    waitForSignInPage();
    submit(QStringLiteral("student"), QStringLiteral("123456"), false);
    QTRY_VERIFY_WITH_TIMEOUT(control("TreeView_pop")->isVisible(), 20000);
    // 财会经济 > 会计职称 > 经济法基础, chosen with the mouse.
    auto *subjects = m_main->findChild<QTreeWidget *>(QStringLiteral("TreeView_app"));
    auto clickItem = [&](QTreeWidgetItem *item) {
        subjects->scrollToItem(item);
        QTest::mouseClick(subjects->viewport(), Qt::LeftButton, {}, subjects->visualItemRect(item).center());
    };
    clickItem(subjects->topLevelItem(2));
    clickItem(subjects->topLevelItem(2)->child(0));
    QTreeWidgetItem *law = subjects->topLevelItem(2)->child(0)->child(1);
    QCOMPARE(law->text(0), QStringLiteral("经济法基础"));
    clickItem(law);
    QTRY_COMPARE(currentPage(), QStringLiteral("tbtm_home"));
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());

    auto *chapters = m_main->findChild<QTreeWidget *>(QStringLiteral("tv_zjlx"));
    auto *tabs = m_main->findChild<QStackedWidget *>(QStringLiteral("tbc_zjlx"));
    // The rows visible in the open chapter's tab, with their captions.
    auto visibleRows = [&] {
        QStringList captions;
        for (QWidget *row : tabs->currentWidget()->findChildren<QWidget *>())
            if (row->objectName().startsWith(QLatin1String("ColorBox_TestClass")) && row->isVisibleTo(m_main.get()))
                captions << row->findChildren<QLabel *>().at(0)->text();
        return captions;
    };
    auto sectionsOf = [&](const QString &chapterId) {
        QStringList captions;
        const TUserTestsClassCountArr &rows = m_main->findChild<TChapterPage *>()->UserTestsClassCountArr;
        for (qsizetype i = 0; i < rows.pid.size(); ++i)
            if (rows.pid[i] == chapterId)
                captions << rows.caption[i];
        return captions;
    };
    clickNav("zjlx");
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    const QString lawChapter = m_main->session().chapterRefresh().recordsData().last().id;
    QVERIFY(!visibleRows().isEmpty());
    QCOMPARE(visibleRows(), sectionsOf(lawChapter));

    // Practise the first section, then sign out on the personal centre's page.
    QWidget *row = tabs->currentWidget()->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^ColorBox_TestClass"))).value(0);
    QVERIFY(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(currentPage(), QStringLiteral("tbtm_web"));
    QTRY_VERIFY_WITH_TIMEOUT(m_main->web()->chrmfmx_Test->mainFrameUrl().toString().contains(QStringLiteral("action=default")), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!control("AniIndicator1")->isVisible(), 15000);
    clickNav("grzx");
    // The entry loads the personal centre again: the link is clicked on the
    // new page, once it has loaded (the old one may still be showing).
    QTRY_VERIFY_WITH_TIMEOUT(!control("AniIndicator1")->isVisible(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(EvaluateScript(m_main->web()->chrmfmx_grzx, QStringLiteral("!!document.getElementById('logout')")).toBool(), true, 15000);
    EvaluateScript(m_main->web()->chrmfmx_grzx, QStringLiteral("document.getElementById('logout').click(); true"));
    QTRY_COMPARE_WITH_TIMEOUT(m_main->session().UserId(), -1, 15000);

    // demo signs in with another subject and opens the chapter page.
    waitForSignInPage();
    submit(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    QTRY_COMPARE_WITH_TIMEOUT(m_main->session().TestAppId(), 10218, 20000);
    QTRY_COMPARE(currentPage(), QStringLiteral("tbtm_home"));
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    clickNav("zjlx");
    QCOMPARE(currentPage(), QStringLiteral("tbtm_zjlx"));
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    QVERIFY(chapters->currentItem());
    const QString first = QString::number(chapters->currentItem()->data(0, Qt::UserRole).toInt());
    QVERIFY(first != lawChapter);
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tbtm_") + first);
    QVERIFY(!sectionsOf(first).isEmpty());
    QCOMPARE(visibleRows(), sectionsOf(first));
    // The second chapter too, opened with the mouse.
    QTreeWidgetItem *second = chapters->topLevelItem(0)->child(1);
    QVERIFY(second);
    QTest::mouseClick(chapters->viewport(), Qt::LeftButton, {}, chapters->visualItemRect(second).center());
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    QCOMPARE(visibleRows(), sectionsOf(QString::number(second->data(0, Qt::UserRole).toInt())));
    // Back to the first: still its own rows.
    QTest::mouseClick(chapters->viewport(), Qt::LeftButton, {}, chapters->visualItemRect(chapters->topLevelItem(0)->child(0)).center());
    QCOMPARE(visibleRows(), sectionsOf(first));
}

// Started while the web site is down: the personal centre shows Chromium's
// error page in Chinese with its reload button, and once the site is up a
// click on 个人中心 brings the sign-in page.
void TestSignIn::personalCentreRecoversWhenSiteComesBack()
{
    // The port stays reserved while the site is down: services of tests run
    // alongside take their ports from the system and could be given it.
    int port = 0;
    int reserved = ReserveLoopbackPort(port);
    const auto release = [&reserved] {
        if (reserved >= 0)
            ::close(reserved);
        reserved = -1; // closed once: the number is soon another descriptor's
    };
    SetWebBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    const auto restore = qScopeGuard([&] {
        release();
        SetWebBaseUrl(m_service->webBase());
    });
    startClient();
    QTRY_VERIFY_WITH_TIMEOUT(m_main->web()->chrmfmx_grzx->lastLoadFailed(), 20000);
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    QVERIFY(!m_main->web()->chrmfmx_grzx->isCovered()); // the error page shows
    QTRY_VERIFY_WITH_TIMEOUT(EvaluateScript(m_main->web()->chrmfmx_grzx, QStringLiteral("document.body ? document.body.innerText : ''"))
                                 .toString().contains(QStringLiteral("无法访问")), 10000);
    QCOMPARE(EvaluateScript(m_main->web()->chrmfmx_grzx, QStringLiteral("document.getElementById('reload-button').innerText")).toString(),
             QStringLiteral("重新加载"));

    release();
    ServiceProcess site({QStringLiteral("--web-port"), QString::number(port)});
    QVERIFY(site.isRunning());
    clickNav("grzx");
    QVERIFY2(WaitForSignInPage(*m_main), qPrintable(m_main->web()->chrmfmx_grzx->mainFrameUrl().toString()));
    submit(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    QTRY_COMPARE_WITH_TIMEOUT(m_main->session().UserId(), 1234, 20000);
    QTRY_COMPARE(currentPage(), QStringLiteral("tbtm_home"));
}

void TestSignIn::mockExamSetup()
{
    signInAsKuaiji();
    if (QTest::currentTestFailed())
        return;
    QStringList messages;
    m_main->setMessageHook([&](const QString &text) { messages << text; });

    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("mnkc")));
    QCOMPARE(currentPage(), QStringLiteral("tbtm_mnkc"));
    QVERIFY(!control("lyt_mnkc")->isHidden());
    QVERIFY(!control("TreeView4")->isHidden());
    const auto boxes = control("vrtscrlbx_Client")->findChildren<QCheckBox *>();
    QCOMPARE(boxes.size(), 7); // six chapters and the exercise chapter
    // Five boxes a line at the computed positions.
    const double step = (m_main->width() - 110) / 5.0;
    QCOMPARE(boxes[1]->pos(), QPoint(int(step + 10), 20));
    QCOMPARE(boxes[5]->pos(), QPoint(10, 70));

    // Nothing ticked.
    m_main->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    QCOMPARE(messages, QStringList{QStringLiteral("请选择一个章节")});

    // All ticked, every number 0.
    auto *all = m_main->findChild<QCheckBox *>(QStringLiteral("checkAll"));
    all->setChecked(true);
    for (QCheckBox *box : boxes)
        QVERIFY(box->isChecked());
    const auto numbers = control("vrtscrlbx_Bottom")->findChildren<QLineEdit *>(QRegularExpression(QStringLiteral("^edtNumber")));
    QVERIFY(numbers.size() >= 3);
    for (QLineEdit *edit : numbers)
        edit->setText(QStringLiteral("0"));
    m_main->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    QCOMPARE(messages.last(), QStringLiteral("请选择一个题型"));

    // Typing into the edits follows the key rules.
    QLineEdit *number = numbers.first();
    number->clear();
    number->setFocus();
    QTest::keyClicks(number, QStringLiteral("1a23"));
    QCOMPARE(number->text(), QStringLiteral("12"));
    const auto scores = control("vrtscrlbx_Bottom")->findChildren<QLineEdit *>(QRegularExpression(QStringLiteral("^edtScore")));
    QLineEdit *score = scores.first();
    score->clear();
    QTest::keyClicks(score, QStringLiteral("1.55"));
    QCOMPARE(score->text(), QStringLiteral("1.5"));

    // Unticking all unticks every box; one chapter then starts the exam.
    all->setChecked(false);
    for (QCheckBox *box : boxes)
        QVERIFY(!box->isChecked());
    boxes[0]->setChecked(true);
    m_main->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(currentPage(), QStringLiteral("tbtm_web"));
    QTRY_COMPARE_WITH_TIMEOUT(m_main->web()->chrmfmx_Test->mainFrameUrl().toString(),
                              m_service->webBase() + QStringLiteral("showtests/showtests_pc.asp"), 15000);
    QTRY_COMPARE(EvaluateScript(m_main->web()->chrmfmx_Test, QStringLiteral("$('#summary').attr('data-action')")).toString(), QStringLiteral("practice"));

    // Re-entering keeps the choice.
    m_main->Layout_homeClick(m_main->navIcon(QStringLiteral("mnkc")));
    QVERIFY(boxes[0]->isChecked());
    QCOMPARE(number->text(), QStringLiteral("12"));

    // Tab leaves the edits as it leaves any field, and the leaving rules run;
    // Shift+Tab comes back.
    m_main->activateWindow();
    QTRY_VERIFY(m_main->isActiveWindow());
    number->setFocus();
    number->clear();
    QTest::keyClick(number, Qt::Key_Tab);
    QVERIFY(!number->hasFocus());
    QCOMPARE(number->text(), QStringLiteral("0"));
    score->setFocus();
    score->clear();
    QTest::keyClicks(score, QStringLiteral("2."));
    QTest::keyClick(score, Qt::Key_Tab);
    QVERIFY(!score->hasFocus());
    QCOMPARE(score->text(), QStringLiteral("2.0"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QVERIFY(score->hasFocus());
}

// A page load is reported once as a load start (at its commit), however
// long it takes to finish; a reload, whose address does not change, is
// reported by its end.
void TestSignIn::browserReportsEachLoadOnce()
{
    QWebEngineProfile profile;
    TChromium browser(&profile, QStringLiteral("probe"), nullptr);
    QStringList seen;
    connect(&browser, &TChromium::loadStart, this, [&](TChromium *, const QUrl &url) { seen << url.toString(); });
    QSignalSpy ends(&browser, &TChromium::loadEnd);
    const QString page = m_service->webBase() + QStringLiteral("user/login.asp?client=pc");
    browser.loadAddress(page);
    QVERIFY(ends.wait(15000));
    QCOMPARE(seen, QStringList{page});
    browser.page()->triggerAction(QWebEnginePage::Reload);
    QVERIFY(ends.wait(15000));
    QCOMPARE(seen, (QStringList{page, page}));
}

// Pages that load anew at every visit let go of their browser's page once
// left: the document unloads as on any page change, nothing of it reaches
// the load handlers, and the next visit loads it again.  The guide keeps
// its page.
void TestSignIn::leftWebPagesRest()
{
    signInAsKuaiji();
    if (QTest::currentTestFailed())
        return;
    TWebShell *web = m_main->web();
    QTRY_VERIFY_WITH_TIMEOUT(web->chrmfmx_grzx->isResting(), 10000); // left at the sign-in

    clickNav("tjfx");
    QTRY_COMPARE_WITH_TIMEOUT(web->chrmfmx_tjfx->mainFrameUrl().toString(), StatisticsUrl(19851), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!control("AniIndicator1")->isVisible(), 15000);
    QVERIFY(!web->chrmfmx_tjfx->isResting());
    QVERIFY(EvaluateScript(web->chrmfmx_tjfx, QStringLiteral(
        "localStorage.removeItem('left');"
        "addEventListener('pagehide', function () { localStorage.setItem('left', location.pathname); }); 1")).isValid());
    QSignalSpy starts(web->chrmfmx_tjfx, &TChromium::loadStart);
    QSignalSpy ends(web->chrmfmx_tjfx, &TChromium::loadEnd);

    clickNav("kszn");
    QCOMPARE(currentPage(), QStringLiteral("tbtm_kszn"));
    QTRY_VERIFY_WITH_TIMEOUT(web->chrmfmx_tjfx->isResting(), 10000);
    QCOMPARE(starts.count(), 0);
    QCOMPARE(ends.count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(web->chrmfmx_Help->mainFrameUrl().toString().contains(QStringLiteral("/testhelp/")), 15000);
    const QString guide = web->chrmfmx_Help->mainFrameUrl().toString();
    QTRY_COMPARE_WITH_TIMEOUT(EvaluateScript(web->chrmfmx_Help, QStringLiteral("localStorage.getItem('left')")).toString(),
                              QStringLiteral("/showtests/testscount_pc.asp"), 10000);

    clickNav("home");
    QCOMPARE(currentPage(), QStringLiteral("tbtm_home"));
    clickNav("tjfx");
    QTRY_COMPARE_WITH_TIMEOUT(web->chrmfmx_tjfx->mainFrameUrl().toString(), StatisticsUrl(19851), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!control("AniIndicator1")->isVisible(), 15000);
    QVERIFY(!web->chrmfmx_tjfx->isResting());
    QVERIFY(starts.count() >= 1);
    QVERIFY(!EvaluateScript(web->chrmfmx_tjfx, QStringLiteral("document.body.innerText")).toString().isEmpty());
    QVERIFY(!web->chrmfmx_Help->isResting());
    QCOMPARE(web->chrmfmx_Help->mainFrameUrl().toString(), guide);
}

// A 300-section chapter keeps only the rows near the view inside its tab;
// paging down brings the last row in, and a click on it practises that
// section.
void TestSignIn::longChapterScrollsToItsLastRow()
{
    signInAsKuaiji();
    if (QTest::currentTestFailed())
        return;
    clickNav("zjlx");
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    auto *tree = m_main->findChild<QTreeWidget *>(QStringLiteral("tv_zjlx"));
    QTreeWidgetItem *exercise = longChapterItem(tree);
    QVERIFY(exercise);
    tree->scrollToItem(exercise);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(exercise).center());
    QTRY_VERIFY_WITH_TIMEOUT(!control("AniIndicator1")->isVisible(), 15000);
    const QString id = QString::number(exercise->data(0, Qt::UserRole).toInt());
    auto *tabs = m_main->findChild<QStackedWidget *>(QStringLiteral("tbc_zjlx"));
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tbtm_") + id);
    const QRegularExpression rowName(QStringLiteral("^ColorBox_TestClass"));
    QTRY_VERIFY(!tabs->currentWidget()->findChildren<QWidget *>(rowName).isEmpty());
    QVERIFY(tabs->currentWidget()->findChildren<QWidget *>(rowName).size() < 300);

    QStringList sections;
    const TUserTestsClassCountArr &counts = m_main->findChild<TChapterPage *>()->UserTestsClassCountArr;
    for (qsizetype i = 0; i < counts.pid.size(); ++i)
        if (counts.pid[i] == id)
            sections << counts.testclassid[i];
    QCOMPARE(sections.size(), 300);
    auto *box = tabs->currentWidget()->findChild<QScrollArea *>();
    QScrollBar *bar = box->verticalScrollBar();
    for (int page = 0; page < 100 && bar->value() < bar->maximum(); ++page)
        QTest::keyClick(box, Qt::Key_PageDown);
    QCOMPARE(bar->value(), bar->maximum());
    QWidget *last = nullptr;
    for (QWidget *row : tabs->currentWidget()->findChildren<QWidget *>(rowName))
        if (row->isVisibleTo(m_main.get()) &&
            box->viewport()->rect().contains(row->mapTo(box->viewport(), QPoint(20, 20))) &&
            (!last || row->mapTo(box->viewport(), QPoint()).y() > last->mapTo(box->viewport(), QPoint()).y()))
            last = row;
    QVERIFY(last);
    QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(currentPage(), QStringLiteral("tbtm_web"));
    QTRY_VERIFY_WITH_TIMEOUT(m_main->web()->chrmfmx_Test->mainFrameUrl().toString().contains(
                                 QStringLiteral("testclassid=") + sections.last() + QLatin1Char('&')), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!control("AniIndicator1")->isVisible(), 15000);
}

void TestSignIn::restingBrowserWakesForTheNextLoad_data()
{
    QTest::addColumn<bool>("waitForRest");
    QTest::newRow("load while the page is blanked") << false;
    QTest::newRow("load after the page was dropped") << true;
}

void TestSignIn::restingBrowserWakesForTheNextLoad()
{
    QFETCH(bool, waitForRest);
    QWebEngineProfile profile;
    TChromium browser(&profile, QStringLiteral("probe"), nullptr);
    browser.setInterceptDialogs(true);
    QStringList seen;
    connect(&browser, &TChromium::loadStart, this, [&](TChromium *, const QUrl &url) { seen << url.toString(); });
    QSignalSpy ends(&browser, &TChromium::loadEnd);
    QSignalSpy dialogs(&browser, &TChromium::jsDialog);
    const QString first = m_service->webBase() + QStringLiteral("user/login.asp?client=pc");
    browser.loadAddress(first);
    QVERIFY(ends.wait(15000));

    browser.rest();
    if (waitForRest)
        QTRY_VERIFY_WITH_TIMEOUT(browser.isResting(), 10000);
    const QString second = m_service->webBase() + QStringLiteral("user/index.asp?client=pc");
    browser.loadAddress(second);
    QVERIFY(!browser.isResting());
    QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 2, 15000);
    QVERIFY(!browser.lastLoadFailed());
    QCOMPARE(seen.first(), first);
    QVERIFY(!seen.contains(QStringLiteral("about:blank")));
    QCOMPARE(browser.mainFrameUrl().path(), QUrl(seen.last()).path());
    // The new page keeps reporting dialogs instead of showing them.
    browser.runScript(QStringLiteral("alert('still here')"));
    QVERIFY(dialogs.wait(5000));
    QCOMPARE(dialogs.last().at(1).toString(), QStringLiteral("still here"));
}

// A page left while it loads still reports its load end (the busy
// indicator waits for it), and rests after.
void TestSignIn::restWaitsForTheLoadInProgress()
{
    QWebEngineProfile profile;
    TChromium browser(&profile, QStringLiteral("probe"), nullptr);
    QSignalSpy ends(&browser, &TChromium::loadEnd);
    browser.loadAddress(m_service->webBase() + QStringLiteral("user/login.asp?client=pc"));
    QTRY_VERIFY_WITH_TIMEOUT(browser.page()->isLoading(), 10000);
    browser.rest();
    QVERIFY(!browser.isResting());
    QVERIFY(ends.wait(15000));
    QVERIFY(!browser.lastLoadFailed());
    QTRY_VERIFY_WITH_TIMEOUT(browser.isResting(), 10000);
    QCOMPARE(ends.count(), 1);
}

// The client deletes its browsers and then their profile, possibly before
// a dropped page's deferred deletion has run.
void TestSignIn::restedPageGoesBeforeTheProfile()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("still not deleted")));
    auto *profile = new QWebEngineProfile;
    auto *browser = new TChromium(profile, QStringLiteral("probe"), nullptr);
    QSignalSpy ends(browser, &TChromium::loadEnd);
    browser->loadAddress(m_service->webBase() + QStringLiteral("user/login.asp?client=pc"));
    QVERIFY(ends.wait(15000));
    QTRY_VERIFY_WITH_TIMEOUT(!browser->page()->isLoading(), 10000);
    browser->rest();                    // blanking
    browser->loadAddress(QStringLiteral("about:blank")); // a new page; the old one is to be deleted later
    delete browser;
    delete profile;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The client closes signed in and starts again with the same profile and
// settings: like the client, the site has nobody signed in, and the user
// signs in as on any start.
void TestSignIn::restartAfterSignInStartsSignedOut()
{
    startClient();
    waitForSignInPage();
    submit(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    QTRY_COMPARE_WITH_TIMEOUT(m_main->session().UserId(), 1234, 20000);
    clickNav("grzx");
    QTRY_VERIFY_WITH_TIMEOUT(EvaluateScript(m_main->web()->chrmfmx_grzx, QStringLiteral("document.body ? document.body.innerText : ''"))
                                 .toString().contains(QStringLiteral("欢迎您")), 15000);
    m_main->clientModule()->shutdown();
    m_main.reset(); // its browsers, then the profile: what it keeps is on disk
    m_splash.reset();

    startClient();
    QCOMPARE(m_main->session().UserId(), -1);
    waitForSignInPage();
    QVERIFY(!EvaluateScript(m_main->web()->chrmfmx_grzx, QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("欢迎您")));
    QCOMPARE(m_main->findChild<QLabel *>(QStringLiteral("Label_title"))->text(), QStringLiteral("岚舟"));
    submit(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    QTRY_COMPARE_WITH_TIMEOUT(m_main->session().UserId(), 1234, 20000);
    QTRY_COMPARE(currentPage(), QStringLiteral("tbtm_home"));
    QCOMPARE(m_main->findChild<QLabel *>(QStringLiteral("Label_title"))->text(), QStringLiteral("岚舟-临床执业医师·医学综合笔试"));
}

QTEST_MAIN(TestSignIn)
#include "tst_signin.moc"
