/*
 * Lets a signed-in user pick the current subject from a tree shown on the popup's "tbtm_appList"
 * page. The first time the chooser opens, it runs the "AppList" request, which parses the
 * catalogue text and stores the subject list in the session; BuildAppTree then turns that list
 * into tree rows. Clicking a category row folds or unfolds it, and clicking a subject row calls
 * SelectApp. SelectApp updates the session, goes to the home page, saves the choice, hides the
 * popup and emits subjectChosen.
 */
#include "pages/subjectchooser.h"

#include "core/rules/apptree.h"
#include "core/server/catalogue.h"
#include "core/server/requests.h"
#include "core/server/session.h"
#include "core/settings/appinfo.h"
#include "core/settings/inifile.h"
#include "web/webshell.h"
#include "widgets/clickable.h"
#include "widgets/elidedtext.h"
#include "widgets/eventpump.h"
#include "widgets/popup.h"

#include <QTreeWidget>

namespace {

constexpr int kRowHeight = 42;

// Each item stores its appid under Qt::UserRole; this role marks whether the row is a selectable
// subject or only a category that folds.
enum ItemRole { IsAppRole = Qt::UserRole + 1 };

} // namespace

TSubjectChooser::TSubjectChooser(TSession &session, TRequests &requests, TWebShell &web, TPopup &popup,
                                 QObject *parent)
    : QObject(parent), m_session(session), m_requests(requests), m_web(web), m_popup(popup)
{
    QWidget *page = popup.page("tbtm_appList");
    TreeView_app = new QTreeWidget(page);
    TreeView_app->setObjectName(QStringLiteral("TreeView_app"));
    TreeView_app->setHeaderHidden(true);
    TreeView_app->setGeometry(0, 0, page->parentWidget()->width(), page->parentWidget()->height());
    TreeView_app->setExpandsOnDoubleClick(false);
    TreeView_app->setStyleSheet(QStringLiteral("QTreeWidget { border: none; font-size: 15px; }"));
    ShowElidedItemsAsToolTips(TreeView_app);
    connect(TreeView_app, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item->data(0, IsAppRole).toBool())
            SelectApp(item);
        else
            ToggleTreeItem(item);
    });
    ActivateItemsByKey(TreeView_app, QStringLiteral("科目"));
    popup.addFocusTarget(TreeView_app);
    using Apps = std::optional<TAppListArr>;
    requests.registerRequest(QStringLiteral("AppList"),
                             MakeRequestHandler<Apps>(
                                 [this](const QString &) {
                                     // The catalogue text is read once and kept. The worker lambda
                                     // gets a copy of that text, so it never touches the member.
                                     if (Memo_AppList.isEmpty())
                                         Memo_AppList = EmbeddedAppListText();
                                     return [text = Memo_AppList](TClientModule1 &, Apps &apps) {
                                         apps = AppListFromText(text);
                                     };
                                 },
                                 [this](bool, Apps &apps) {
                                     // A failed parse leaves the session's current subject list
                                     // unchanged.
                                     if (apps)
                                         m_session.setAppListArr(std::move(*apps));
                                     return false;
                                 }));
}

void TSubjectChooser::MenuItem3Click()
{
    // A user id of -1 means no one is signed in, so only the sign-in tip is shown and the popup
    // stays as it was.
    if (m_session.UserId() == -1) {
        m_web.ShowSignInTip();
        return;
    }
    m_popup.toggle();
    m_popup.setCurrentPage("tbtm_AniIndicator");
    // The tree is built only once, the first time the chooser opens. Until it is ready the popup
    // shows the busy indicator page.
    if (TreeView_app->topLevelItemCount() == 0) {
        bool ThreadAppFlg = false;
        m_requests.GetInterfaceData(ThreadAppFlg, QStringLiteral("AppList"));
        BuildAppTree();
    }
    m_popup.setCurrentPage("tbtm_appList");
    m_popup.setTitle(QStringLiteral("切换科目"));
}

void TSubjectChooser::BuildAppTree()
{
    const TAppListArr &apps = m_session.AppListArr();
    TreeView_app->clear();
    const QList<AppTreeNode> plan = PlanAppTree(apps);
    QList<QTreeWidgetItem *> items;
    items.reserve(plan.size());
    EventPump pump;
    // The plan lists each parent before its children, and node.parent indexes into the same list.
    // That is why items[i] matches plan[i] and a child can find its parent's item. The pump
    // handles events between rows so a long catalogue does not freeze the window.
    for (const AppTreeNode &node : plan) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, apps.caption.value(node.row));
        item->setData(0, Qt::UserRole, apps.appid.value(node.row).toInt());
        item->setData(0, IsAppRole, node.selectable);
        item->setSizeHint(0, QSize(0, kRowHeight));
        if (node.parent < 0)
            TreeView_app->addTopLevelItem(item);
        else
            items.at(node.parent)->addChild(item);
        items.append(item);
        pump();
    }
    TreeView_app->collapseAll();
}

void TSubjectChooser::ToggleTreeItem(QTreeWidgetItem *item)
{
    item->setExpanded(!item->isExpanded());
}

void TSubjectChooser::SelectApp(QTreeWidgetItem *item)
{
    TSession &s = m_session;
    s.setTestAppId(item->data(0, Qt::UserRole).toInt());
    const TAppListArr &apps = s.AppListArr();
    // The session's list stores appids as text, so the number is turned back into text for the
    // lookup. If no row matches, the name, English name and question count keep the previous
    // subject's values.
    const qsizetype row = apps.appid.indexOf(QString::number(s.TestAppId()));
    if (row >= 0) {
        s.setTestAppName(apps.caption.value(row));
        s.setTestAppEName(apps.appname.value(row));
        s.setTestNum(apps.testnum.value(row));
    }
    Q_EMIT navigate(QStringLiteral("home"));
    // A failed save only emits settingsNotSaved. Either way the popup is still hidden and
    // subjectChosen is still emitted below.
    try {
        SaveUserApp(s.appInfoFile(), QString::number(s.UserId()), QString::number(s.TestAppId()), s.TestNum(),
                    s.TestAppEName(), s.TestAppName());
    } catch (const IniWriteError &) {
        // Not remembered for the next sign-in; the subject is chosen all the same.
        Q_EMIT settingsNotSaved();
    }
    m_popup.hide();
    s.setNowUser(false);
    Q_EMIT subjectChosen();
}
