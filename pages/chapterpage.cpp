#include "pages/chapterpage.h"

#include "core/rules/chapterrules.h"
#include "core/server/session.h"
#include "web/practicelauncher.h"
#include "widgets/busyindicator.h"
#include "widgets/clickable.h"
#include "widgets/elidedtext.h"
#include "widgets/eventpump.h"
#include "widgets/fonts.h"
#include "widgets/stackpage.h"
#include "widgets/timage.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 61;
constexpr int kItemHeight = 42;
constexpr int kRightWidth = 350;
enum Role { TagRole = Qt::UserRole, PartRole };

// Clicks on a row (panel, image, layouts, labels) and on its links.
class RowClicks : public QObject
{
public:
    explicit RowClicks(TChapterPage *page) : QObject(page), m_page(page) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            if (watched->objectName().startsWith(QLatin1String("ColorBox_")))
                m_page->layoutRow(static_cast<QWidget *>(watched));
            return false;
        }
        if (event->type() != QEvent::MouseButtonRelease ||
            static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        if (watched->property("link").toBool())
            m_page->PractiseSectionCollection(qobject_cast<QLabel *>(watched));
        else
            m_page->PractiseSection(watched);
        return true;
    }

private:
    TChapterPage *m_page;
};

// The rows of one chapter, stacked in blocks of kBlockRows rows, and only
// the blocks in and near the visible part shown.  Showing or hiding a widget
// walks all its shown descendants and costs time in proportion to its
// siblings, so a chapter of thousands of shown rows would stall every page
// change, every chapter change and the build itself; this way a handful of
// blocks is shown whatever the chapter's length.  The other blocks wait in
// a widget of the same window that is never shown, outside the page: hiding
// a page still walks every descendant, shown or not, and a chapter of
// 10,000 rows has 100,000 (a move to another window would walk the focus
// chain of the whole window instead).  A block shows once its rows are
// filled, so its rows appear together while the build goes on.
class RowColumn : public QWidget
{
public:
    using QWidget::QWidget;
    ~RowColumn() override { delete m_waiting.data(); }
    static constexpr int kBlockRows = 25;
    static constexpr int kBlockHeight = kBlockRows * kRowHeight;

    // The parent of the row at position i.
    QWidget *parentFor(int i)
    {
        while (m_blocks.size() <= i / kBlockRows) {
            auto *block = new QWidget(waitingRoom());
            block->setGeometry(0, int(m_blocks.size()) * kBlockHeight, width(), kBlockHeight);
            m_blocks.append(block);
            m_filled.append(false);
        }
        return m_blocks[i / kBlockRows];
    }
    // Puts a new row at position i.
    void place(QWidget *row, int i)
    {
        row->setGeometry(0, (i % kBlockRows) * kRowHeight, width(), kRowHeight);
        row->show(); // shown with its block
    }
    void setRowCount(int rows) { setMinimumHeight(qMax(minimumHeight(), rows * kRowHeight)); }
    // The block of position i is complete once its last row is filled (or
    // the chapter ends in it); it shows when it is near the visible part.
    void showFilled(int i, int count)
    {
        const int b = i / kBlockRows;
        if (b < m_filled.size() && !m_filled[b] && (i % kBlockRows == kBlockRows - 1 || i == count - 1)) {
            m_filled[b] = true;
            showNearBlocks();
        }
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (event->oldSize().width() != width())
            for (QWidget *block : std::as_const(m_blocks)) {
                block->resize(width(), block->height());
                for (QObject *child : block->children())
                    if (auto *row = qobject_cast<QWidget *>(child))
                        row->resize(width(), kRowHeight);
            }
        showNearBlocks();
    }
    // The scroll area moves the column when it scrolls.
    void moveEvent(QMoveEvent *event) override
    {
        QWidget::moveEvent(event);
        showNearBlocks();
    }

private:
    // Blocks within one view height of the visible part show, others hide.
    void showNearBlocks()
    {
        const int view = parentWidget() ? parentWidget()->height() : height();
        const int top = -y() - view;
        const int bottom = -y() + 2 * view;
        for (qsizetype b = 0; b < m_blocks.size(); ++b) {
            const int blockTop = int(b) * kBlockHeight;
            const bool near = m_filled[b] && blockTop < bottom && blockTop + kBlockHeight > top;
            QWidget *block = m_blocks[b];
            if (near && block->parentWidget() != this) {
                block->setParent(this); // keeps its place; hidden until shown
                block->show();
            } else if (!near && block->parentWidget() == this) {
                block->setParent(waitingRoom());
            }
        }
    }

    QWidget *waitingRoom()
    {
        if (!m_waiting) {
            m_waiting = new QWidget(window() != this ? window() : nullptr);
            m_waiting->hide();
            m_waiting->setPalette(palette()); // rows keep the column's colours and font
            m_waiting->setFont(font());
        }
        return m_waiting;
    }

    QPointer<QWidget> m_waiting; // never shown; the blocks far from the view
    QList<QWidget *> m_blocks;
    QList<bool> m_filled;
};

} // namespace

TChapterPage::TChapterPage(const TPageContext &context, QWidget *parent)
    : TPage(QStringLiteral("tbtm_zjlx"), context, parent)
{
    addEmptyLabel(QStringLiteral("暂无章节练习"));
    tv_zjlx = MakeSideTree(this, QStringLiteral("tv_zjlx"));
    connect(tv_zjlx, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item->data(0, PartRole).toBool())
            item->setExpanded(!item->isExpanded());
        else
            OpenChapter(item);
    });
    ActivateItemsByKey(tv_zjlx, QStringLiteral("章节"));
    tbc_zjlx = new QStackedWidget(this);
    tbc_zjlx->setObjectName(QStringLiteral("tbc_zjlx"));
    tbc_zjlx->hide();
    m_rowClicks = new RowClicks(this);
    addRequests();
}

// "zjlx" brings the chapters with the user's counts, "RefreshTestClass" the
// counts again after a practice; a request that gave up leaves the rows as
// they were.
void TChapterPage::addRequests()
{
    using Counts = std::optional<TUserTestsClassCountArr>;
    const auto install = [this](Counts &counts) {
        if (counts)
            UserTestsClassCountArr = std::move(*counts);
    };
    addRequest<Counts>(
        QStringLiteral("zjlx"),
        [this] {
            return [appId = session().TestAppId(), userId = session().UserId()](TClientModule1 &module, Counts &counts) {
                counts = FetchChapters(module, appId, userId);
            };
        },
        install, [this](bool completed) { showRequestOutcome(QStringLiteral("zjlx"), completed); });
    addRequest<Counts>(
        QStringLiteral("RefreshTestClass"),
        [this] {
            return [appId = session().TestAppId(), userId = session().UserId(),
                    current = UserTestsClassCountArr](TClientModule1 &module, Counts &counts) {
                counts = FetchRefreshedCounts(module, appId, userId, current);
            };
        },
        install, [this](bool completed) { showRequestOutcome(QStringLiteral("RefreshTestClass"), completed); });
}

QWidget *TChapterPage::firstControl() const
{
    return tv_zjlx;
}

void TChapterPage::enter()
{
    makeCurrent();
    m_emptyLabel->hide();
    if (tv_zjlx->topLevelItemCount() > 0) {
        busy().hide();
        RefreshChapterRows(session().chapterRefresh().presentTestClassId());
    } else {
        bool ThreadClassFlg = false;
        requests().GetInterfaceData(ThreadClassFlg, QStringLiteral("zjlx"));
        BuildChapterTree(UserTestsClassCountArr);
    }
}

// An empty list shows the empty label; a failed first load too (a failed
// refresh leaves the rows as they are).
void TChapterPage::showRequestOutcome(const QString &request, bool completed)
{
    const bool empty = UserTestsClassCountArr.msg == NoDataMsg();
    if (empty || (!completed && request == QLatin1String("zjlx")))
        m_emptyLabel->show();
}

void TChapterPage::layoutPage(int w, int h)
{
    TPage::layoutPage(w, h);
    tv_zjlx->setGeometry(0, 0, 256, h);
    tbc_zjlx->setGeometry(256, 0, w - 256, h);
}

void TChapterPage::forgetSubject()
{
    tv_zjlx->clear();
    UserTestsClassCountArr = TUserTestsClassCountArr();
}

void TChapterPage::BuildChapterTree(const TUserTestsClassCountArr &rows)
{
    const ChapterTreePlan plan = PlanChapterTree(rows);
    tv_zjlx->clear();
    QList<QTreeWidgetItem *> items;
    QTreeWidgetItem *first = nullptr;
    for (const ChapterTreeNode &node : plan.nodes) {
        auto *item = new QTreeWidgetItem;
        const QString id = rows.testclassid.value(node.row);
        item->setText(0, rows.caption.value(node.row));
        item->setData(0, TagRole, id.toInt());
        item->setData(0, PartRole, node.isPart);
        item->setSizeHint(0, QSize(0, kItemHeight));
        if (node.isPart) {
            tv_zjlx->addTopLevelItem(item);
        } else {
            items.at(node.parent)->addChild(item);
            if (!tbc_zjlx->findChild<QWidget *>(QStringLiteral("tbtm_") + id, Qt::FindDirectChildrenOnly))
                tbc_zjlx->addWidget(makeChapterTab(id));
            items.at(node.parent)->setExpanded(true);
        }
        items.append(item);
        if (!node.isPart && !first)
            first = item;
    }
    if (first) {
        tv_zjlx->setCurrentItem(first);
        OpenChapter(first);
    }
    if (!rows.testclassid.isEmpty())
        tbc_zjlx->show();
}

// A chapter's tab: a scroll box whose rows stand in a column, over a stretch.
QWidget *TChapterPage::makeChapterTab(const QString &id)
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("tbtm_") + id);
    auto *tabLayout = new QVBoxLayout(tab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    auto *box = new QScrollArea(tab);
    box->setObjectName(QStringLiteral("vsb_") + id);
    box->setWidgetResizable(true);
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setFocusPolicy(Qt::NoFocus); // its rows take the focus, and it scrolls to them
    auto *content = new RowColumn;
    content->setObjectName(QStringLiteral("vsb_content_") + id);
    SetBackground(content, Qt::white); // a style sheet here would slow every row
    box->setWidget(content);
    box->hide();
    tabLayout->addWidget(box);
    return tab;
}

void TChapterPage::OpenChapter(QTreeWidgetItem *item)
{
    const QString id = QString::number(item->data(0, TagRole).toInt());
    if (QWidget *tab = tbc_zjlx->findChild<QWidget *>(QStringLiteral("tbtm_") + id, Qt::FindDirectChildrenOnly))
        SelectStackPage(tab);
    if (!session().chapterRefresh().openChapter(id, session().TestAppId()))
        return; // built already
    busy().show();
    BuildChapterRows(id);
    busy().hide();
}

void TChapterPage::createRowSlot(qint32 k, int position, QWidget *content)
{
    // Plain child widgets placed by geometry (see RowClicks::layoutRow): a
    // long chapter creates thousands of them, and per-row layouts and style
    // sheets would cost most of the build.
    static const QFont captionFont = DesignFont(18);
    static const QFont infoFont = DesignFont(15);
    auto colored = [](QWidget *w, const QColor &c) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, c);
        w->setPalette(p);
    };
    auto *column = static_cast<RowColumn *>(content);
    auto *panel = new QWidget(column->parentFor(position));
    panel->setObjectName(QStringLiteral("ColorBox_TestClass%1").arg(k));
    panel->setCursor(Qt::PointingHandCursor);
    auto *image = new TImage(panel);
    image->setGeometry(0, 0, kRowHeight, kRowHeight);
    auto *left = new QWidget(panel);
    left->setObjectName(QStringLiteral("Layout_Left_TestClass%1").arg(k));
    auto *caption = new QLabel(left);
    caption->setFont(captionFont);
    colored(caption, Qt::black);
    auto *info = new QLabel(left);
    info->setFont(infoFont);
    colored(info, QColor(0x69, 0x69, 0x69));
    auto *right = new QWidget(panel);
    right->setObjectName(QStringLiteral("Layout_Right_TestClass%1").arg(k));
    auto makeLink = [&](const char *kind, int fromRight) {
        auto *link = new QLabel(right);
        link->setObjectName(QStringLiteral("Label_%1_TestClass%2").arg(QLatin1String(kind)).arg(k));
        link->setFont(infoFont);
        colored(link, QColor(0x32, 0x8B, 0xE5));
        link->setCursor(Qt::PointingHandCursor);
        link->setProperty("link", true);
        link->setProperty("fromRight", fromRight);
        link->installEventFilter(m_rowClicks);
        MakeClickable(link, QAccessible::Link, [this, link] { PractiseSectionCollection(link); });
        return link;
    };
    QLabel *sc = makeLink("sc", 300);
    QLabel *bj = makeLink("bj", 200);
    QLabel *ct = makeLink("ct", 100);
    auto *line = new QFrame(panel);
    SetBackground(line, QColor(0, 0, 0, 51)); // opacity 0.2
    for (QObject *o : {static_cast<QObject *>(panel), static_cast<QObject *>(image),
                       static_cast<QObject *>(left), static_cast<QObject *>(caption),
                       static_cast<QObject *>(info), static_cast<QObject *>(right)})
        o->installEventFilter(m_rowClicks);
    MakeClickable(panel, QAccessible::PushButton, [this, panel] { PractiseSection(panel); });

    Panel_TestClass[k] = panel;
    Image_TestClass[k] = image;
    Layout_Left_TestClass[k] = left;
    Label_TestCaption_TestClass[k] = caption;
    Label_info_TestClass[k] = info;
    Layout_Right_TestClass[k] = right;
    Label_sc_TestClass[k] = sc;
    Label_bj_TestClass[k] = bj;
    Label_ct_TestClass[k] = ct;
    Line_TestClass[k] = line;
    column->place(panel, position);
    layoutRow(panel);
}

void TChapterPage::layoutRow(QWidget *panel)
{
    const auto children = panel->children();
    const int w = panel->width();
    for (QObject *child : children) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        const QString name = widget->objectName();
        if (name.startsWith(QLatin1String("Layout_Left_"))) {
            // x 65, filling up to the right part; caption 36 high over the statistics line.
            widget->setGeometry(65, 0, qMax(0, w - 65 - kRightWidth), kRowHeight);
            const auto labels = widget->findChildren<QLabel *>();
            if (labels.size() == 2) {
                labels[0]->setGeometry(0, 4, widget->width(), 36);
                labels[1]->setGeometry(0, 40, widget->width(), 16);
            }
        } else if (name.startsWith(QLatin1String("Layout_Right_"))) {
            widget->setGeometry(w - kRightWidth, 0, kRightWidth, kRowHeight);
        } else if (qobject_cast<QFrame *>(widget) && !qobject_cast<QLabel *>(widget)) {
            widget->setGeometry(0, kRowHeight - 1, w, 1);
        }
    }
}

void TChapterPage::BuildChapterRows(const QString &chapterId)
{
    const QList<qsizetype> sections = ChapterSections(UserTestsClassCountArr, chapterId);
    const SlotRange range = session().chapterRefresh().takeSlots(chapterId, qint32(sections.size()));
    if (range.end == 0)
        return;
    const qint32 TestClassMax = session().chapterRefresh().chapterSlots();
    for (auto *pool : {&Panel_TestClass, &Layout_Left_TestClass, &Layout_Right_TestClass})
        pool->resize(TestClassMax);
    Image_TestClass.resize(TestClassMax);
    for (auto *pool : {&Label_TestCaption_TestClass, &Label_info_TestClass, &Label_ct_TestClass,
                       &Label_sc_TestClass, &Label_bj_TestClass})
        pool->resize(TestClassMax);
    Line_TestClass.resize(TestClassMax);

    // The chapter's tab holds its scroll box; other chapters' rows are not searched.
    QWidget *tab = tbc_zjlx->findChild<QWidget *>(QStringLiteral("tbtm_") + chapterId, Qt::FindDirectChildrenOnly);
    auto *box = tab ? tab->findChild<QScrollArea *>(QStringLiteral("vsb_") + chapterId, Qt::FindDirectChildrenOnly)
                    : nullptr;
    if (!box)
        return;
    auto *content = static_cast<RowColumn *>(box->widget());
    // The box shows from the start: each block of rows appears, laid out and
    // painted, on its own turn of event handling instead of all at the end.
    content->setRowCount(range.end - range.start);
    box->show();
    EventPump pump;
    pump.turn(); // the tree, the tab change and the box shown, before the first rows
    for (qint32 k = range.start; k < range.end; ++k) {
        pump();
        const int position = k - range.start;
        if (!Panel_TestClass[k])
            createRowSlot(k, position, content);
        const qsizetype j = sections.value(position, -1);
        if (j < 0) { // a refresh that brought fewer sections keeps the row as it was
            content->showFilled(position, range.end - range.start);
            continue;
        }
        const auto &a = UserTestsClassCountArr;
        const int tag = a.testclassid.value(j).toInt();
        for (QWidget *w : {Panel_TestClass[k], Layout_Left_TestClass[k], Layout_Right_TestClass[k],
                           static_cast<QWidget *>(Image_TestClass[k]),
                           static_cast<QWidget *>(Label_TestCaption_TestClass[k]),
                           static_cast<QWidget *>(Label_info_TestClass[k]),
                           static_cast<QWidget *>(Label_ct_TestClass[k]),
                           static_cast<QWidget *>(Label_sc_TestClass[k]),
                           static_cast<QWidget *>(Label_bj_TestClass[k]),
                           static_cast<QWidget *>(Line_TestClass[k])})
            w->setProperty("Tag", tag);
        SetElidedText(Label_TestCaption_TestClass[k], a.caption.value(j));
        Panel_TestClass[k]->setAccessibleName(QStringLiteral("练习：") + a.caption.value(j));
        SetElidedText(Label_info_TestClass[k],
                      StatisticsLine(a.testnum.value(j), a.testedcount.value(j), a.rightcount.value(j)));
        Label_ct_TestClass[k]->setText(QStringLiteral("错题(") +
                                       WrongCount(a.testedcount.value(j), a.rightcount.value(j)) +
                                       QLatin1Char(')'));
        Label_sc_TestClass[k]->setText(QStringLiteral("收藏(") + a.userfavcount.value(j) + QLatin1Char(')'));
        Label_bj_TestClass[k]->setText(QStringLiteral("笔记(") + a.usernotecount.value(j) + QLatin1Char(')'));
        for (QLabel *link : {Label_sc_TestClass[k], Label_bj_TestClass[k], Label_ct_TestClass[k]}) {
            link->adjustSize();
            link->move(kRightWidth - link->property("fromRight").toInt(),
                       (kRowHeight - link->height()) / 2);
        }
        content->showFilled(position, range.end - range.start);
    }
}

void TChapterPage::RefreshChapterRows(const QString &chapterId)
{
    // A copy: the caller may pass PresentTestClassId, which is cleared below.
    const QString id = chapterId;
    if (id.isEmpty())
        return;
    session().chapterRefresh().takeRefresh();
    bool ThreadCClassCountFlg = false;
    requests().GetInterfaceData(ThreadCClassCountFlg, QStringLiteral("RefreshTestClass"));
    for (const QString &chapter : session().chapterRefresh().markForRefresh(id, session().TestAppId()))
        BuildChapterRows(chapter);
}

void TChapterPage::PractiseSection(QObject *sender)
{
    const int id = sender ? sender->property("Tag").toInt() : 0;
    web().LaunchPracticeByAddress(QString::number(id), QStringLiteral("default"), QStringLiteral("-1"));
}

void TChapterPage::PractiseSectionCollection(QLabel *sender)
{
    if (!sender || sender->text().contains(QLatin1String("(0)")))
        return;
    const QString name = sender->objectName();
    const QString mode = name.contains(QLatin1String("_sc_"))   ? QStringLiteral("testclassfav")
                         : name.contains(QLatin1String("_bj_")) ? QStringLiteral("testclassnote")
                                                                : QStringLiteral("testclasserrtest");
    web().LaunchPracticeByAddress(QString::number(sender->property("Tag").toInt()), mode, QStringLiteral("-1"));
}
