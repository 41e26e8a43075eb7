// GetInterfaceData on the user-interface thread: the wait, the records it
// installs and the display steps, against the real stand-in service.

#include "pages/chapterpage.h"
#include "widgets/elidedtext.h"
#include "pages/favouritespage.h"
#include "pages/mockexampage.h"
#include "core/rules/onlinecount.h"
#include "pages/notespage.h"
#include "core/server/session.h"
#include "web/webshell.h"
#include "serviceprocess.h"
#include "core/server/tclientmodule1.h"
#include "app/tform_windows_main.h"
#include "web/tchromium.h"
#include "widgets/timage.h"
#include "core/web/weburls.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestRequestsGui : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void emptyLabels_data();
    void emptyLabels();
    void mockExamStartButton();
    void homeShowsFormattedCount();
    void deleteReturnsTheAnswer();
    void unknownRequestIsAnError();
    void nestedRequestRuns();
    void closingEndsWaitWhileCallHangs();
    void waitEndsWhenWorkerGivesUp();
    void unreachableServerIsNotNoData();
    void quickRestartIsSurvived();
    void noteCardsReuseSlots();
    void pageThatNeverLoadsGivesNavigationBack();
    void pageThatFailedIsTriedAgain();

private:
    QWidget *control(const char *name) { return m_window->findChild<QWidget *>(QLatin1String(name)); }
    // The window as the user sees it: shown, started, the personal centre
    // loaded, a user signed in with a subject.
    bool showStartedWindow(const QString &settingsFolder);
    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<TForm_windows_main> m_window;
};

void TestRequestsGui::initTestCase()
{
    m_service = std::make_unique<ServiceProcess>();
    QVERIFY(m_service->isRunning());
}

void TestRequestsGui::init()
{
    m_service->clearFaults();
    m_window = std::make_unique<TForm_windows_main>();
    auto module = std::make_shared<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), m_service->appPort());
    module->ConnectAppServer();
    m_window->setClientModule(module);
    RequestTiming fast;
    fast.tickMs = 10;
    fast.ticksPerReconnect = 20;
    fast.firstRetryPauseMs = 1;
    fast.maxRetryPauseMs = 4;
    m_window->setRequestTiming(fast);
    m_window->session().setTestAppId(10218);
    m_window->session().setUserId(1234);
    m_service->clearLog();
}

void TestRequestsGui::cleanup()
{
    m_service->clearFaults();
    m_window->clientModule()->shutdown();
    m_window.reset();
}

void TestRequestsGui::emptyLabels_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("userid");
    QTest::addColumn<bool>("shown");
    QTest::newRow("notes, none") << "wdbj" << "lbl_wdbj_zwnr" << "暂无我的笔记" << 1235 << true;
    QTest::newRow("notes, some") << "wdbj" << "lbl_wdbj_zwnr" << "暂无我的笔记" << 1234 << false;
    QTest::newRow("favourites, none") << "wdsc" << "lbl_wdsc_zwnr" << "暂无我的收藏" << 1235 << true;
    QTest::newRow("wrong questions, none") << "ctcz" << "lbl_ctcz_zwnr" << "暂无错题重做" << 1235 << true;
    QTest::newRow("chapters") << "zjlx" << "lbl_zjlx_zwnr" << "暂无章节练习" << 1234 << false;
    QTest::newRow("guide") << "kszn" << "lbl_kszn_zwnr" << "暂无考试指南" << 1234 << false;
    QTest::newRow("search") << "stcz" << "lbl_stcz_zwnr" << "暂无试题信息" << 1234 << true;
}

void TestRequestsGui::emptyLabels()
{
    QFETCH(QString, request);
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(int, userid);
    QFETCH(bool, shown);
    m_window->session().setUserId(userid);
    auto *l = m_window->findChild<QLabel *>(label);
    QVERIFY(l);
    QCOMPARE(l->text(), text);
    QCOMPARE(l->font().pixelSize(), 42);
    QVERIFY(l->isHidden());
    bool flag = false;
    m_window->GetInterfaceData(flag, request); // the search key is empty: nothing found
    QVERIFY(!flag);
    QCOMPARE(!l->isHidden(), shown);
    if (request == QLatin1String("wdbj"))
        QCOMPARE(m_window->findChild<TNotesPage *>()->UserNoteArr.testsid.isEmpty(), shown);
    if (request == QLatin1String("zjlx"))
        QVERIFY(!m_window->findChild<TChapterPage *>()->UserTestsClassCountArr.testclassid.isEmpty());
}

void TestRequestsGui::mockExamStartButton()
{
    bool flag = false;
    m_window->GetInterfaceData(flag, QStringLiteral("mnkc"));
    QVERIFY(!control("TreeView4")->isHidden());
    QVERIFY(control("lbl_mnkc_zwnr")->isHidden());
    QVERIFY(!m_window->findChild<TMockExamPage *>()->TestTypeArr.testtypeid.isEmpty());

    m_window->session().setTestAppId(77); // no such subject: no chapters
    m_window->GetInterfaceData(flag, QStringLiteral("mnkc"));
    QVERIFY(control("TreeView4")->isHidden());
    QVERIFY(!control("lbl_mnkc_zwnr")->isHidden());
}

void TestRequestsGui::homeShowsFormattedCount()
{
    auto *count = m_window->findChild<QLabel *>(QStringLiteral("lbl_OnlineCount"));
    QCOMPARE(count->text(), QStringLiteral("0 1 8\u30002 3 4 "));
    bool flag = false;
    m_window->GetInterfaceData(flag, QStringLiteral("home"));
    QCOMPARE(count->text(), FormatOnlineCount(QStringLiteral("1286")));
    QCOMPARE(count->text(), QStringLiteral("0 0 1\u30002 8 6"));
}

void TestRequestsGui::deleteReturnsTheAnswer()
{
    ServiceProcess own;
    m_window->clientModule()->setServer(QStringLiteral("127.0.0.1"), own.appPort());
    m_window->clientModule()->ConnectAppServer();
    bool flag = false;
    m_window->GetInterfaceData(flag, QStringLiteral("DeleteNote"), QStringLiteral("1"));
    QVERIFY(flag);
    flag = true;
    m_window->GetInterfaceData(flag, QStringLiteral("DeleteNote"), QStringLiteral("1")); // gone already
    QVERIFY(!flag);
    flag = true;
    m_window->GetInterfaceData(flag, QStringLiteral("home"));
    QVERIFY(!flag); // not a delete request
}

// A name nobody registered (a misspelt one) runs nothing and does not
// complete: the caller sees false, a delete's flag says nothing was removed,
// and the mistake is logged.
void TestRequestsGui::unknownRequestIsAnError()
{
    auto *busy = control("AniIndicator1");
    QTest::ignoreMessage(QtWarningMsg, "GetInterfaceData: no request is registered as \"DeleteFavs\"");
    bool flag = true;
    QVERIFY(!m_window->GetInterfaceData(flag, QStringLiteral("DeleteFavs"), QStringLiteral("1")));
    QVERIFY(!flag);
    QVERIFY(m_service->calledMethods().isEmpty());
    QVERIFY(busy->isHidden());
}

void TestRequestsGui::nestedRequestRuns()
{
    m_service->setFault(QStringLiteral("GetUserNote"), QStringLiteral("delay:100"));
    bool innerDone = false;
    QTimer::singleShot(20, m_window.get(), [&] {
        bool inner = false;
        m_window->GetInterfaceData(inner, QStringLiteral("home"));
        innerDone = true;
    });
    bool flag = false;
    m_window->GetInterfaceData(flag, QStringLiteral("wdbj"));
    QVERIFY(innerDone);
    QCOMPARE(m_window->findChild<TNotesPage *>()->UserNoteArr.testsid.size(), 5);
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("lbl_OnlineCount"))->text(),
             QStringLiteral("0 0 1\u30002 8 6"));
}

void TestRequestsGui::closingEndsWaitWhileCallHangs()
{
    m_service->setFault(QStringLiteral("GetUserNote"), QStringLiteral("hang:20000"));
    RequestTiming slow; // the program's timing: no reconnect for 5 s
    m_window->setRequestTiming(slow);
    m_window->show();
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 10)
            m_window->close(); // the user closes the window during the wait
    });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    bool flag = false;
    m_window->GetInterfaceData(flag, QStringLiteral("wdbj"));
    // The user-interface thread kept handling events and left the wait at once.
    QVERIFY(ticks >= 10);
    QVERIFY(m_window->closing());
    QVERIFY(clock.elapsed() < 3000);
    QVERIFY(!flag);
}

void TestRequestsGui::waitEndsWhenWorkerGivesUp()
{
    m_service->setFault(QStringLiteral("GetUserFav"), QStringLiteral("error"));
    m_window->findChild<TFavouritesPage *>()->UserFavArr.msg = QStringLiteral("before");
    bool flag = false;
    m_window->GetInterfaceData(flag, QStringLiteral("wdsc"));
    QVERIFY(!flag);
    QCOMPARE(m_window->findChild<TFavouritesPage *>()->UserFavArr.msg, QStringLiteral("before")); // the record is kept
    QCOMPARE(m_service->calledMethods().count(QStringLiteral("GetUserFav")), 10);
    // A list that gave up says so; it does not read as an empty list.
    QVERIFY(control("lbl_wdsc_zwnr")->isHidden());
    QVERIFY(!control("pnl_wdsc_ljsb")->isHidden());
}

// With the application server down, a list page says the server cannot be
// reached instead of "no data"; its retry button loads the list once the
// server is back, and the notice goes.
void TestRequestsGui::unreachableServerIsNotNoData()
{
    QTemporaryDir settings;
    QVERIFY(showStartedWindow(settings.path()));
    const int port = UnusedLoopbackPort();
    m_window->clientModule()->setServer(QStringLiteral("127.0.0.1"), port);
    m_window->clientModule()->ConnectAppServer();

    TImage *notes = m_window->navIcon(QStringLiteral("wdbj"));
    QTest::mouseClick(notes, Qt::LeftButton, {}, notes->rect().center());
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    QVERIFY(control("pnl_wdbj_ljsb")->isVisible());
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("lbl_wdbj_ljsb"))->text(), QStringLiteral("无法连接到服务器"));
    QVERIFY(!control("lbl_wdbj_zwnr")->isVisible());
    QVERIFY(!control("vrtscrlbx_UserNote")->isVisible());

    // The server comes back on the same port.
    ServiceProcess back({QStringLiteral("--port"), QString::number(port)});
    QVERIFY(back.isRunning());
    QTest::mouseClick(control("btn_wdbj_ljsb"), Qt::LeftButton);
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    QVERIFY(!control("pnl_wdbj_ljsb")->isVisible());
    QVERIFY(!m_window->findChild<TNotesPage *>()->UserNoteArr.testsid.isEmpty());
    QVERIFY(control("vrtscrlbx_UserNote")->isVisible());
}

// A server that was just killed and comes back a second and a half later:
// the request's attempts, spaced out, reach it, and the page shows the list.
void TestRequestsGui::quickRestartIsSurvived()
{
    m_window->setRequestTiming(RequestTiming()); // the program's timing
    const int port = UnusedLoopbackPort();
    m_window->clientModule()->setServer(QStringLiteral("127.0.0.1"), port);
    m_window->clientModule()->ConnectAppServer();
    std::unique_ptr<ServiceProcess> back;
    QTimer::singleShot(1500, this, [&] {
        back = std::make_unique<ServiceProcess>(QStringList{QStringLiteral("--port"), QString::number(port)});
    });
    bool flag = false;
    QVERIFY(m_window->GetInterfaceData(flag, QStringLiteral("wdbj")));
    QVERIFY(back && back->isRunning());
    QVERIFY(!m_window->findChild<TNotesPage *>()->UserNoteArr.testsid.isEmpty());
    QVERIFY(control("pnl_wdbj_ljsb")->isHidden());
    // The pauses grow and stay short: some seconds for ten attempts.
    RequestTiming timing;
    int total = 0;
    for (int attempt = 0; attempt < timing.maxAttempts - 1; ++attempt)
        total += RetryPauseMs(timing, attempt);
    QCOMPARE(RetryPauseMs(timing, 0), 100);
    QCOMPARE(RetryPauseMs(timing, 3), 800);
    QCOMPARE(RetryPauseMs(timing, 8), 1000);
    QCOMPARE(total, 100 + 200 + 400 + 800 + 5 * 1000);
}

void TestRequestsGui::noteCardsReuseSlots()
{
    auto entries = [](int n, int firstId) {
        TUserInfoArr a;
        for (int i = 0; i < n; ++i) {
            a.testsid << QString::number(100 + i);
            a.usernoteid << QString::number(firstId + i);
            a.testtype << (i == 0 ? "A3test" : "A1test");
            a.title << (i == 1 ? QStringLiteral("<b>粗体</b><img src=x>") : QStringLiteral("题目%1").arg(i));
            a.a3title << "病例一";
            a.btitle << "";
            a.rightanswer << "B";
            a.answercontent << "青霉素";
            a.analyse << "解析文字";
            a.note << QStringLiteral("笔记%1").arg(i);
        }
        a.msg = n ? "ok" : "暂无数据";
        return a;
    };
    auto panel = [this](int j) { return m_window->findChild<QWidget *>(QStringLiteral("Pnl_UserNote%1").arg(j)); };
    m_window->findChild<TNotesPage *>()->UserNoteArr = entries(5, 10);
    m_window->findChild<TNotesPage *>()->ShowUserNoteList();
    for (int j = 0; j < 5; ++j)
        QVERIFY(panel(j) && !panel(j)->isHidden());
    QCOMPARE(panel(0)->property("Tag").toInt(), 10);
    const auto labels = panel(0)->findChildren<QLabel *>();
    QStringList texts;
    for (QLabel *l : labels)
        texts << FullText(l); // what the label shows when it is wide enough
    QVERIFY(texts.contains("病例一 - 题目0"));
    QVERIFY(texts.contains("答案：B.青霉素"));
    QVERIFY(texts.contains("解析：解析文字"));
    QVERIFY(texts.contains("笔记：笔记0"));
    // Server text is never read as markup.
    const auto second = panel(1)->findChildren<QLabel *>();
    QVERIFY(std::any_of(second.begin(), second.end(), [](QLabel *l) {
        return FullText(l) == QStringLiteral("<b>粗体</b><img src=x>") && l->textFormat() == Qt::PlainText;
    }));
    QVERIFY(m_window->findChild<QWidget *>(QStringLiteral("Button_Update_UserFav3")));
    QVERIFY(m_window->findChild<QWidget *>(QStringLiteral("Button_UserNote3")));
    QVERIFY(!control("tv_wdbj_Bottom")->isHidden());

    // Three after five reuse slots 0 to 2; 3 and 4 stay hidden.
    QWidget *first = panel(0);
    m_window->findChild<TNotesPage *>()->UserNoteArr = entries(3, 50);
    m_window->findChild<TNotesPage *>()->ShowUserNoteList();
    QCOMPARE(panel(0), first);
    QCOMPARE(panel(2)->property("Tag").toInt(), 52);
    QVERIFY(panel(3)->isHidden() && panel(4)->isHidden());
    QVERIFY(!m_window->findChild<QWidget *>(QStringLiteral("Pnl_UserNote5")));

    // None after three: every panel hidden.
    m_window->findChild<TNotesPage *>()->UserNoteArr = entries(0, 0);
    m_window->findChild<TNotesPage *>()->ShowUserNoteList();
    for (int j = 0; j < 5; ++j)
        QVERIFY(panel(j)->isHidden());
}

// A web server that takes the connection and never answers: the busy
// indicator gives the navigation back after the page-load limit, but not
// while a server request is still waiting.
void TestRequestsGui::pageThatNeverLoadsGivesNavigationBack()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held.append(socket);
    });
    QTemporaryDir settings;
    const QString base = WebBaseUrl();
    QVERIFY(showStartedWindow(settings.path()));
    QWidget *busy = control("AniIndicator1");

    SetWebBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
    m_window->setPageLoadLimit(400);
    m_window->Layout_homeClick(m_window->navIcon(QStringLiteral("tjfx")));
    QVERIFY(busy->isVisible());
    // Blocked meanwhile: another entry does nothing.
    m_window->Layout_homeClick(m_window->navIcon(QStringLiteral("stcz")));
    auto *pages = m_window->findChild<QStackedWidget *>(QStringLiteral("tbc_Client"));
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tbtm_tjfx"));

    // A request that outlasts the limit keeps the indicator up while it waits.
    m_service->setFault(QStringLiteral("GetOnlineCount"), QStringLiteral("delay:1000"));
    bool busyDuringRequest = false;
    QTimer::singleShot(700, this, [&] { busyDuringRequest = busy->isVisible(); });
    bool flag = false;
    m_window->GetInterfaceData(flag, QStringLiteral("home"));
    QVERIFY(busyDuringRequest);
    QVERIFY(!held.isEmpty()); // the statistics page was asked for and never answered

    QTRY_VERIFY(!busy->isVisible());
    m_window->Layout_homeClick(m_window->navIcon(QStringLiteral("stcz")));
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tbtm_stcz"));
    SetWebBaseUrl(base);
}

bool TestRequestsGui::showStartedWindow(const QString &settingsFolder)
{
    SetWebBaseUrl(m_service->webBase());
    m_window->setSettingsFolder(settingsFolder);
    m_window->setShowLoadingPage(false);
    m_window->show();
    if (!QTest::qWaitFor([this] { return m_window->startFinished(); }))
        return false;
    if (!QTest::qWaitFor([this] { return !control("AniIndicator1")->isVisible(); }, 20000))
        return false;
    m_window->session().setTestAppId(10218);
    m_window->session().setUserId(1234);
    return true;
}

// The statistics page could not be loaded (nothing listening): a second
// click on its entry loads it again, although the view still shows its
// address under the error page.
void TestRequestsGui::pageThatFailedIsTriedAgain()
{
    QTemporaryDir settings;
    const QString base = WebBaseUrl();
    QVERIFY(showStartedWindow(settings.path()));
    QTcpServer later;
    QVERIFY(later.listen(QHostAddress::LocalHost));
    const quint16 port = later.serverPort();
    later.close();
    SetWebBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));

    m_window->Layout_homeClick(m_window->navIcon(QStringLiteral("tjfx")));
    QTRY_VERIFY(m_window->web()->chrmfmx_tjfx->lastLoadFailed());
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());

    // The web site is back.
    QVERIFY(later.listen(QHostAddress::LocalHost, port));
    int served = 0;
    connect(&later, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = later.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [socket, &served] {
                socket->readAll();
                const QByteArray body = QStringLiteral("<html><body>统计分析</body></html>").toUtf8();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                              "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                socket->disconnectFromHost();
                ++served;
            });
        }
    });
    m_window->Layout_homeClick(m_window->navIcon(QStringLiteral("tjfx")));
    QTRY_VERIFY(served > 0);
    QTRY_VERIFY(!m_window->web()->chrmfmx_tjfx->lastLoadFailed());
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    SetWebBaseUrl(base);
}

QTEST_MAIN(TestRequestsGui)
#include "tst_requests_gui.moc"
