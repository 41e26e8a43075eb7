// The question card lists against a plain list view of the same rows, in
// the same run.
//
// Every figure of the card pages is taken in a fresh main window, so a
// "first build" creates every card it shows; beside each, interleaved in
// the same round, the reference: a QListView over a QStandardItemModel with
// one row per card holding the card's texts, built in a fresh window of the
// same size.  Each figure is printed with its ratio to the reference of its
// round, and the ratios' median and spread over the rounds.  A sample whose
// build did not show what it should is reported as failed and left out of
// every median (the program then exits with 1).
//
// Phases:
//   - visits of the favourites page through the navigation (request for the
//     stand-in's 1000 favourites + build) and the return to the home page,
//     with the memory kept once the page has been left (resident, and the
//     heap in use), against the reference's after its window is closed;
//   - first build at 10, 100, 1000 and 10,000 cards (favourites and search
//     results; all four pages at 1000), the rebuild in the same visit (slots
//     kept), the longest stretch without event handling, and the heap and
//     resident memory taken per card against the reference's per row; and
//     how the first build grows from 1000 to 10,000 cards (1 = linearly).
// The load average is printed before and after: on a busy machine the
// absolute times mean little, the ratios more.
//
//   build/release/bench/bench_cards [rounds]      (default 5; 3 at 10,000)

#include "benchsupport.h"
#include "pages/favouritespage.h"
#include "memoryfigures.h"
#include "pages/notespage.h"
#include "pages/searchpage.h"
#include "serviceprocess.h"
#include "core/server/session.h"
#include "stallmeter.h"
#include "core/server/tclientmodule1.h"
#include "app/tform_windows_main.h"
#include "widgets/timage.h"
#include "pages/wrongquestionspage.h"
#include "core/rules/cardrules.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr QSize kWindowSize(1280, 720);

// Resident memory of this process in KiB.
double residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return -1;
}

// The heap this thread's allocations hold (the main arena and the blocks
// mapped on their own), in KiB: unlike resident memory it does not depend
// on which freed pages the allocator has kept.
double heapKiB()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1024.0;
#else
    return residentKiB();
#endif
}

// One turn of the event loop.
void turn()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// What a build causes after it returns: the layout and paint of what it
// shows, handled in the next two turns of the event loop.
void settle()
{
    turn();
    turn();
}

// Deletes a window and handles the deletions it posts.
template <class W> void closeWindow(std::unique_ptr<W> &window)
{
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
}

// The list with its entries moved `by` positions, so that every card gets
// other texts and ids.
TUserInfoArr rotated(const TUserInfoArr &list, int by)
{
    TUserInfoArr out = list;
    for (QStringList *column : {&out.testsid, &out.usernoteid, &out.note, &out.userfavid, &out.UserTestLogid,
                                &out.title, &out.a3title, &out.btitle, &out.rightanswer, &out.answercontent,
                                &out.analyse, &out.testtype})
        if (!column->isEmpty())
            std::rotate(column->begin(), column->begin() + (by % column->size()), column->end());
    return out;
}

// `n` entries made of rotated copies of the thousand.
TUserInfoArr listOf(const TUserInfoArr &thousand, int n)
{
    TUserInfoArr list;
    for (int copy = 0; copy * 1000 < n; ++copy) {
        const TUserInfoArr part = rotated(thousand, copy + 1);
        for (QStringList TUserInfoArr::*column :
             {&TUserInfoArr::testsid, &TUserInfoArr::usernoteid, &TUserInfoArr::note, &TUserInfoArr::userfavid,
              &TUserInfoArr::UserTestLogid, &TUserInfoArr::title, &TUserInfoArr::a3title, &TUserInfoArr::btitle,
              &TUserInfoArr::rightanswer, &TUserInfoArr::answercontent, &TUserInfoArr::analyse,
              &TUserInfoArr::testtype})
            (list.*column) << (part.*column).mid(0, qMin(1000, n - copy * 1000));
    }
    return list;
}

struct Sample
{
    bool ok = true;
    QString why;
    double ms = 0;     // build until laid out and painted
    double stall = 0;  // longest stretch without event handling
    double again = 0;  // the rebuild in the same visit (cards only)
    double kib = 0;    // heap taken, per card or row
    double rssKib = 0; // resident memory taken, per card or row
};

// --- the reference --------------------------------------------------------

// A QListView over a QStandardItemModel with one row per card, the card's
// texts on its lines, in a fresh window of the main window's size: built,
// shown, laid out and painted.
Sample referenceBuild(const TUserInfoArr &list, bool withNote)
{
    auto window = std::make_unique<QWidget>();
    window->resize(kWindowSize);
    window->show();
    if (!bench::WaitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 5000))
        return {false, QStringLiteral("the reference window was never exposed")};
    settle();
    const int n = int(list.testsid.size());
    ReturnFreeHeapPages();
    const double before = residentKiB();
    const double heapBefore = heapKiB();
    Sample s;
    QListView *view = nullptr;
    QStandardItemModel *model = nullptr;
    StallMeter stall;
    s.ms = stall.run([&] {
        view = new QListView(window.get());
        view->setGeometry(window->rect());
        view->setFont(DesignFont(15));
        model = new QStandardItemModel(view);
        for (int j = 0; j < n; ++j) {
            QString text = CardTitle(list.testtype.value(j), list.title.value(j), list.a3title.value(j),
                                     list.btitle.value(j)) +
                           QLatin1Char('\n') +
                           CardAnswer(list.testtype.value(j), list.rightanswer.value(j), list.answercontent.value(j)) +
                           QLatin1Char('\n') + CardAnalysis(list.analyse.value(j));
            if (withNote)
                text += QLatin1Char('\n') + CardNote(list.note.value(j));
            model->appendRow(new QStandardItem(text));
        }
        view->setModel(model);
        view->show();
        settle();
    });
    s.stall = stall.longestMs();
    s.kib = (heapKiB() - heapBefore) / qMax(1, n);
    s.rssKib = (residentKiB() - before) / qMax(1, n);
    if (model->rowCount() != n || !view->isVisible()) {
        s.ok = false;
        s.why = QStringLiteral("the reference shows %1 of %2 rows").arg(model->rowCount()).arg(n);
    }
    closeWindow(window);
    return s;
}

// --- the card pages -------------------------------------------------------

struct CardPage
{
    const char *label, *tab, *suffix;
    std::function<TUserInfoArr &(TForm_windows_main &)> list;
    std::function<void(TForm_windows_main &)> show;
    bool note;
};

const CardPage kPages[] = {
    {"notes", "tbtm_wdbj", "UserNote",
     [](TForm_windows_main &w) -> TUserInfoArr & { return w.findChild<TNotesPage *>()->UserNoteArr; },
     [](TForm_windows_main &w) { w.findChild<TNotesPage *>()->ShowUserNoteList(); }, true},
    {"favourites", "tbtm_wdsc", "UserFav",
     [](TForm_windows_main &w) -> TUserInfoArr & { return w.findChild<TFavouritesPage *>()->UserFavArr; },
     [](TForm_windows_main &w) { w.findChild<TFavouritesPage *>()->ShowUserFavList(); }, false},
    {"wrong questions", "tbtm_ctcz", "UserError",
     [](TForm_windows_main &w) -> TUserInfoArr & { return w.findChild<TWrongQuestionsPage *>()->UserErrorArr; },
     [](TForm_windows_main &w) { w.findChild<TWrongQuestionsPage *>()->ShowUserErrorList(); }, false},
    {"search results", "tbtm_stcz", "FindTest",
     [](TForm_windows_main &w) -> TUserInfoArr & { return w.findChild<TSearchPage *>()->FindTestArr; },
     [](TForm_windows_main &w) { w.findChild<TSearchPage *>()->ShowFindTestList(); }, false},
};

struct Client
{
    ServiceProcess service;
    std::shared_ptr<TClientModule1> module = std::make_shared<TClientModule1>();
};

// A main window as the client shows it, its start sequence run, with the
// stand-in's user `userId` and subject `appId` signed in.
std::unique_ptr<TForm_windows_main> freshWindow(Client &client, int userId, int appId)
{
    auto window = std::make_unique<TForm_windows_main>();
    window->setClientModule(client.module);
    window->resize(kWindowSize);
    window->show();
    bench::WaitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 5000);
    bench::WaitUntil([&] { return window->startFinished(); }, 20000);
    auto *busy = window->findChild<QWidget *>(QStringLiteral("AniIndicator1"));
    bench::WaitUntil([&] { return !busy || !busy->isVisible(); }, 20000);
    settle();
    window->session().setUserId(userId);
    window->session().setTestAppId(appId);
    return window;
}

QScrollArea *cardArea(TForm_windows_main &window, const CardPage &page)
{
    return window.findChild<QScrollArea *>(QStringLiteral("vrtscrlbx_") + QLatin1String(page.suffix));
}

// The cards of the page that show in its list.
int shownCards(TForm_windows_main &window, const CardPage &page)
{
    QScrollArea *area = cardArea(window, page);
    if (!area || !area->isVisible())
        return 0;
    const QRegularExpression name(QStringLiteral("^Pnl_%1\\d+$").arg(QLatin1String(page.suffix)));
    int shown = 0;
    for (QWidget *panel : area->widget()->findChildren<QWidget *>(name))
        shown += panel->isVisibleTo(area->widget()) ? 1 : 0;
    return shown;
}

// The first build of `list` on `page` in a fresh window, then a rebuild with
// other entries in the same visit.
Sample cardsBuild(Client &client, const CardPage &page, const TUserInfoArr &list)
{
    auto window = freshWindow(client, 1236, 19851);
    auto *pages = window->findChild<QStackedWidget *>(QStringLiteral("tbc_Client"));
    pages->setCurrentWidget(pages->findChild<QWidget *>(QLatin1String(page.tab)));
    settle();
    const int n = int(list.testsid.size());
    page.list(*window) = list;
    ReturnFreeHeapPages();
    const double before = residentKiB();
    const double heapBefore = heapKiB();
    Sample s;
    StallMeter stall;
    s.ms = stall.run([&] {
        page.show(*window);
        settle();
    });
    s.stall = stall.longestMs();
    s.kib = (heapKiB() - heapBefore) / qMax(1, n);
    s.rssKib = (residentKiB() - before) / qMax(1, n);
    if (const int shown = shownCards(*window, page); shown != n) {
        s.ok = false;
        s.why = QStringLiteral("%1 of %2 cards shown after the first build").arg(shown).arg(n);
    }
    // A visit hides the card area before the list comes again.
    page.list(*window) = rotated(list, 1);
    cardArea(*window, page)->hide();
    s.again = stall.run([&] {
        page.show(*window);
        settle();
    });
    if (const int shown = shownCards(*window, page); s.ok && shown != n) {
        s.ok = false;
        s.why = QStringLiteral("%1 of %2 cards shown after the rebuild").arg(shown).arg(n);
    }
    closeWindow(window);
    return s;
}

// --- figures ----------------------------------------------------------------

struct Spread
{
    double median = NAN, min = NAN, max = NAN;
    int n = 0;
};

Spread spreadOf(std::vector<double> v)
{
    Spread s;
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return !std::isfinite(x); }), v.end());
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.n = int(v.size());
    s.min = v.front();
    s.max = v.back();
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    return s;
}

// "median (min to max, n=count)", each with `decimals` decimals.
QByteArray spreadText(const Spread &s, int decimals = 2, bool sign = false)
{
    if (s.n == 0)
        return "no valid sample";
    auto number = [&](double x) {
        char text[32];
        std::snprintf(text, sizeof text, sign ? "%+.*f" : "%.*f", decimals, x);
        return QByteArray(text);
    };
    return number(s.median) + " (" + number(s.min) + " to " + number(s.max) + ", n=" + QByteArray::number(s.n) + ")";
}

int g_failed = 0;

void reportFailure(const char *what, int round, const Sample &s)
{
    ++g_failed;
    std::printf("  FAILED: %s, round %d: %s (left out of every median)\n", what, round + 1, qPrintable(s.why));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    bench::PrintLoad("before");
    Client client;
    client.module->setServer(QStringLiteral("127.0.0.1"), client.service.appPort());
    client.module->ConnectAppServer();

    // The stand-in's 1000 favourites of kuaiji (subject 19851) are the texts
    // of every list; the same questions serve as notes, wrong questions and
    // search results.
    TUserInfoArr thousand;
    {
        auto window = freshWindow(client, 1236, 19851);
        bool flag = false;
        window->GetInterfaceData(flag, QStringLiteral("wdsc"));
        thousand = window->findChild<TFavouritesPage *>()->UserFavArr;
        closeWindow(window);
    }
    if (thousand.testsid.size() != 1000) {
        std::printf("FAILED: expected 1000 favourites from the stand-in, got %d\n", int(thousand.testsid.size()));
        return 1;
    }
    for (qsizetype j = 0; j < thousand.testsid.size(); ++j) {
        thousand.usernoteid[j] = thousand.userfavid[j];
        thousand.UserTestLogid[j] = thousand.userfavid[j];
        thousand.note[j] = QStringLiteral("笔记：借贷方向与期末余额要对应，第%1条").arg(j);
    }

    // --- visits through the navigation, and what stays after them ---
    std::printf("\nvisits of the favourites page (1000 cards) through the navigation, in one fresh window;"
                " between visits the reference's 1000 rows built and closed in a window of their own.\n"
                "memory kept = after leaving (the cards given back or not) against before the visit, the"
                " allocator's free pages returned before that figure:\n");
    {
        auto window = freshWindow(client, 1236, 19851);
        const CardPage &favourites = kPages[1];
        QScrollArea *area = cardArea(*window, favourites);
        TImage *home = window->navIcon(QStringLiteral("home"));
        TImage *wdsc = window->navIcon(QStringLiteral("wdsc"));
        auto *busy = window->findChild<QWidget *>(QStringLiteral("AniIndicator1"));
        const QRegularExpression cardName(QStringLiteral("^Pnl_UserFav\\d+$"));
        window->Layout_homeClick(home);
        settle();
        std::vector<double> visits, leaves, leaveStalls, keptRss, keptHeap, laterKeptRss, visitRatios, refKeptRss,
            refKeptHeap;
        const TUserInfoArr refRows = listOf(thousand, 1000);
        for (int r = 0; r < rounds; ++r) {
            ReturnFreeHeapPages();
            const double before = residentKiB();
            const double heapBefore = heapKiB();
            StallMeter stall;
            Sample visit;
            visit.ms = stall.run([&] {
                window->Layout_homeClick(wdsc);
                settle();
            });
            if (const int shown = shownCards(*window, favourites); shown != 1000) {
                visit.ok = false;
                visit.why = QStringLiteral("%1 of 1000 cards shown").arg(shown);
            }
            stall.reset();
            // Back on the home page; the cards are given back (if they are)
            // once the event loop has handled what the leave posted.
            const double leave = stall.run([&] {
                window->Layout_homeClick(home);
                settle();
            });
            const bool released = bench::WaitUntil([&] { return area->widget()->findChildren<QWidget *>(cardName).isEmpty(); }, 1000);
            const double rss = (residentKiB() - before) / 1024.0;
            const double heap = (heapKiB() - heapBefore) / 1024.0;
            if (visit.ok && !busy->isHidden()) {
                visit.ok = false;
                visit.why = QStringLiteral("the busy indicator still shows on the home page");
            }
            // The reference of the round.
            ReturnFreeHeapPages();
            const double refBefore = residentKiB();
            const double refHeapBefore = heapKiB();
            const Sample ref = referenceBuild(refRows, false);
            const double refRss = (residentKiB() - refBefore) / 1024.0;
            const double refHeap = (heapKiB() - refHeapBefore) / 1024.0;
            std::printf("  visit %d: %.1f ms (reference %.1f ms); back home %.1f ms (longest stretch %.1f ms), cards"
                        " %s; kept: resident %+.1f MiB, heap %+.1f MiB (reference: %+.1f, %+.1f MiB)\n",
                        r + 1, visit.ms, ref.ms, leave, stall.longestMs(), released ? "given back" : "kept", rss, heap,
                        refRss, refHeap);
            if (!visit.ok) {
                reportFailure("visit", r, visit);
                continue;
            }
            visits.push_back(visit.ms);
            leaves.push_back(leave);
            leaveStalls.push_back(stall.longestMs());
            keptRss.push_back(rss);
            keptHeap.push_back(heap);
            if (r > 0)
                laterKeptRss.push_back(rss);
            if (!ref.ok) {
                reportFailure("reference of the visit", r, ref);
                continue;
            }
            visitRatios.push_back(visit.ms / ref.ms);
            refKeptRss.push_back(refRss);
            refKeptHeap.push_back(refHeap);
        }
        closeWindow(window);
        std::printf("  visit (request + build), median %s ms\n", spreadText(spreadOf(visits), 1).constData());
        std::printf("  back to the home page, median %s ms, longest stretch %s ms\n",
                    spreadText(spreadOf(leaves), 1).constData(), spreadText(spreadOf(leaveStalls), 1).constData());
        std::printf("  kept after leaving: resident %s MiB, heap %s MiB; reference, its window closed: resident %s"
                    " MiB, heap %s MiB\n",
                    spreadText(spreadOf(keptRss), 1, true).constData(), spreadText(spreadOf(keptHeap), 1, true).constData(),
                    spreadText(spreadOf(refKeptRss), 1, true).constData(),
                    spreadText(spreadOf(refKeptHeap), 1, true).constData());
        std::printf("RESULT visit ratio: %s\n", spreadText(spreadOf(visitRatios)).constData());
        std::printf("RESULT kept-resident-MiB first visit: %s\n",
                    keptRss.empty() ? "no valid sample" : QByteArray::number(keptRss.front(), 'f', 2).constData());
        std::printf("RESULT kept-resident-MiB later visits: %s\n", spreadText(spreadOf(laterKeptRss), 2, true).constData());
        std::printf("RESULT kept-heap-MiB: %s\n", spreadText(spreadOf(keptHeap), 2, true).constData());
    }

    // --- first builds, by size -------------------------------------------------
    std::printf("\nfirst build in a fresh window (build + layout + paint), rebuild in the same visit, against the"
                " reference's build of the same rows in a fresh window of the same size\n");
    struct Series
    {
        std::vector<double> ms, again, stall, kib, rssKib, ratio, againRatio, kibRatio;
    };
    std::map<std::pair<int, int>, Series> series; // (size, page)
    std::map<int, Series> refs;
    const int sizes[] = {10, 100, 1000, 10000};
    for (int r = 0; r < rounds; ++r) {
        for (const int n : sizes) {
            if (n == 10000 && r >= std::min(rounds, 3))
                continue;
            const TUserInfoArr list = listOf(thousand, n);
            std::vector<int> pageIndices = n == 1000 ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{1, 3};
            // The order alternates by round, so that a drift of the machine
            // does not favour one side.
            Sample ref;
            auto runRef = [&] {
                ref = referenceBuild(list, false);
                if (!ref.ok)
                    reportFailure(qPrintable(QStringLiteral("reference, %1 rows").arg(n)), r, ref);
                else {
                    refs[n].ms.push_back(ref.ms);
                    refs[n].stall.push_back(ref.stall);
                    refs[n].kib.push_back(ref.kib);
                    refs[n].rssKib.push_back(ref.rssKib);
                }
            };
            if (r % 2 == 0)
                runRef();
            std::vector<std::pair<int, Sample>> cards;
            for (const int p : pageIndices)
                cards.emplace_back(p, cardsBuild(client, kPages[p], list));
            if (r % 2 == 1)
                runRef();
            for (const auto &[p, s] : cards) {
                if (!s.ok) {
                    reportFailure(qPrintable(QStringLiteral("%1, %2 cards").arg(QLatin1String(kPages[p].label)).arg(n)),
                                  r, s);
                    continue;
                }
                Series &out = series[{n, p}];
                out.ms.push_back(s.ms);
                out.again.push_back(s.again);
                out.stall.push_back(s.stall);
                out.kib.push_back(s.kib);
                out.rssKib.push_back(s.rssKib);
                if (ref.ok) {
                    out.ratio.push_back(s.ms / ref.ms);
                    out.againRatio.push_back(s.again / ref.ms);
                    out.kibRatio.push_back(s.kib / std::max(0.01, ref.kib));
                }
            }
        }
    }
    std::printf("  %6s %-16s %9s %9s %9s %9s %9s %9s %9s %9s\n", "n", "list", "first ms", "ref ms", "again ms",
                "stall ms", "heap KiB", "ref KiB", "RSS KiB", "ref RSS");
    for (const int n : sizes) {
        const Series &ref = refs[n];
        for (int p = 0; p < 4; ++p) {
            if (!series.count({n, p}))
                continue;
            const Series &s = series[{n, p}];
            std::printf("  %6d %-16s %9.1f %9.1f %9.1f %9.1f %9.2f %9.2f %9.2f %9.2f\n", n, kPages[p].label,
                        spreadOf(s.ms).median, spreadOf(ref.ms).median, spreadOf(s.again).median,
                        spreadOf(s.stall).median, spreadOf(s.kib).median, spreadOf(ref.kib).median,
                        spreadOf(s.rssKib).median, spreadOf(ref.rssKib).median);
        }
    }
    std::printf("ratios to the reference of the same round (median, min to max over the rounds):\n");
    for (const int n : sizes)
        for (int p = 0; p < 4; ++p) {
            if (!series.count({n, p}))
                continue;
            const Series &s = series[{n, p}];
            std::printf("RESULT first-build %s %d: %s\n", kPages[p].suffix, n, spreadText(spreadOf(s.ratio)).constData());
            std::printf("RESULT rebuild %s %d: %s\n", kPages[p].suffix, n, spreadText(spreadOf(s.againRatio)).constData());
            std::printf("RESULT heap-per-card %s %d: %s\n", kPages[p].suffix, n,
                        spreadText(spreadOf(s.kibRatio)).constData());
        }
    // How the first build grows from 1000 to 10,000: 1 is linear.
    for (const int p : {1, 3}) {
        const double a = spreadOf(series[{1000, p}].ms).median;
        const double b = spreadOf(series[{10000, p}].ms).median;
        std::printf("RESULT exponent-1k-10k %s: %.2f (reference %.2f)\n", kPages[p].suffix, std::log10(b / a),
                    std::log10(spreadOf(refs[10000].ms).median / spreadOf(refs[1000].ms).median));
    }

    client.module->shutdown();
    bench::PrintLoad("after");
    if (g_failed) {
        std::printf("%d sample(s) failed\n", g_failed);
        return 1;
    }
    return 0;
}
