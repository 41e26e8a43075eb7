// Pages on their own: the chapter page and the favourites page built with a
// context of stand-ins (requests answered with records the test gives, a
// launcher that takes the practice launches), no window, no server and no
// web engine, and driven with clicks and keys.

#include "widgets/busyindicator.h"
#include "core/rules/cardrules.h"
#include "pages/chapterpage.h"
#include "widgets/elidedtext.h"
#include "pages/favouritespage.h"
#include "web/practicelauncher.h"
#include "core/server/requests.h"
#include "core/server/session.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// Answers the requests a page registered with the records a test put in
// `answers`; a request without an answer gives up.  What was asked is kept
// ("DeleteFav:701" for a delete of 701).
class FakeRequests : public TRequests
{
public:
    void registerRequest(const QString &name, TRequestHandler handler) override { m_handlers.insert(name, handler); }

    bool GetInterfaceData(bool &flag, const QString &FunctionName, const QString &DeleteId = {}) override
    {
        asked << (DeleteId.isEmpty() ? FunctionName : FunctionName + QLatin1Char(':') + DeleteId);
        const TRequestHandler handler = m_handlers.value(FunctionName);
        if (!handler.start) {
            flag = false;
            return false;
        }
        handler.start(DeleteId); // what the request takes as it starts; its work needs a server
        const bool completed = answers.contains(FunctionName);
        std::any records = answers.value(FunctionName);
        flag = handler.end(completed, records) && completed;
        return completed;
    }

    QHash<QString, std::any> answers;
    QStringList asked;

private:
    QHash<QString, TRequestHandler> m_handlers;
};

class FakeLauncher : public TPracticeLauncher
{
public:
    void LaunchPracticeByAddress(const QString &testclassid, const QString &action, const QString &testids) override
    {
        launches << QStringList{testclassid, action, testids};
    }
    void LaunchPracticeByTransferPage(const QString &testclassid, const QString &scores, const QString &testtypeids,
                                      const QString &testnums) override
    {
        launches << QStringList{testclassid, scores, testtypeids, testnums};
    }
    void ShowLoadingPage(TChromium *) override {}

    QList<QStringList> launches;
};

// A window with a page control, and the context a page is built with.
struct PageHost
{
    PageHost()
    {
        window.resize(1100, 600);
        pages = new QStackedWidget(&window);
        pages->setGeometry(window.rect());
        busy = new TBusyIndicator(&window);
        session.setUserId(1234);
        session.setTestAppId(10218);
    }

    TPageContext context()
    {
        return {session, requests, launcher, *busy, [this](const QString &text) { messages << text; }};
    }

    // Shows the page as the current one of the page control.
    template <class Page> Page *show(Page *page)
    {
        pages->addWidget(page);
        pages->setCurrentWidget(page);
        page->layoutPage(pages->width(), pages->height());
        window.show();
        return QTest::qWaitForWindowExposed(&window) ? page : nullptr;
    }

    QWidget *control(const QString &name) const { return window.findChild<QWidget *>(name); }

    QWidget window;
    QStackedWidget *pages;
    TBusyIndicator *busy;
    TSession session;
    FakeRequests requests;
    FakeLauncher launcher;
    QStringList messages;
};

// A part with two chapters: 第一章 with two sections, 第二章 with one.
// Sections have `favourites` favourites each, two wrong answers, no notes.
std::optional<TUserTestsClassCountArr> chapters(const QString &favourites)
{
    TUserTestsClassCountArr a;
    const auto row = [&a, &favourites](const char *id, const char *pid, const char *tree, const char *caption) {
        a.testclassid << id;
        a.appid << "10218";
        a.pid << pid;
        a.tree << tree;
        a.caption << caption;
        a.testnum << "20";
        a.testedcount << "10";
        a.rightcount << "8";
        a.userfavcount << (QLatin1String(tree) == "3" ? favourites : "0");
        a.usernotecount << "0";
    };
    row("1", "0", "1", "第一篇");
    row("11", "1", "2", "第一章");
    row("111", "11", "3", "第一节");
    row("112", "11", "3", "第二节");
    row("12", "1", "2", "第二章");
    row("121", "12", "3", "第三节");
    a.msg = "ok";
    return a;
}

std::optional<TUserInfoArr> favourites(int n)
{
    TUserInfoArr a;
    for (int i = 0; i < n; ++i) {
        a.testsid << QString::number(500 + i);
        a.userfavid << QString::number(700 + i);
        a.testtype << "A1test";
        a.title << QStringLiteral("题目%1").arg(i);
        a.a3title << "";
        a.btitle << "";
        a.rightanswer << "B";
        a.answercontent << "青霉素";
        a.analyse << "解析";
    }
    a.msg = n ? "ok" : NoDataMsg();
    return a;
}

void click(QTreeWidget *tree, QTreeWidgetItem *item)
{
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

} // namespace

class TestPagesGui : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void chapterRowsLaunchPractice();
    void chapterRefreshAfterPractice();
    void listOutcomes_data();
    void listOutcomes();
    void favouritesPractiseAndDelete();
};

// The chapter tree, the rows of the first chapter, another chapter by a
// click in the tree; a row and its links launch their practice.
void TestPagesGui::chapterRowsLaunchPractice()
{
    PageHost host;
    host.requests.answers.insert("zjlx", chapters("2"));
    auto *page = host.show(new TChapterPage(host.context(), host.pages));
    QVERIFY(page);
    page->enter();
    QCOMPARE(host.requests.asked, QStringList{"zjlx"});

    auto *tree = qobject_cast<QTreeWidget *>(host.control("tv_zjlx"));
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *part = tree->topLevelItem(0);
    QCOMPARE(part->text(0), QStringLiteral("第一篇"));
    QCOMPARE(part->childCount(), 2);
    QCOMPARE(part->child(0)->text(0), QStringLiteral("第一章"));
    QCOMPARE(part->child(1)->text(0), QStringLiteral("第二章"));
    QVERIFY(host.control("ColorBox_TestClass0")->isVisible());
    QVERIFY(host.control("ColorBox_TestClass1")->isVisible());
    QCOMPARE(qobject_cast<QLabel *>(host.control("Label_sc_TestClass0"))->text(), QStringLiteral("收藏(2)"));
    QCOMPARE(qobject_cast<QLabel *>(host.control("Label_ct_TestClass1"))->text(), QStringLiteral("错题(2)"));
    QVERIFY(host.control("lbl_zjlx_zwnr")->isHidden());

    QTest::mouseClick(host.control("ColorBox_TestClass1"), Qt::LeftButton);
    QTest::mouseClick(host.control("Label_sc_TestClass0"), Qt::LeftButton);
    QTest::mouseClick(host.control("Label_bj_TestClass0"), Qt::LeftButton); // 笔记(0): nothing to practise
    host.control("ColorBox_TestClass0")->setFocus();
    QTest::keyClick(host.control("ColorBox_TestClass0"), Qt::Key_Space);
    QCOMPARE(host.launcher.launches, (QList<QStringList>{{"112", "default", "-1"},
                                                          {"111", "testclassfav", "-1"},
                                                          {"111", "default", "-1"}}));

    click(tree, part->child(1));
    auto *tabs = qobject_cast<QStackedWidget *>(host.control("tbc_zjlx"));
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tbtm_12"));
    QVERIFY(host.control("ColorBox_TestClass2")->isVisible());
    QVERIFY(!host.control("ColorBox_TestClass0")->isVisible());
    QCOMPARE(FullText(host.control("Layout_Left_TestClass2")->findChildren<QLabel *>().value(0)), QStringLiteral("第三节"));
    QCOMPARE(host.requests.asked, QStringList{"zjlx"}); // the rows came with the chapters
}

// Entering the page again after a practice from a chapter asks for the
// counts again and rebuilds that chapter's rows.
void TestPagesGui::chapterRefreshAfterPractice()
{
    PageHost host;
    host.requests.answers.insert("zjlx", chapters("2"));
    auto *page = host.show(new TChapterPage(host.context(), host.pages));
    QVERIFY(page);
    page->enter();
    QTest::mouseClick(host.control("ColorBox_TestClass0"), Qt::LeftButton);
    host.session.chapterRefresh().practiceLaunched(host.launcher.launches.value(0).value(1));

    host.requests.answers.insert("RefreshTestClass", chapters("3"));
    page->enter();
    QCOMPARE(host.requests.asked, (QStringList{"zjlx", "RefreshTestClass"}));
    QCOMPARE(qobject_cast<QLabel *>(host.control("Label_sc_TestClass0"))->text(), QStringLiteral("收藏(3)"));
    QCOMPARE(qobject_cast<QLabel *>(host.control("Label_sc_TestClass1"))->text(), QStringLiteral("收藏(3)"));
}

// A list the server has none of shows the empty label; a request that gave
// up shows the unreachable notice instead, and its 重试 enters the page again.
void TestPagesGui::listOutcomes_data()
{
    QTest::addColumn<QString>("nav");
    QTest::addColumn<bool>("answered");
    QTest::newRow("chapters, none") << "zjlx" << true;
    QTest::newRow("chapters, gave up") << "zjlx" << false;
    QTest::newRow("favourites, none") << "wdsc" << true;
    QTest::newRow("favourites, gave up") << "wdsc" << false;
}

void TestPagesGui::listOutcomes()
{
    QFETCH(QString, nav);
    QFETCH(bool, answered);
    PageHost host;
    TPage *page = nullptr;
    if (nav == "zjlx") {
        TUserTestsClassCountArr none;
        none.msg = NoDataMsg();
        if (answered)
            host.requests.answers.insert(nav, std::optional(none));
        page = host.show(new TChapterPage(host.context(), host.pages));
    } else {
        if (answered)
            host.requests.answers.insert(nav, favourites(0));
        page = host.show(new TFavouritesPage(host.context(), host.pages));
    }
    QVERIFY(page);
    page->enter();
    QCOMPARE(host.requests.asked, QStringList{nav});
    QCOMPARE(host.control("lbl_" + nav + "_zwnr")->isVisible(), answered);
    QCOMPARE(host.control("pnl_" + nav + "_ljsb")->isVisible(), !answered);
    if (answered)
        return;
    QSignalSpy navigate(page, &TPage::navigate);
    QTest::mouseClick(host.control("btn_" + nav + "_ljsb"), Qt::LeftButton);
    QCOMPARE(navigate.value(0).value(0).toString(), nav);
}

// The favourites as cards; 练习本页 practises the shown cards; a deletion
// the server confirms hides the card, a refused one brings it back with
// "删除失败！".
void TestPagesGui::favouritesPractiseAndDelete()
{
    PageHost host;
    host.requests.answers.insert("wdsc", favourites(3));
    auto *page = host.show(new TFavouritesPage(host.context(), host.pages));
    QVERIFY(page);
    page->enter();
    for (int j = 0; j < 3; ++j)
        QVERIFY(host.control(QStringLiteral("Pnl_UserFav%1").arg(j))->isVisible());
    QVERIFY(host.control("tv_wdsc_Bottom")->isVisible());
    QVERIFY(host.control("lbl_wdsc_zwnr")->isHidden());

    QTest::mouseClick(host.control("Button2"), Qt::LeftButton);
    QCOMPARE(host.launcher.launches.value(0), (QStringList{"-1", "fav", IdListText({"500", "501", "502"})}));

    host.requests.answers.insert("DeleteFav", true);
    QTest::mouseClick(host.control("Button_UserFav1"), Qt::LeftButton);
    QVERIFY(host.control("Pnl_UserFav1")->isHidden());
    QCOMPARE(host.session.chapterRefresh().presentTestClassId(), QStringLiteral("-1"));

    host.requests.answers.insert("DeleteFav", false);
    QTest::mouseClick(host.control("Button_UserFav2"), Qt::LeftButton);
    QVERIFY(host.control("Pnl_UserFav2")->isVisible());
    QCOMPARE(host.messages, QStringList{"删除失败！"});
    QCOMPARE(host.requests.asked, (QStringList{"wdsc", "DeleteFav:701", "DeleteFav:702"}));

    QTest::mouseClick(host.control("Button2"), Qt::LeftButton);
    QCOMPARE(host.launcher.launches.value(1), (QStringList{"-1", "fav", IdListText({"500", "502"})}));
}

QTEST_MAIN(TestPagesGui)
#include "tst_pages_gui.moc"
