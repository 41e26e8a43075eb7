// The subject chooser in the popup: the tree of the built-in catalogue and
// making a subject current.

#include "appconfig.h"
#include "appinfo.h"
#include "apptree.h"
#include "eventpump.h"
#include "inifile.h"
#include "tform_windows_main.h"
#include "timage.h"

#include <QCheckBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {

// Height in pixels given to each subject row.
constexpr int kRowHeight = 42;

// Qt::UserRole holds the app id, so the selectable flag takes the next role.
enum ItemRole { IsAppRole = Qt::UserRole + 1 };

} // namespace

void TForm_windows_main::MenuItem3Click()
{
    // -1 means no user is signed in, so the sign-in tip shows instead of the chooser.
    if (UserId == -1) {
        ShowSignInTip();
        return;
    }
    TreeView_pop->setVisible(!TreeView_pop->isVisible());
    TreeView_pop->raise();
    // The indicator tab shows while the list may be fetched. The app list tab replaces it at the
    // end.
    tbc_pop->setCurrentWidget(tbc_pop->findChild<QWidget *>(QStringLiteral("tbtm_AniIndicator")));
    ThreadAppFlg = false;
    // The catalogue is fetched and built only while the tree is empty, so later openings reuse it.
    if (TreeView_app->topLevelItemCount() == 0) {
        GetInterfaceData(ThreadAppFlg, QStringLiteral("AppList"));
        BuildAppTree();
    }
    tbc_pop->setCurrentWidget(tbc_pop->findChild<QWidget *>(QStringLiteral("tbtm_appList")));
    lbl_pop_title->setText(QStringLiteral("切换科目"));
}

void TForm_windows_main::BuildAppTree()
{
    TreeView_app->clear();
    const QList<AppTreeNode> plan = PlanAppTree(AppListArr);
    QList<QTreeWidgetItem *> items;
    items.reserve(plan.size());
    EventPump pump;
    for (const AppTreeNode &node : plan) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, AppListArr.caption.value(node.row));
        item->setData(0, Qt::UserRole, AppListArr.appid.value(node.row).toInt());
        item->setData(0, IsAppRole, node.selectable);
        item->setSizeHint(0, QSize(0, kRowHeight));
        if (node.parent < 0)
            TreeView_app->addTopLevelItem(item);
        else
            items.at(node.parent)->addChild(item);
        items.append(item);
        // Called once after each added row.
        pump();
    }
    // The tree starts fully collapsed. ToggleTreeItem opens one node at a time.
    TreeView_app->collapseAll();
}

void TForm_windows_main::ToggleTreeItem(QTreeWidgetItem *item)
{
    item->setExpanded(!item->isExpanded());
}

void TForm_windows_main::SelectApp(QTreeWidgetItem *item)
{
    TestAppId = item->data(0, Qt::UserRole).toInt();
    // If the id is not in the list, the previous name, English name and count stay.
    const qsizetype row = AppListArr.appid.indexOf(QString::number(TestAppId));
    if (row >= 0) {
        TestAppName = AppListArr.caption.value(row);
        TestAppEName = AppListArr.appname.value(row);
        TestNum = AppListArr.testnum.value(row);
    }
    Layout_homeClick(navIcon(QStringLiteral("home")));
    // A failed ini write is caught so that the rest of the switch still runs.
    try {
        SaveUserApp(appInfoFile(), QString::number(UserId), QString::number(TestAppId), TestNum,
                    TestAppEName, TestAppName);
    } catch (const IniWriteError &) {
        // Not remembered for the next sign-in; the subject is chosen all the same.
        SettingsNotSaved();
    }
    TreeView_pop->hide();
    isNowUser = false;
    ShowStatusLine(TestNum);
    Label_title->setText(AppConfig::ProductName + QLatin1Char('-') + TestAppName);
    // Runs last, after the new subject is set.
    forgetSubjectPages();
}

// Drops every page's data tied to the old subject so those pages fetch again for the new one.
void TForm_windows_main::forgetSubjectPages()
{
    tv_kszn->clear();
    TestHelpArr = TTestHelpArr();
    tv_zjlx->clear();
    UserTestsClassCountArr = TUserTestsClassCountArr();
    TestClassArr = TTestClassArr();
    lyt_mnkc->hide();
    TestTypeArr = TTestTypeArr();
    // Unchecked only when checkAll really is a QCheckBox.
    if (auto *box = qobject_cast<QCheckBox *>(checkAll))
        box->setChecked(false);
    // Search results are questions of the subject they were found in:
    // practising them under another subject would send ids it does not have.
    FindTestArr = TUserInfoArr();
    hideCardArea(CardList::Search);
    hideCards(CardList::Search);
    lbl_stcz_zwnr->hide();
}
