// The chapter page with chapters of 10, 100, 1000 and 10,000 sections, the
// window shown: the first build of the rows (OpenChapter, through the
// chapter tree) until the page is laid out and painted, and the longest
// stretch without event handling.  Beside it, in the same run, the same
// rows built the plain way: one container with a vertical layout holding
// every row, shown when complete.  Then the refresh of the stand-in's
// 300-section chapter and the mock exam setup.
//
//   build/dev/bench/bench_chapters [repetitions]

#include "benchsupport.h"
#include "benchdata.h"
#include "pages/chapterpage.h"
#include "core/rules/chapterrules.h"
#include "widgets/fonts.h"
#include "pages/mockexampage.h"
#include "serviceprocess.h"
#include "core/server/session.h"
#include "stallmeter.h"
#include "core/server/tclientmodule1.h"
#include "app/tform_windows_main.h"
#include "widgets/timage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

// One part, one chapter and `n` sections with ids from `first` on.
TUserTestsClassCountArr chapterOf(int n, int first)
{
    TUserTestsClassCountArr rows;
    auto add = [&](int id, const QString &pid, const char *tree, const QString &caption) {
        rows.testclassid << QString::number(id);
        rows.appid << QStringLiteral("19851");
        rows.pid << pid;
        rows.tree << QLatin1String(tree);
        rows.caption << caption;
        rows.testnum << QStringLiteral("20");
        rows.testedcount << QStringLiteral("5");
        rows.rightcount << QStringLiteral("3");
        rows.userfavcount << QStringLiteral("1");
        rows.usernotecount << QStringLiteral("0");
    };
    add(first, QStringLiteral("0"), "1", QStringLiteral("第一部分"));
    add(first + 1, QString::number(first), "2", QStringLiteral("第一章 总论"));
    for (int i = 0; i < n; ++i)
        add(first + 2 + i, QString::number(first + 1), "3", QStringLiteral("第%1节 分项精练").arg(i + 1));
    return rows;
}

// The plain way: every row a child of one container in a vertical layout,
// the box shown once all rows are there.
void buildPlainRows(QWidget *page, const TUserTestsClassCountArr &rows, int n)
{
    auto *box = new QScrollArea(page);
    box->setGeometry(page->rect());
    box->setWidgetResizable(true);
    box->hide();
    auto *content = new QWidget;
    SetBackground(content, Qt::white);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setEnabled(false);
    const QFont captionFont = DesignFont(18);
    const QFont infoFont = DesignFont(15);
    for (int i = 0; i < n; ++i) {
        auto *panel = new QWidget(content);
        panel->setFixedHeight(61);
        new TImage(panel);
        auto *left = new QWidget(panel);
        left->setGeometry(65, 0, 500, 61);
        auto *caption = new QLabel(rows.caption.value(i + 2), left);
        caption->setFont(captionFont);
        auto *info = new QLabel(StatisticsLine(QStringLiteral("20"), QStringLiteral("5"), QStringLiteral("3")), left);
        info->setFont(infoFont);
        info->move(0, 40);
        auto *right = new QWidget(panel);
        for (const char *text : {"收藏(1)", "笔记(0)", "错题(2)"})
            new QLabel(QString::fromUtf8(text), right);
        new QFrame(panel);
        layout->addWidget(panel);
    }
    layout->addStretch(1);
    box->setWidget(content);
    layout->setEnabled(true);
    layout->activate();
    box->show();
}

struct Figure
{
    double total = 0; // build, layout and paint, ms
    double stall = 0; // longest stretch without event handling, ms
};

// Runs the build, then lets the window lay out and paint what it shows.
template <class F> Figure shownAndPainted(QWidget &window, F &&build)
{
    StallMeter stall;
    const double ms = stall.run([&] {
        build();
        QApplication::processEvents();
        window.repaint();
    });
    return {ms, stall.longestMs()};
}

// Scrolls a view height at a time through the first 2000 rows, each step
// laid out and painted; returns the median and the longest step in ms.
std::pair<double, double> scrollSteps(QWidget &window, QScrollArea *box)
{
    QScrollBar *bar = box->verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    std::vector<double> steps;
    while (bar->value() < std::min(bar->maximum(), 2000 * 61)) {
        QElapsedTimer t;
        t.start();
        bar->setValue(bar->value() + box->viewport()->height());
        QApplication::processEvents();
        window.repaint();
        steps.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(steps.begin(), steps.end());
    return steps.empty() ? std::pair{0.0, 0.0} : std::pair{steps[steps.size() / 2], steps.back()};
}

Figure median(std::vector<Figure> figures)
{
    std::sort(figures.begin(), figures.end(), [](const Figure &a, const Figure &b) { return a.total < b.total; });
    return figures[figures.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::LoadReport load;
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    ServiceProcess service;
    auto module = std::make_shared<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), service.appPort());
    module->ConnectAppServer();
    TForm_windows_main window;
    window.setClientModule(module);
    window.setGeometry(0, 0, 1280, 720);
    window.session().setUserId(1236);
    window.session().setTestAppId(19851);
    window.show();
    auto *pages = window.findChild<QStackedWidget *>(QStringLiteral("tbc_Client"));
    auto *chapterPage = window.findChild<TChapterPage *>();
    pages->setCurrentWidget(chapterPage);
    QApplication::processEvents();

    std::printf("chapter page shown, first build of a chapter (median of %d; total = build + layout + paint):\n",
                repetitions);
    std::printf("  %8s  %22s  %22s\n", "sections", "rows in blocks", "one container (plain)");
    int nextId = 100000;
    std::pair<double, double> plainScroll;
    for (const int n : {10, 100, 1000, 10000}) {
        std::vector<Figure> ours, plain;
        for (int r = 0; r < repetitions; ++r) {
            const TUserTestsClassCountArr rows = chapterOf(n, nextId);
            nextId += n + 10;
            chapterPage->UserTestsClassCountArr = rows;
            ours.push_back(shownAndPainted(window, [&] { chapterPage->BuildChapterTree(chapterPage->UserTestsClassCountArr); }));
            auto *plainPage = new QWidget(pages);
            pages->addWidget(plainPage);
            pages->setCurrentWidget(plainPage);
            plainPage->setGeometry(chapterPage->geometry());
            plain.push_back(shownAndPainted(window, [&] { buildPlainRows(plainPage, rows, n); }));
            if (n == 10000 && r == repetitions - 1)
                plainScroll = scrollSteps(window, plainPage->findChild<QScrollArea *>());
            pages->setCurrentWidget(chapterPage);
            delete plainPage;
        }
        const Figure o = median(ours);
        const Figure p = median(plain);
        std::printf("  %8d  %8.1f ms (stall %5.1f)  %8.1f ms (stall %7.1f)\n", n, o.total, o.stall, p.total, p.stall);
    }
    {
        auto *tabs = window.findChild<QStackedWidget *>(QStringLiteral("tbc_zjlx"));
        const auto ours = scrollSteps(window, tabs->currentWidget()->findChild<QScrollArea *>());
        std::printf("scrolling 10,000 rows a view at a time (first 2000 rows): median step %.1f ms, longest %.1f ms;"
                    " one container: %.1f ms, %.1f ms\n", ours.first, ours.second, plainScroll.first, plainScroll.second);
    }

    // The stand-in's 300-section chapter refreshed after practice: the
    // statistics request and the rebuild in the same slots.
    bool flag = false;
    window.session().setUserId(1236); // the start sequence, run when the window showed, signed nobody in
    window.session().setTestAppId(19851);
    window.GetInterfaceData(flag, QStringLiteral("zjlx"));
    chapterPage->BuildChapterTree(chapterPage->UserTestsClassCountArr);
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("tv_zjlx"));
    QTreeWidgetItem *exercise = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
            if (tree->topLevelItem(i)->child(j)->text(0).contains(QStringLiteral("分项精练")))
                exercise = tree->topLevelItem(i)->child(j);
    if (!exercise) {
        std::fprintf(stderr, "bench: no 300-section chapter\n");
        return 1;
    }
    chapterPage->OpenChapter(exercise);
    const int slots = window.session().chapterRefresh().chapterSlots();
    const QString id = QString::number(exercise->data(0, Qt::UserRole).toInt());
    std::vector<Figure> refresh;
    for (int i = 0; i < 5; ++i)
        refresh.push_back(shownAndPainted(window, [&] { chapterPage->RefreshChapterRows(id); }));
    const Figure r = median(refresh);
    std::printf("refresh of a 300-section chapter (request + rebuild in place), median %.1f ms, longest stretch"
                " without events %.1f ms; slots unchanged: %s\n",
                r.total, r.stall, window.session().chapterRefresh().chapterSlots() == slots ? "yes" : "no");

    // The mock exam setup for 40 chapters and 8 question types, built the
    // first time and again with its controls reused.
    auto *mock = window.findChild<TMockExamPage *>();
    mock->TestClassArr = TTestClassArr();
    mock->TestTypeArr = TTestTypeArr();
    for (int c = 0; c < 40; ++c) {
        mock->TestClassArr.testclassid << QString::number(5000 + c);
        mock->TestClassArr.pid << QStringLiteral("4999");
        mock->TestClassArr.tree << QStringLiteral("2");
        mock->TestClassArr.caption << QStringLiteral("第%1章 模拟考试章节").arg(c + 1);
    }
    for (int t = 0; t < 8; ++t) {
        mock->TestTypeArr.testtypeid << QString::number(11 + t);
        mock->TestTypeArr.caption << QStringLiteral("题型%1").arg(t + 1);
        mock->TestTypeArr.score << QStringLiteral("1");
    }
    const std::vector<double> mockTimes = measure(2, [&] { mock->BuildMockExamSetup(); });
    std::printf("mock exam setup, 40 chapters and 8 types: first build %.1f ms, rebuild with reused controls %.1f ms\n",
                mockTimes[0], mockTimes[1]);
    module->shutdown();
    return 0;
}
