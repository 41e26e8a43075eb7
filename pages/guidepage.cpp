/*
 * Shows the exam guide: a side tree of topics and, to its right, the guide browser with the
 * article of the clicked topic. When the tree is empty, enter() sends the "kszn" request to fill
 * TestHelpArr, and ShowTestHelpTree turns the records into items in the order PlanGuideTree gives.
 * It then opens the plan's first page. Each item keeps its topic's tree id and whether it has an
 * article; the click handler reads these to load the article or just fold the node.
 */
#include "pages/guidepage.h"

#include "core/rules/guidetree.h"
#include "core/server/session.h"
#include "core/web/weburls.h"
#include "web/tchromium.h"
#include "widgets/clickable.h"
#include "widgets/fonts.h"

#include <QLabel>
#include <QTreeWidget>

namespace {
constexpr int kRowHeight = 42;
// CodeRole holds the topic's helptreeid, which TestHelpNodeClick looks up again; PageRole marks
// items with an article, and the others only expand and collapse.
enum Role { CodeRole = Qt::UserRole, PageRole };
} // namespace

TGuidePage::TGuidePage(const TPageContext &context, TChromium *browser, QWidget *parent)
    : TPage(QStringLiteral("tbtm_kszn"), context, parent), chrmfmx_Help(browser)
{
    addEmptyLabel(QStringLiteral("暂无考试指南"));
    tv_kszn = MakeSideTree(this, QStringLiteral("tv_kszn"));
    connect(tv_kszn, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item->data(0, PageRole).toBool())
            TestHelpNodeClick(item);
        else
            item->setExpanded(!item->isExpanded());
    });
    ActivateItemsByKey(tv_kszn, QStringLiteral("考试指南"));
    // The guide articles take the page's right part, beside the guide tree.
    chrmfmx_Help->setParent(this);
    chrmfmx_Help->show();
    using Help = std::optional<TTestHelpArr>;
    addRequest<Help>(
        QStringLiteral("kszn"),
        [this] {
            return [appId = session().TestAppId()](TClientModule1 &module, Help &help) {
                help = FetchGuide(module, appId);
            };
        },
        [this](Help &help) {
            if (help)
                TestHelpArr = std::move(*help);
        },
        [this](bool completed) {
            if (!completed || TestHelpArr.msg == NoDataMsg())
                m_emptyLabel->show();
        });
}

void TGuidePage::enter()
{
    makeCurrent();
    m_emptyLabel->hide();
    // An empty tree means a first visit or a forgotten subject. Otherwise the records are kept,
    // and only a renderer that stopped is reloaded.
    if (tv_kszn->topLevelItemCount() == 0) {
        bool ThreadHelpFlg = false;
        requests().GetInterfaceData(ThreadHelpFlg, QStringLiteral("kszn"));
        ShowTestHelpTree();
    } else if (chrmfmx_Help->hasStopped()) {
        chrmfmx_Help->reloadStopped(); // the article's renderer ended
    }
}

void TGuidePage::layoutPage(int w, int h)
{
    TPage::layoutPage(w, h);
    tv_kszn->setGeometry(0, 0, 256, h);
    chrmfmx_Help->setGeometry(256, 0, w - 256, h);
}

void TGuidePage::forgetSubject()
{
    tv_kszn->clear();
    TestHelpArr = TTestHelpArr();
}

void TGuidePage::ShowTestHelpTree()
{
    const TTestHelpArr &help = TestHelpArr;
    tv_kszn->hide();
    const GuideTreePlan plan = PlanGuideTree(help.helptreeid);
    if (!help.helptreeid.isEmpty()) {
        tv_kszn->clear();
        QList<QTreeWidgetItem *> items;
        for (const GuideTreeNode &node : plan.nodes) {
            auto *item = new QTreeWidgetItem;
            item->setText(0, help.helptitle.value(node.topic));
            item->setData(0, CodeRole, help.helptreeid.value(node.topic)); // its style name
            item->setData(0, PageRole, node.isPage);
            item->setSizeHint(0, QSize(0, kRowHeight));
            if (node.parent < 0) {
                tv_kszn->addTopLevelItem(item);
            } else {
                // The plan must list each parent before its children, because items only holds
                // nodes already made.
                items.at(node.parent)->addChild(item);
                items.at(node.parent)->setExpanded(true);
            }
            items.append(item);
        }
        if (plan.firstPage >= 0) {
            tv_kszn->setCurrentItem(items.at(plan.firstPage));
            TestHelpNodeClick(items.at(plan.firstPage));
        }
    }
    tv_kszn->show();
}

void TGuidePage::TestHelpNodeClick(QTreeWidgetItem *sender)
{
    const TTestHelpArr &help = TestHelpArr;
    const QString code = sender ? sender->data(0, CodeRole).toString() : QString();
    // An unknown code or a null sender falls back to the first topic, index 0.
    qsizetype i = help.helptreeid.indexOf(code);
    if (i < 0)
        i = 0;
    if (help.testhelpid.isEmpty())
        return;
    const QString address = GuideArticleUrl(help.appid.value(i), help.testhelpid.value(i));
    // The blank page goes first, so the topic's address is loaded anew even when it is already
    // shown.
    chrmfmx_Help->loadAddress(QStringLiteral("about:blank"));
    chrmfmx_Help->loadAddress(address);
}
