// The user-interface side of page requests: start, wait, install, display.

#include "catalogue.h"
#include "onlinecount.h"
#include "tclientmodule1.h"
#include "tform_windows_main.h"
#include "timage.h"
#include "unreachablenotice.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace {

// Pairs a page's object name with the object name and text of the label shown when that page's
// list is empty.
struct EmptyLabel
{
    const char *page;
    const char *name;
    const char *text;
};

// Entry i is installed into targets[i] in buildEmptyLabels, so this order must stay the same as
// that array's.
const EmptyLabel kEmptyLabels[] = {
    {"tbtm_zjlx", "lbl_zjlx_zwnr", "暂无章节练习"}, {"tbtm_kszn", "lbl_kszn_zwnr", "暂无考试指南"},
    {"tbtm_mnkc", "lbl_mnkc_zwnr", "暂无试题"},     {"tbtm_wdbj", "lbl_wdbj_zwnr", "暂无我的笔记"},
    {"tbtm_wdsc", "lbl_wdsc_zwnr", "暂无我的收藏"}, {"tbtm_ctcz", "lbl_ctcz_zwnr", "暂无错题重做"},
    {"tbtm_stcz", "lbl_stcz_zwnr", "暂无试题信息"},
};

} // namespace

// Every label, notice and widget made here is dereferenced later by GetInterfaceData,
// runDisplayStep and the click handlers, so this has to run before any request or display step.
// All of it is created hidden except the home pictures and the trees.
void TForm_windows_main::buildEmptyLabels()
{
    // Same order as kEmptyLabels; the loop writes each new label through these pointers into the
    // window's members.
    QLabel **targets[] = {&lbl_zjlx_zwnr, &lbl_kszn_zwnr, &lbl_mnkc_zwnr, &lbl_wdbj_zwnr,
                          &lbl_wdsc_zwnr, &lbl_ctcz_zwnr, &lbl_stcz_zwnr};
    // The count of 7 matches the lengths of both kEmptyLabels and targets.
    for (int i = 0; i < 7; ++i) {
        const EmptyLabel &e = kEmptyLabels[i];
        // The page is found by object name anywhere under tbc_Client, and becomes the parent of
        // both the label and the notice.
        QWidget *page = tbc_Client->findChild<QWidget *>(QLatin1String(e.page));
        auto *label = new QLabel(QString::fromUtf8(e.text), page);
        label->setObjectName(QLatin1String(e.name));
        QFont font(QStringLiteral("微软雅黑"));
        font.setPixelSize(42);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: #A9A9A9;"));
        label->setAlignment(Qt::AlignCenter);
        // It stays hidden until runDisplayStep finds the page's list empty.
        label->hide();
        *targets[i] = label;
        // The page's own navigation name: "tbtm_zjlx" -> "zjlx".
        const QString navName = QLatin1String(e.page).mid(5);
        auto *notice = new TUnreachableNotice(navName, page);
        connect(notice, &TUnreachableNotice::retryClicked, this, &TForm_windows_main::RetryUnreachablePage);
        // The notices are keyed by the same names that requests use as FunctionName. Only these
        // seven names have one, so "home", "AppList" and "RefreshTestClass" never show a notice.
        m_unreachableNotices.insert(navName, notice);
    }
    QWidget *mnkc = tbc_Client->findChild<QWidget *>(QStringLiteral("tbtm_mnkc"));
    // Hidden here; runDisplayStep shows it only after an "mnkc" request that completed with a
    // non-empty list.
    TreeView4 = new QWidget(mnkc);
    TreeView4->setObjectName(QStringLiteral("TreeView4"));
    TreeView4->hide();
    QWidget *home = tbc_Client->findChild<QWidget *>(QStringLiteral("tbtm_home"));
    // The banner with the online count, and the lower picture with the
    // start-practice button at its right.
    Layout1 = new QWidget(home);
    Layout1->setObjectName(QStringLiteral("Layout1"));
    Image1 = new TImage(Layout1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPicture(QStringLiteral(":/images/home_banner.svg"));
    Layout3 = new QWidget(home);
    Layout3->setObjectName(QStringLiteral("Layout3"));
    Image3 = new TImage(Layout3);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setPicture(QStringLiteral(":/images/home_lower.svg"));
    Layout9 = new QWidget(Image3);
    Layout9->setObjectName(QStringLiteral("Layout9"));
    // This starting text is replaced after each "home" request by FormatOnlineCount of the count
    // taken from the reply.
    lbl_OnlineCount = new QLabel(QStringLiteral("0 1 8\u30002 3 4 "), Image1);
    lbl_OnlineCount->setObjectName(QStringLiteral("lbl_OnlineCount"));
    QFont countFont(QStringLiteral("黑体"));
    countFont.setPixelSize(49);
    countFont.setBold(true);
    lbl_OnlineCount->setFont(countFont);
    lbl_OnlineCount->setGeometry(111, 40, 370, 47);
    lbl_OnlineCount->setStyleSheet(QStringLiteral("color: white;"));
    // Pages whose content comes with their own builders; the navigation
    // already asks whether they are built.
    lyt_mnkc = new QWidget(mnkc);
    lyt_mnkc->setObjectName(QStringLiteral("lyt_mnkc"));
    lyt_mnkc->hide();
    checkAll = new QCheckBox(QStringLiteral("全选"), lyt_mnkc);
    checkAll->setObjectName(QStringLiteral("checkAll"));
    QWidget *chapters = tbc_Client->findChild<QWidget *>(QStringLiteral("tbtm_zjlx"));
    tv_zjlx = new QTreeWidget(chapters);
    tv_zjlx->setObjectName(QStringLiteral("tv_zjlx"));
    tv_zjlx->setHeaderHidden(true);
    tv_zjlx->setGeometry(0, 0, 256, 560);
    QWidget *guide = tbc_Client->findChild<QWidget *>(QStringLiteral("tbtm_kszn"));
    tv_kszn = new QTreeWidget(guide);
    tv_kszn->setObjectName(QStringLiteral("tv_kszn"));
    tv_kszn->setHeaderHidden(true);
    tv_kszn->setGeometry(0, 0, 256, 560);
    tv_kszn->setExpandsOnDoubleClick(false);
    tv_kszn->setStyleSheet(QStringLiteral("QTreeWidget { border: none; border-right: 1px solid #DBE6F1;"
                                          " font-size: 15px; background: white; }"));
    // Items whose UserRole + 1 data is true open their help node. Any other item, such as a group
    // row, only expands or collapses, because double-click expansion is turned off above.
    connect(tv_kszn, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item->data(0, Qt::UserRole + 1).toBool())
            TestHelpNodeClick(item);
        else
            ToggleTreeItem(item);
    });
    Image_kscy = new TImage(Layout9);
    Image_kscy->setObjectName(QStringLiteral("Image_kscy"));
    Image_kscy->setPicture(QStringLiteral(":/images/start_practice.svg"));
    Image_kscy->resize(191, 73);
    Image_kscy->setCursor(Qt::PointingHandCursor);
    connect(Image_kscy, &TImage::clicked, this, &TForm_windows_main::Image_kscyClick);
}

// Runs one request on a worker and waits for it without blocking the event loop, then installs the
// reply and updates the page. It returns true only when the worker set ThreadDataFlg. On entry,
// flag is the request's initialFlag; on return, it is true only for a completed reply marked
// isDelete.
bool TForm_windows_main::GetInterfaceData(bool &flag, const QString &FunctionName,
                                          const QString &DeleteId)
{
    RequestInput input;
    input.FunctionName = FunctionName;
    input.DeleteId = DeleteId;
    input.initialFlag = flag;
    input.appid = TestAppId;
    input.userid = UserId;
    // With no Edit1, the search key is empty.
    input.findKey = Edit1 ? Edit1->text() : QString();
    if (FunctionName == QLatin1String("AppList")) {
        // The embedded list is loaded the first time only; later AppList requests reuse the stored
        // text.
        if (Memo_AppList.isEmpty())
            Memo_AppList = EmbeddedAppListText();
        input.appListText = Memo_AppList;
    }
    input.currentCounts = UserTestsClassCountArr;

    // The module is created on the first request and shared by every later one.
    if (!m_module)
        m_module = std::make_shared<TClientModule1>();
    // Hidden before the retry so that a notice left over from an earlier failure does not stay up;
    // runDisplayStep shows it again if this attempt gives up too.
    if (TUnreachableNotice *notice = m_unreachableNotices.value(FunctionName))
        notice->hide(); // tried again: the outcome of this request decides
    const auto state = StartRequest(m_module, input, m_timing);

    // The worker wakes this loop when it ends; closing the window ends the
    // wait as well.  Events (clicks, repaints, timers, nested requests) are
    // handled meanwhile.
    QEventLoop wait;
    // The quit is queued, so it reaches the loop through its own thread's event queue. A notify
    // that fires before exec starts is still handled once exec runs.
    state->setNotify([&wait] {
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    const auto connection = connect(this, &TForm_windows_main::closeRequested, &wait,
                                    &QEventLoop::quit);
    // Counts nested waits: a request started from an event handled during this wait raises it
    // again.
    ++m_requestsWaiting;
    // exec can return for a quit that did not end this request, so the three end conditions are
    // tested again after each return.
    while (!state->ThreadDataFlg.load(std::memory_order_acquire) && !state->workerEnded() &&
           !isClose)
        wait.exec();
    --m_requestsWaiting;
    // The lambda holds a reference to the local loop, so it is cleared before the loop goes out of
    // scope.
    state->setNotify(nullptr);
    disconnect(connection);

    // Read even when the request did not complete; installRecords replaces only the parts that the
    // output carries.
    RequestOutput output = state->output();
    const bool completed = state->ThreadDataFlg.load(std::memory_order_acquire);
    const bool isDelete = completed && output.isDelete;
    installRecords(FunctionName, std::move(output));
    // While the window closes, the step is told the request completed, so no unreachable notice is
    // shown and the empty labels depend only on the installed lists.
    runDisplayStep(FunctionName, completed || isClose);
    flag = isDelete;
    return completed;
}

// Each part present in the output replaces the window's array of the same kind; absent parts leave
// the old array in place.
void TForm_windows_main::installRecords(const QString &name, RequestOutput output)
{
    if (output.appList)
        AppListArr = std::move(*output.appList);
    if (output.testClass)
        TestClassArr = std::move(*output.testClass);
    if (output.classCount)
        UserTestsClassCountArr = std::move(*output.classCount);
    if (output.testHelp)
        TestHelpArr = std::move(*output.testHelp);
    if (output.testType)
        TestTypeArr = std::move(*output.testType);
    // One output field serves four pages: the request name picks the array, and under any other
    // name the records are dropped.
    if (output.userInfo) {
        if (name == QLatin1String("wdbj"))
            UserNoteArr = std::move(*output.userInfo);
        else if (name == QLatin1String("wdsc"))
            UserFavArr = std::move(*output.userInfo);
        else if (name == QLatin1String("ctcz"))
            UserErrorArr = std::move(*output.userInfo);
        else if (name == QLatin1String("stcz"))
            FindTestArr = std::move(*output.userInfo);
    }
    // Taken for every "home" reply, completed or not.
    if (name == QLatin1String("home"))
        m_onlineCount = output.OnlineCount;
}

// A page whose list came back empty shows its empty label.  A list request
// that gave up (the server could not be reached, or the window is closing)
// shows the page's unreachable notice instead: a failure must not read as
// "no data", nor show the list that was there before.  A refresh of the
// chapter rows that gave up leaves the rows as they are.
void TForm_windows_main::runDisplayStep(const QString &name, bool completed)
{
    // For a page with a notice, giving up shows only the notice: the early return keeps the empty
    // label hidden, and for "mnkc" the old tree is hidden too.
    if (TUnreachableNotice *notice = m_unreachableNotices.value(name); notice && !completed) {
        notice->placeInPage();
        notice->show();
        if (name == QLatin1String("mnkc"))
            TreeView4->hide();
        return;
    }
    // A list counts as empty when its msg equals this text.
    const QString &empty = NoDataMsg();
    const bool failed = !completed;
    if (name == QLatin1String("RefreshTestClass")) {
        if (UserTestsClassCountArr.msg == empty)
            lbl_zjlx_zwnr->show();
    } else if (name == QLatin1String("zjlx")) {
        if (failed || UserTestsClassCountArr.msg == empty)
            lbl_zjlx_zwnr->show();
    } else if (name == QLatin1String("home")) {
        // Runs whether or not the request completed, showing whatever count installRecords took.
        lbl_OnlineCount->setText(FormatOnlineCount(m_onlineCount));
    } else if (name == QLatin1String("kszn")) {
        if (failed || TestHelpArr.msg == empty)
            lbl_kszn_zwnr->show();
    } else if (name == QLatin1String("mnkc")) {
        if (failed || TestClassArr.msg == empty) {
            lbl_mnkc_zwnr->show();
            TreeView4->hide();
        } else {
            TreeView4->show();
        }
    } else if (name == QLatin1String("wdbj")) {
        if (failed || UserNoteArr.msg == empty)
            lbl_wdbj_zwnr->show();
    } else if (name == QLatin1String("wdsc")) {
        if (failed || UserFavArr.msg == empty)
            lbl_wdsc_zwnr->show();
    } else if (name == QLatin1String("ctcz")) {
        if (failed || UserErrorArr.msg == empty)
            lbl_ctcz_zwnr->show();
    } else if (name == QLatin1String("stcz")) {
        if (failed || FindTestArr.msg == empty)
            lbl_stcz_zwnr->show();
    }
}

// Connected to every notice's retryClicked; navName is the page's name without its "tbtm_" prefix.
void TForm_windows_main::RetryUnreachablePage(const QString &navName)
{
    // The search page runs its request from its own button; the other pages
    // run theirs when they are entered.
    if (navName == QLatin1String("stcz"))
        Button10Click();
    else
        Layout_homeClick(navIcon(navName));
}
