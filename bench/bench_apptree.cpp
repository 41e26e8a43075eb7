// Building the subject tree of the 1060-row catalogue: the window's
// BuildAppTree (one pass over an index by parent, events handled on a time
// budget) against the literal algorithm (scan every row for every parent,
// handle events after every row examined), in one run.  Also the longest
// stretch without event handling during our build.
//
//   build/release/bench/bench_apptree [rounds]

#include "benchsupport.h"
#include "core/server/catalogue.h"
#include "core/server/session.h"
#include "pages/subjectchooser.h"
#include "core/server/data_structure.h"
#include "stallmeter.h"
#include "app/tform_windows_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Builds the tree the slow way as the benchmark's reference. Each added item rescans all rows for
// its children, and events are handled after every row examined. With 1060 rows and 945 items,
// that is about 945 × 1060 ≈ 1.0 million comparisons and processEvents calls.
void literalBuild(QTreeWidget &tree, const TAppListArr &list)
{
    // Each round starts from an empty tree, so every round does the same work.
    tree.clear();
    // Held in a std::function so that the lambda can call itself recursively.
    std::function<void(const QString &, QTreeWidgetItem *)> addChildren =
        [&](const QString &pid, QTreeWidgetItem *parent) {
            for (qsizetype i = 0; i < list.appid.size(); ++i) {
                if (list.pid[i] == pid) {
                    auto *item = new QTreeWidgetItem(parent);
                    item->setText(0, list.caption[i]);
                    // Only child items carry the appid; top-level groups do not.
                    item->setData(0, Qt::UserRole, list.appid[i].toInt());
                    item->setSizeHint(0, QSize(0, 42));
                    addChildren(list.appid[i], item);
                }
                QCoreApplication::processEvents();
            }
        };
    for (qsizetype i = 0; i < list.appid.size(); ++i) {
        // Top-level groups are the rows that are not apps and whose parent is "1".
        if (list.isapp[i] == QLatin1String("False") && list.pid[i] == QLatin1String("1")) {
            auto *item = new QTreeWidgetItem(&tree);
            item->setText(0, list.caption[i]);
            item->setSizeHint(0, QSize(0, 42));
            addChildren(list.appid[i], item);
        }
        QCoreApplication::processEvents();
    }
    tree.collapseAll();
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen, so the benchmark runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::LoadReport load;
    // Defaults to 5 rounds.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    auto object = ExpectObject<TAppListObject>(JsonToObject(EmbeddedAppListText()));
    const TAppListArr list = AppListObjectToArr(object.get());

    TForm_windows_main window;
    // The window builds from the same rows as literalBuild, so both sides do the same work.
    window.session().setAppListArr(list);
    QTreeWidget literalTree;

    StallMeter stall;

    std::vector<double> ours;
    std::vector<double> literal;
    for (int r = 0; r < rounds; ++r) {
        // The sample is the time stall.run reports; the meter also keeps the longest stretch
        // without event handling, printed below.
        ours.push_back(stall.run([&] { window.subjectChooser()->BuildAppTree(); }));
        QElapsedTimer t;
        t.start();
        literalBuild(literalTree, list);
        // Nanoseconds divided by 1e6 gives milliseconds, the same unit as ours.
        literal.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(literal.begin(), literal.end());
    // The median is the upper middle value: for 4 rounds it is sorted index 2.
    const double o = ours[ours.size() / 2];
    const double l = literal[literal.size() / 2];
    std::printf("subject tree of %lld rows (945 shown), median of %d rounds:\n",
                static_cast<long long>(list.appid.size()), rounds);
    std::printf("  BuildAppTree (parent index, events every 4 ms)  %8.2f ms\n", o);
    std::printf("  literal (scan all rows per parent, events per row) %8.2f ms\n", l);
    // The speed-up is the literal median divided by ours.
    std::printf("  speed-up %.0fx (target >= 50x); longest stretch without events during our build %.2f ms"
                " (target <= 16 ms)\n",
                l / o, stall.longestMs());
    return 0;
}
