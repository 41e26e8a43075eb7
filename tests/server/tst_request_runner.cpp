// The background side of page requests: attempts, reconnects, the watcher,
// copies into records, against the real stand-in service.

#include "core/rules/apptree.h"
#include "core/rules/cardrules.h"
#include "core/server/catalogue.h"
#include "core/rules/chapterrules.h"
#include "core/rules/guidetree.h"
#include "core/rules/mockexamrules.h"
#include "core/rules/onlinecount.h"
#include "core/server/requests.h"
#include "serviceprocess.h"
#include "core/server/tclientmodule1.h"

#include <QElapsedTimer>
#include <QTest>

#include <unistd.h>

namespace {

// Fast timing: a 10 ms tick and a forced reconnect after 20 ticks.
RequestTiming fastTiming()
{
    // Fields left unset keep RequestTiming's defaults, which shutdownWithRequestInFlight uses as
    // the program's own pace; only these four are shortened so a run ends in milliseconds.
    RequestTiming t;
    t.tickMs = 10;
    // 20 ticks of 10 ms is 200 ms of waiting before the forced reconnect, far below the 20000 ms
    // hang faults, so those tests see a cut-off rather than the server's late answer.
    t.ticksPerReconnect = 20;
    // The pause between failed attempts starts at 1 ms and is capped at 4 ms, so the ten attempts
    // of a giving-up test cost little beyond the calls themselves.
    t.firstRetryPauseMs = 1;
    t.maxRetryPauseMs = 4;
    return t;
}

// A work of records of the owner's type, as a registered request's.
template <class Records> RequestWork typed(TRecordWork<Records> work)
{
    // The factory ignores its string and always hands back the given work, and the second callback
    // returns false without touching the records; starting with an empty string yields a
    // RequestWork whose records have the type Records, the same type recordsOf casts back to.
    return MakeRequestHandler<Records>([work](const QString &) { return work; }, [](bool, Records &) { return false; })
        .start({});
}

using List = std::optional<TUserInfoArr>;
using Counts = std::optional<TUserTestsClassCountArr>;

// The work of each request as its owner registers it.
RequestWork workOf(const QString &name, const QString &deleteId, qint32 appid, qint32 userid)
{
    // Captures by value, so the returned work keeps its own copies of the ids after workOf
    // returns; the three list requests differ only in the client method passed in.
    const auto list = [=](UserListCall call) {
        return typed<List>([=](TClientModule1 &m, List &l) { l = FetchUserList(m, call, appid, userid); });
    };
    // The delete's answer lands in a bool record, which deleteAnswersMapToTheFlag reads back to
    // tell a removal from a refusal.
    const auto remove = [=](DeleteCall call) {
        return typed<bool>([=](TClientModule1 &m, bool &removed) { removed = DeleteEntries(m, call, deleteId); });
    };
    // Each branch fixes the records type that the tests later name in recordsOf; naming another
    // type there gives default records instead of the stored ones.
    if (name == "zjlx")
        return typed<Counts>([=](TClientModule1 &m, Counts &c) { c = FetchChapters(m, appid, userid); });
    if (name == "RefreshTestClass")
        return typed<Counts>([=](TClientModule1 &m, Counts &c) { c = FetchRefreshedCounts(m, appid, userid, {}); });
    // FetchMockExam fills the records in place, so a failure at its second call still leaves the
    // first call's result stored.
    if (name == "mnkc")
        return typed<MockExamRecords>([=](TClientModule1 &m, MockExamRecords &r) { FetchMockExam(m, appid, r); });
    if (name == "kszn")
        return typed<std::optional<TTestHelpArr>>(
            [=](TClientModule1 &m, std::optional<TTestHelpArr> &h) { h = FetchGuide(m, appid); });
    if (name == "home")
        return typed<QString>([](TClientModule1 &m, QString &count) { count = FetchOnlineCount(m); });
    if (name == "wdbj")
        return list(&TServerMethods1Client::GetUserNote);
    if (name == "wdsc")
        return list(&TServerMethods1Client::GetUserFav);
    if (name == "ctcz")
        return list(&TServerMethods1Client::GetUserErrorTest);
    if (name == "stcz")
        return typed<List>([=](TClientModule1 &m, List &l) { l = FetchFoundTests(m, QStringLiteral("青霉素"), appid); });
    if (name == "DeleteNote")
        return remove(&TServerMethods1Client::DeleteUserNote);
    if (name == "DeleteFav")
        return remove(&TServerMethods1Client::DeleteUserFav);
    if (name == "DeleteError")
        return remove(&TServerMethods1Client::DeleteUserError);
    // Parses embedded text and never uses the module, which is why appListNeedsNoServer can run it
    // with no server reachable.
    if (name == "AppList")
        return typed<std::optional<TAppListArr>>(
            [](TClientModule1 &, std::optional<TAppListArr> &a) { a = AppListFromText(EmbeddedAppListText()); });
    // Any name not matched above gives an empty RequestWork.
    return {};
}

// The records a request's work stored, default ones when none.
template <class Records> Records recordsOf(const std::shared_ptr<RequestState> &state)
{
    // The copy held in a local keeps the pointer from any_cast valid; that cast gives null when
    // nothing is stored or the type differs, so an empty optional or default struct comes back.
    const std::any records = state->records();
    const auto *typed = std::any_cast<Records>(&records);
    return typed ? *typed : Records();
}

// Polls every 5 ms with qWait, which keeps the event loop running meanwhile; after the default 30
// s it gives up and returns false.
bool waitEnded(const std::shared_ptr<RequestState> &state, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!state->workerEnded() && clock.elapsed() < ms)
        QTest::qWait(5);
    return state->workerEnded();
}

} // namespace

class TestRequestRunner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void fastSuccessCallsEachMethodOnce_data();
    void fastSuccessCallsEachMethodOnce();
    void hangingCallIsCutOffAndRetried();
    void tenFailuresGiveUp();
    void deleteAnswersMapToTheFlag_data();
    void deleteAnswersMapToTheFlag();
    void workWithoutCallsCompletesAtOnce();
    void appListNeedsNoServer();
    void mockExamFailingAtSecondCallKeepsFirstRecord();
    void faultTable_data();
    void faultTable();
    void shutdownWithRequestInFlight();
    void slowAnswersAreHeardOut_data();
    void slowAnswersAreHeardOut();
    void requestEndsWithinItsWindow_data();
    void requestEndsWithinItsWindow();

private:
    // start returns at once; run also waits for the worker to end or 30 s to pass, and returns the
    // state either way.
    std::shared_ptr<RequestState> start(const QString &name, const QString &deleteId = {}, qint32 appid = 10218,
                                        qint32 userid = 1234);
    std::shared_ptr<RequestState> run(const QString &name, const QString &deleteId = {});
    std::unique_ptr<ServiceProcess> m_service;
    std::shared_ptr<TClientModule1> m_module;
};

void TestRequestRunner::initTestCase()
{
    m_service = std::make_unique<ServiceProcess>();
    QVERIFY(m_service->isRunning());
}

void TestRequestRunner::init()
{
    // Faults are cleared before connecting so one left by an earlier test cannot spoil the new
    // connection's handshake.
    m_service->clearFaults();
    m_module = std::make_shared<TClientModule1>();
    m_module->setServer(QStringLiteral("127.0.0.1"), m_service->appPort());
    m_module->ConnectAppServer();
    // The log is cleared after connecting so the handshake's calls are not counted and
    // calledMethods holds only the request's own calls.
    m_service->clearLog();
}

std::shared_ptr<RequestState> TestRequestRunner::start(const QString &name, const QString &deleteId, qint32 appid,
                                                       qint32 userid)
{
    return StartRequest(m_module, workOf(name, deleteId, appid, userid), fastTiming());
}

std::shared_ptr<RequestState> TestRequestRunner::run(const QString &name, const QString &deleteId)
{
    auto state = start(name, deleteId);
    waitEnded(state);
    return state;
}

void TestRequestRunner::fastSuccessCallsEachMethodOnce_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("zjlx") << "zjlx" << QStringList{"GetTestsClass", "GetUserTestsClassCount"};
    QTest::newRow("mnkc") << "mnkc" << QStringList{"GetTestsClass", "GetTestsType"};
    QTest::newRow("RefreshTestClass") << "RefreshTestClass" << QStringList{"GetUserTestsClassCount"};
    QTest::newRow("kszn") << "kszn" << QStringList{"GetTestsHelp"};
    QTest::newRow("home") << "home" << QStringList{"GetOnlineCount"};
    QTest::newRow("wdbj") << "wdbj" << QStringList{"GetUserNote"};
    QTest::newRow("wdsc") << "wdsc" << QStringList{"GetUserFav"};
    QTest::newRow("ctcz") << "ctcz" << QStringList{"GetUserErrorTest"};
    QTest::newRow("stcz") << "stcz" << QStringList{"FindTests"};
}

void TestRequestRunner::fastSuccessCallsEachMethodOnce()
{
    QFETCH(QString, request);
    QFETCH(QStringList, calls);
    // An unchanged connect count shows the request was answered on the first connection with no
    // reconnect.
    const int connects = m_module->connectCount();
    auto state = run(request);
    QVERIFY(state->ThreadDataFlg.load());
    QCOMPARE(state->attempts.load(), 1);
    QCOMPARE(m_module->connectCount(), connects);
    QCOMPARE(m_service->calledMethods(), calls);
    if (request == QLatin1String("zjlx")) {
        const Counts counts = recordsOf<Counts>(state);
        QVERIFY(counts);
        QVERIFY(!counts->testclassid.isEmpty());
        QCOMPARE(counts->testedcount.first(), QStringLiteral("10"));
    } else if (request == QLatin1String("home")) {
        QCOMPARE(recordsOf<QString>(state), QStringLiteral("1286"));
    } else if (request == QLatin1String("stcz")) {
        const List found = recordsOf<List>(state);
        QVERIFY(found && found->title.first().contains(QStringLiteral("青霉素")));
    }
}

void TestRequestRunner::hangingCallIsCutOffAndRetried()
{
    // The first GetOnlineCount hangs for 20 s; the watcher cuts it off by reconnecting, the second
    // attempt is answered, and finishing under 10 s proves the hang was not waited out.
    m_service->setFault(QStringLiteral("GetOnlineCount"), QStringLiteral("hang:20000@1"));
    QElapsedTimer clock;
    clock.start();
    auto state = run(QStringLiteral("home"));
    QVERIFY(state->ThreadDataFlg.load());
    QCOMPARE(recordsOf<QString>(state), QStringLiteral("1286"));
    QVERIFY(state->watcherReconnects.load() >= 1);
    QCOMPARE(state->attempts.load(), 2);
    QVERIFY(clock.elapsed() < 10000);
    QCOMPARE(m_service->calledMethods().count(QStringLiteral("GetOnlineCount")), 2);
}

void TestRequestRunner::tenFailuresGiveUp()
{
    // An error on every call: attempts stop at ten, the flag stays false and the optional records
    // stay empty.
    m_service->setFault(QStringLiteral("GetUserNote"), QStringLiteral("error"));
    auto state = run(QStringLiteral("wdbj"));
    QVERIFY(state->workerEnded());
    QVERIFY(!state->ThreadDataFlg.load());
    QCOMPARE(state->attempts.load(), 10);
    QCOMPARE(m_service->calledMethods().count(QStringLiteral("GetUserNote")), 10);
    QVERIFY(!recordsOf<List>(state));
}

void TestRequestRunner::deleteAnswersMapToTheFlag_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("expected");
    QTest::newRow("note removed") << "DeleteNote" << "DeleteUserNote" << "" << true;
    QTest::newRow("note refused") << "DeleteNote" << "DeleteUserNote" << "false" << false;
    QTest::newRow("favourite removed") << "DeleteFav" << "DeleteUserFav" << "" << true;
    QTest::newRow("wrong question removed") << "DeleteError" << "DeleteUserError" << "" << true;
    QTest::newRow("wrong question refused") << "DeleteError" << "DeleteUserError" << "false" << false;
}

void TestRequestRunner::deleteAnswersMapToTheFlag()
{
    QFETCH(QString, request);
    QFETCH(QString, method);
    QFETCH(QString, fault);
    QFETCH(bool, expected);
    // A private service keeps the shared store unchanged for the other tests; init builds a new
    // module for the next test, so pointing this one elsewhere is harmless.
    ServiceProcess own; // deletes change the store
    m_module->setServer(QStringLiteral("127.0.0.1"), own.appPort());
    m_module->ConnectAppServer();
    if (!fault.isEmpty())
        own.setFault(method, fault);
    // Each demo collection has an entry with id 1.
    auto state = run(request, QStringLiteral("1"));
    // A refusal is still an answer, so the flag is set and the method is called once, with the
    // refusal carried only in the bool record.
    QVERIFY(state->ThreadDataFlg.load());
    QCOMPARE(recordsOf<bool>(state), expected);
    QCOMPARE(own.calledMethods().count(method), 1);
}

void TestRequestRunner::workWithoutCallsCompletesAtOnce()
{
    // Work that makes no calls completes on its first attempt, and the empty log shows nothing was
    // sent.
    auto state = StartRequest(m_module, [](TClientModule1 &, std::any &) {}, fastTiming());
    waitEnded(state);
    QVERIFY(state->ThreadDataFlg.load());
    QCOMPARE(state->attempts.load(), 1);
    QVERIFY(m_service->calledMethods().isEmpty());
}

void TestRequestRunner::appListNeedsNoServer()
{
    m_module = std::make_shared<TClientModule1>();
    // No server listens on this port, so the connection fails and ServerProxy stays null.
    m_module->setServer(QStringLiteral("127.0.0.1"), UnusedLoopbackPort());
    m_module->ConnectAppServer(); // fails silently
    QVERIFY(!m_module->ServerProxy());
    auto state = run(QStringLiteral("AppList"));
    QVERIFY(state->ThreadDataFlg.load());
    QCOMPARE(recordsOf<std::optional<TAppListArr>>(state)->appid.size(), 1060);
}

void TestRequestRunner::mockExamFailingAtSecondCallKeepsFirstRecord()
{
    // GetTestsClass succeeds and the following GetTestsType fails every time, so the request gives
    // up with only the classes stored.
    m_service->setFault(QStringLiteral("GetTestsType"), QStringLiteral("error"));
    auto state = run(QStringLiteral("mnkc"));
    QVERIFY(!state->ThreadDataFlg.load());
    const MockExamRecords records = recordsOf<MockExamRecords>(state);
    QVERIFY(records.classes);
    QVERIFY(!records.classes->testclassid.isEmpty());
    QVERIFY(!records.types);
}

void TestRequestRunner::faultTable_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("completes");
    // Faults ending in @1 hit only the first call and the retry recovers; the others hit every
    // attempt, so the request gives up after ten.
    QTest::newRow("delay") << "delay:50" << true;
    QTest::newRow("hang once") << "hang:20000@1" << true;
    QTest::newRow("error once") << "error@1" << true;
    QTest::newRow("reset once") << "reset@1" << true;
    QTest::newRow("error") << "error" << false;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("null") << "null" << false;
    QTest::newRow("malformed") << "malformed" << false;
    QTest::newRow("wrong class") << "wrongclass" << false;
    QTest::newRow("reset") << "reset" << false;
}

void TestRequestRunner::faultTable()
{
    QFETCH(QString, fault);
    QFETCH(bool, completes);
    m_service->setFault(QStringLiteral("GetUserFav"), fault);
    auto state = run(QStringLiteral("wdsc"));
    QVERIFY(state->workerEnded());
    QCOMPARE(state->ThreadDataFlg.load(), completes);
    // Records are present exactly when the request completed.
    QCOMPARE(bool(recordsOf<List>(state)), completes);
    if (completes)
        QCOMPARE(recordsOf<List>(state)->userfavid.size(), 8);
    else
        QCOMPARE(state->attempts.load(), 10);
}

void TestRequestRunner::shutdownWithRequestInFlight()
{
    m_service->setFault(QStringLiteral("GetUserNote"), QStringLiteral("hang:20000"));
    // With the program's timing the watcher does not cut off the 20 s hang in time, so the request
    // is still in flight when shutdown comes.
    RequestTiming slow; // the program's own timing
    auto state = StartRequest(m_module, workOf(QStringLiteral("wdbj"), {}, 10218, 1234), slow);
    QTRY_COMPARE(m_service->calledMethods().count(QStringLiteral("GetUserNote")), 1);
    QElapsedTimer clock;
    clock.start();
    // Shutdown must return within 3 s, leave no thread running and leave the request unfinished
    // rather than waiting for the hanging call.
    m_module->shutdown();
    QVERIFY(clock.elapsed() < 3000);
    QCOMPARE(m_module->runningThreads(), 0);
    QVERIFY(!state->ThreadDataFlg.load());
    m_service->clearFaults();
}

// A server slower than the watcher's patience to its first byte is heard
// out on the next attempt (the patience grows after a forced reconnect),
// and an answer that keeps arriving on a slow line is never cut off: the
// server is asked once.  (At the program's timing: 6 s for the first byte,
// and kuaiji's 478 KB of favourites at 64 KB/s.)
void TestRequestRunner::slowAnswersAreHeardOut_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("forcedReconnects");
    // The patience is 210 ms, then 420 ms.
    QTest::newRow("first byte after 300 ms") << "wdbj" << "GetUserNote" << "delay:300" << 2 << 1;
    QTest::newRow("478 KB at 400 KB/s") << "wdsc" << "GetUserFav" << "slow:400000" << 1 << 0;
}

void TestRequestRunner::slowAnswersAreHeardOut()
{
    QFETCH(QString, request);
    QFETCH(QString, method);
    QFETCH(QString, fault);
    QFETCH(int, calls);
    QFETCH(int, forcedReconnects);
    m_service->setFault(method, fault);
    // Other ids than the default, giving a favourites list large enough, at 1000 entries, for the
    // slow-line row.
    auto state = start(request, {}, 19851, 1236); // kuaiji
    waitEnded(state);
    QVERIFY(state->ThreadDataFlg.load());
    QVERIFY(!state->abandoned());
    // In the delay row the first attempt is cut off and the second heard out; in the slow row
    // bytes keep arriving, so the watcher never forces a reconnect.
    QCOMPARE(m_service->calledMethods().count(method), calls);
    QCOMPARE(state->watcherReconnects.load(), forcedReconnects);
    if (request == QLatin1String("wdsc"))
        QCOMPARE(recordsOf<List>(state)->userfavid.size(), 1000);
}

// Whatever the server does, the request ends within its window: the caller
// is released at the window's end and the worker stops soon after.
void TestRequestRunner::requestEndsWithinItsWindow_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("silentServer");
    // Blanks keep the line busy without ever completing an answer; the request must still end.
    QTest::newRow("blanks without end, one every 20 ms") << "blanks:20" << false;
    QTest::newRow("handshake never answered") << "" << true;
}

void TestRequestRunner::requestEndsWithinItsWindow()
{
    QFETCH(QString, fault);
    QFETCH(bool, silentServer);
    int silentPort = 0;
    int silent = -1;
    if (silentServer) {
        // Connections are accepted by the system and never answered.
        silent = ListenOnLoopback(silentPort);
        m_module = std::make_shared<TClientModule1>();
        // The module is not connected here, so the request's first attempt meets the silent
        // listener, and each connect gives up after 300 ms.
        m_module->setConnectTimeout(300);
        m_module->setServer(QStringLiteral("127.0.0.1"), silentPort);
    } else {
        m_service->setFault(QStringLiteral("GetUserNote"), fault);
    }
    // The window follows from the timing; the caller must be released within it plus 1000 ms of
    // slack.
    const qint64 window = RequestWindowMs(fastTiming());
    QElapsedTimer clock;
    clock.start();
    auto state = start(QStringLiteral("wdbj"));
    // finished marks the caller's release; the worker's end is checked separately afterwards,
    // within 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(state->finished(), 30000);
    const qint64 released = clock.elapsed();
    QVERIFY2(released < window + 1000, qPrintable(QStringLiteral("%1 ms, window %2 ms").arg(released).arg(window)));
    QVERIFY(!state->ThreadDataFlg.load());
    QVERIFY(waitEnded(state, 10000));
    m_service->clearFaults();
    // The listening socket comes from the system call, so it is closed directly once the test is
    // done with it.
    if (silent >= 0)
        ::close(silent);
}

// Runs the tests without a GUI; the moc include below is needed because the Q_OBJECT class is
// declared in this file.
QTEST_GUILESS_MAIN(TestRequestRunner)
#include "tst_request_runner.moc"
