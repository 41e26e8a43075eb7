// The exam guide page: the topic tree and the guide article beside it.

#include "guidetree.h"
#include "tchromium.h"
#include "tform_windows_main.h"
#include "weburls.h"

#include <QTreeWidget>

namespace {
// Height in pixels given to each row of the guide tree.
constexpr int kRowHeight = 42;
// CodeRole holds the topic's tree id and PageRole whether the row opens an article.
enum Role { CodeRole = Qt::UserRole, PageRole };
} // namespace

void TForm_windows_main::ShowTestHelpTree()
{
    // Hidden while rebuilt and shown again at the end, even when there are no topics.
    tv_kszn->hide();
    const GuideTreePlan plan = PlanGuideTree(TestHelpArr.helptreeid);
    if (!TestHelpArr.helptreeid.isEmpty()) {
        tv_kszn->clear();
        QList<QTreeWidgetItem *> items;
        for (const GuideTreeNode &node : plan.nodes) {
            auto *item = new QTreeWidgetItem;
            item->setText(0, TestHelpArr.helptitle.value(node.topic));
            item->setData(0, CodeRole, TestHelpArr.helptreeid.value(node.topic)); // its style name
            item->setData(0, PageRole, node.isPage);
            item->setSizeHint(0, QSize(0, kRowHeight));
            if (node.parent < 0) {
                tv_kszn->addTopLevelItem(item);
            } else {
                // at() requires each parent to come before its children in the plan.
                items.at(node.parent)->addChild(item);
                items.at(node.parent)->setExpanded(true);
            }
            items.append(item);
        }
        // The plan's first page is selected and its article loaded straight away.
        if (plan.firstPage >= 0) {
            tv_kszn->setCurrentItem(items.at(plan.firstPage));
            TestHelpNodeClick(items.at(plan.firstPage));
        }
    }
    tv_kszn->show();
}

void TForm_windows_main::TestHelpNodeClick(QTreeWidgetItem *sender)
{
    // A null item or an unknown code falls back to topic 0.
    const QString code = sender ? sender->data(0, CodeRole).toString() : QString();
    qsizetype i = TestHelpArr.helptreeid.indexOf(code);
    if (i < 0)
        i = 0;
    // No article ids at all: nothing is loaded.
    if (TestHelpArr.testhelpid.isEmpty())
        return;
    const QString address = GuideArticleUrl(TestHelpArr.appid.value(i), TestHelpArr.testhelpid.value(i));
    chrmfmx_Help->loadAddress(QStringLiteral("about:blank"));
    chrmfmx_Help->loadAddress(address);
}
