// Request latency: GetInterfaceData against the same server call made
// directly and against a literal 10 ms sleep-polling wait, all in one run on
// loopback; and the decode time of a 5 MB TUserInfoObject answer.
//
//   build/release/bench/bench_requests [rounds]

#include "benchsupport.h"
#include "benchdata.h"
#include "core/rules/cardrules.h"
#include "core/server/data_structure.h"
#include "serviceprocess.h"
#include "core/server/session.h"
#include "core/server/tclientmodule1.h"
#include "app/tform_windows_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Median and 99th percentile of one set of timings, in milliseconds.
struct Figures
{
    double median, p99;
};

// Takes the timings by value, so the caller's vector keeps its order. For 200 timings the median
// is index 100 and the p99 is index min(199, 198) = 198; for a single timing both are index 0.
Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(ms.size() * 0.99))]};
}

// Builds an object answer of about 5 MiB and times nine decodes of it into the record class.
void decodeBenchmark()
{
    TUserInfoObject big;
    auto addRow = [&big](int i) { AddNoteRows(big, i, 1); };
    addRow(0);
    big.msg = QStringLiteral("ok");
    // The size of one row and of each further row is measured from the serialized JSON rather than
    // assumed.
    const qsizetype oneRow = ObjectToJson(big).size();
    addRow(1);
    const qsizetype perRow = ObjectToJson(big).size() - oneRow;
    // Rows 0 and 1 already exist, so rows 2 to N−1 are added, where N = (5 MiB − oneRow) / perRow
    // + 1. With oneRow 300 and perRow 100, N = 52426 and the JSON comes to 300 + 52425 × 100 =
    // 5,242,800 bytes.
    for (int i = 2; i < (5 * 1024 * 1024 - oneRow) / perRow + 1; ++i)
        addRow(i);
    const QString json = QString::fromUtf8(ObjectToJson(big));
    std::vector<double> times = measure(9, [&] {
        auto object = ExpectObject<TUserInfoObject>(JsonToObject(json));
        const TUserInfoArr record = UserInfoObjectToArr(object.get());
        // Comparing the row count keeps the decode from being skipped as unused work, and a wrong
        // decode ends the run.
        if (record.testsid.size() != big.testsid.size())
            std::abort();
    });
    const Figures f = figures(times);
    // With only nine samples the maximum is printed instead of a p99.
    std::printf("decode %.1f MB TUserInfoObject (%lld rows) into TUserInfoArr: median %.1f ms, max %.1f ms"
                " (target < 50 ms)\n",
                json.toUtf8().size() / 1048576.0, static_cast<long long>(big.testsid.size()),
                f.median, *std::max_element(times.begin(), times.end()));
}

// The chapter/count merge of a large answer, beside the literal algorithm
// (a search of the count rows for every chapter row).
void mergeBenchmark()
{
    // Two sizes show how each cost grows with the number of rows.
    for (const int n : {10000, 40000}) {
        TTestClassObject chapters;
        TUserTestsClassCountObject counts;
        for (int i = 0; i < n; ++i) {
            const QString id = QString::number(10000000 + i);
            chapters.testclassid.append(id);
            chapters.pid.append(QStringLiteral("1"));
            chapters.tree.append(QStringLiteral("2"));
            chapters.caption.append(QStringLiteral("第一节"));
            chapters.testnum.append(QStringLiteral("20"));
            chapters.appid.append(QStringLiteral("10218"));
            // The count rows run in reverse order. The count for chapter row i sits at n−1−i, so
            // the search needs n−i comparisons for it and about n²/2 in all: some 800 million for
            // 40000 rows.
            const QString countId = QString::number(10000000 + (n - 1 - i)); // the other way round
            counts.testclassid.append(countId);
            counts.testedcount.append(QStringLiteral("5"));
            counts.rightcount.append(QStringLiteral("3"));
            counts.userfavcount.append(QStringLiteral("1"));
            counts.usernotecount.append(QStringLiteral("2"));
        }
        chapters.msg = counts.msg = QStringLiteral("ok");
        QElapsedTimer t;
        t.start();
        const TUserTestsClassCountArr merged = MergeClassCount(&chapters, &counts);
        const double ours = t.nsecsElapsed() / 1e6;
        t.restart();
        qsizetype found = 0; // the literal algorithm: indexOf per row
        for (const QString &id : std::as_const(chapters.testclassid))
            found += counts.testclassid.indexOf(id) >= 0;
        const double literal = t.nsecsElapsed() / 1e6;
        // Both results must cover all n rows, so neither timing can come from a merge or search
        // that missed rows.
        if (found != n || merged.testedcount.size() != n)
            std::abort();
        std::printf("merge of %d chapter rows with their counts: %.1f ms; a search per row: %.1f ms\n", n, ours, literal);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::LoadReport load;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;

    ServiceProcess service;
    if (!service.isRunning()) {
        std::fprintf(stderr, "bench: the stand-in service did not start\n");
        return 1;
    }
    TForm_windows_main window;
    // These ids match the arguments of the direct calls, so both ways ask for the same notes.
    window.session().setTestAppId(10218);
    window.session().setUserId(1234);
    std::printf("request \"wdbj\" (GetUserNote, 5 notes) on loopback, %d rounds, the two ways interleaved"
                " round by round:\n", rounds);
    // TCP/IP runs first, then REST, each on a module of its own that is shut down before the next
    // one is made.
    for (const bool rest : {false, true}) {
        auto module = std::make_shared<TClientModule1>();
        if (rest)
            module->setRestServer(QStringLiteral("127.0.0.1"), service.restPort(), false, QString());
        else
            module->setServer(QStringLiteral("127.0.0.1"), service.appPort());
        module->ConnectAppServer();
        // GetInterfaceData goes through the window's module, so the window is pointed at this
        // round's module.
        window.setClientModule(module);
        // Warm up the connection and the commands.
        for (int i = 0; i < 20; ++i)
            module->ServerProxy()->GetUserNote(10218, 1234);
        std::vector<double> direct, ours;
        for (int i = 0; i < rounds; ++i) {
            // One direct call and one GetInterfaceData call alternate in each round, so both meet
            // the same state of the machine.
            direct.push_back(measure(1, [&] {
                auto notes = module->ServerProxy()->GetUserNote(10218, 1234);
                (void)UserInfoObjectToArr(notes.get());
            })[0]);
            ours.push_back(measure(1, [&] {
                bool flag = false;
                window.GetInterfaceData(flag, QStringLiteral("wdbj"));
            })[0]);
        }
        const Figures d = figures(direct), o = figures(ours);
        std::printf("  %-8s direct call on the calling thread   median %6.3f ms  p99 %6.3f ms\n", rest ? "REST" : "TCP/IP",
                    d.median, d.p99);
        std::printf("  %-8s GetInterfaceData (event-driven)     median %6.3f ms  p99 %6.3f ms  (added: median %.3f ms)\n",
                    rest ? "REST" : "TCP/IP", o.median, o.p99, o.median - d.median);
        if (!rest) {
            // The polling wait is timed only over TCP/IP and at most 100 times.
            const auto polling = measure(std::min(rounds, 100), [&] {
                auto state = StartRequest(
                    module,
                    [](TClientModule1 &m, std::any &records) {
                        records = FetchUserList(m, &TServerMethods1Client::GetUserNote, 10218, 1234);
                    },
                    RequestTiming());
                // The wait ends on data or on the worker's end, so a failed request does not hang
                // the loop.
                while (!state->ThreadDataFlg.load() && !state->workerEnded()) {
                    QApplication::processEvents();
                    QThread::msleep(10);
                }
            });
            const Figures p = figures(polling);
            std::printf("  %-8s 10 ms sleep-polling wait            median %6.3f ms  p99 %6.3f ms\n", "TCP/IP", p.median,
                        p.p99);
        }
        module->shutdown();
    }
    decodeBenchmark();
    mergeBenchmark();
    return 0;
}
