// The mock exam setup: chapters to draw from, and per question type the
// number of questions and the points per question; the start button posts
// the choice to the practice page through the transfer page.

#include "pages/mockexampage.h"

#include "core/rules/mockexamrules.h"
#include "core/server/session.h"
#include "web/practicelauncher.h"
#include "widgets/clickable.h"
#include "widgets/elidedtext.h"
#include "widgets/fonts.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

namespace {

// This is the height of the type settings at the bottom of lyt_mnkc; kBarHeight is the bar with
// 开始考试 under the page.
constexpr int kBottomHeight = 150;
constexpr int kBarHeight = 71;

// Gives labels and check boxes the page's grey text through the palette's WindowText colour.
void dimGrey(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, QColor(0x69, 0x69, 0x69));
    w->setPalette(p);
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int px, bool bold)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(DesignFont(px, bold));
    dimGrey(label);
    label->adjustSize();
    return label;
}

// The content widget is made here, but callers place their rows in widget() and size it
// themselves, as showChapterBoxes and showTypeRows do.
QScrollArea *makeBox(QWidget *parent, const char *name)
{
    auto *box = new QScrollArea(parent);
    box->setObjectName(QLatin1String(name));
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setFocusPolicy(Qt::NoFocus); // its boxes and edits take the focus, and it scrolls to them
    auto *content = new QWidget;
    content->setObjectName(QLatin1String(name) + QStringLiteral("_content"));
    box->setWidget(content);
    for (QWidget *w : {static_cast<QWidget *>(box->viewport()), content})
        SetBackground(w, QColor(0xF4, 0xF8, 0xFC)); // the page background
    return box;
}

// Key and focus handling of the number and score edits.
class EditKeys : public QObject
{
public:
    // The filter is owned by the page, so it lives as long as every edit it watches.
    explicit EditKeys(TMockExamPage *page) : QObject(page), m_window(page) {}

protected:
    // Routes an edit's events by its name: names starting with edtNumber go to the number rules,
    // and all others go to the score rules. Only a suppressed key press is swallowed; every other
    // event reaches the edit.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        if (!edit)
            return false;
        const bool number = edit->objectName().startsWith(QLatin1String("edtNumber"));
        switch (event->type()) {
        case QEvent::KeyPress: {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            if (text.size() != 1)
                return false; // editing keys (arrows, Delete) carry no character
            QChar ch = text.at(0);
            // Tab, Enter and Escape come with a control character here but
            // are keys, not typed characters: they keep moving the focus and
            // reaching the window.  Backspace is a character the rules know.
            if (ch.unicode() < 0x20 && ch != QChar(8))
                return false;
            // The handler sets ch to a null QChar when the rules refuse the character.
            if (number)
                m_window->NumberEditKeyDown(edit, ch);
            else
                m_window->ScoreEditKeyDown(edit, ch);
            return ch.isNull(); // a suppressed character
        }
        // Only the number edits tidy their text after each key; the score edits wait until the
        // focus leaves.
        case QEvent::KeyRelease:
            if (number)
                m_window->NumberEditKeyUp(edit);
            return false;
        // Leaving an edit replaces its text with what the rules make of it.
        case QEvent::FocusOut:
            if (number)
                m_window->NumberEditExit(edit);
            else
                m_window->ScoreEditExit(edit);
            return false;
        default:
            return false;
        }
    }

private:
    TMockExamPage *m_window;
};

} // namespace

// Builds the frame once: a chapter area over a type area inside lyt_mnkc, and the bar TreeView4
// holding 开始考试. The boxes and rows are made later by BuildMockExamSetup, from the records the
// "mnkc" request leaves.
TMockExamPage::TMockExamPage(const TPageContext &context, QWidget *parent)
    : TPage(QStringLiteral("tbtm_mnkc"), context, parent)
{
    addEmptyLabel(QStringLiteral("暂无试题"));
    TreeView4 = new QWidget(this);
    TreeView4->setObjectName(QStringLiteral("TreeView4"));
    // The bar stays hidden until a completed request with data shows it, so 开始考试 cannot be pressed
    // with nothing loaded.
    TreeView4->hide();
    // Built once the page's lists have come: the navigation asks whether it is.
    lyt_mnkc = new QWidget(this);
    lyt_mnkc->setObjectName(QStringLiteral("lyt_mnkc"));
    lyt_mnkc->hide();
    lyt_Client = new QWidget(lyt_mnkc);
    lyt_Client->setObjectName(QStringLiteral("lyt_Client"));
    makeLabel(lyt_Client, "Label3", QStringLiteral("试题范围"), 20, true)->move(0, 0);
    checkAll = new QCheckBox(QStringLiteral("全选"), lyt_Client);
    checkAll->setObjectName(QStringLiteral("checkAll"));
    checkAll->setFont(DesignFont(15));
    checkAll->adjustSize();
    connect(checkAll, &QCheckBox::toggled, this, &TMockExamPage::checkAllChange);
    makeLabel(lyt_Client, "Label12",
              QStringLiteral("（模拟考场所有试题会从一下科目中随机选择，您可以点击科目前面的“√”去掉不想进行测试的科目）"),
              15, false);
    auto *line1 = new QFrame(lyt_Client);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setFrameShape(QFrame::HLine);
    vrtscrlbx_Client = makeBox(lyt_Client, "vrtscrlbx_Client");

    lyt_Bottom = new QWidget(lyt_mnkc);
    lyt_Bottom->setObjectName(QStringLiteral("lyt_Bottom"));
    makeLabel(lyt_Bottom, "Label10", QStringLiteral("题量设置"), 20, true)->move(0, 0);
    makeLabel(lyt_Bottom, "Label11",
              QStringLiteral("（题量设置默认为基础题量，您可以根据自身的学习情况进行自定义设置）"), 15, false);
    auto *line2 = new QFrame(lyt_Bottom);
    line2->setObjectName(QStringLiteral("Line2"));
    line2->setFrameShape(QFrame::HLine);
    vrtscrlbx_Bottom = makeBox(lyt_Bottom, "vrtscrlbx_Bottom");

    Button1 = new QPushButton(QStringLiteral("开始考试"), TreeView4);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->resize(136, 30);
    Button1->setCursor(Qt::PointingHandCursor);
    Button1->setStyleSheet(QStringLiteral("#Button1 { background: #328BE5; color: white; border: none;"
                                          " border-radius: 4px; font-size: 15px; }"));
    connect(Button1, &QPushButton::clicked, this, &TMockExamPage::Button1Click);
    MakeKeyButton(Button1);
    m_editKeys = new EditKeys(this);
    addRequest<MockExamRecords>(
        QStringLiteral("mnkc"),
        [this] {
            return [appId = session().TestAppId()](TClientModule1 &module, MockExamRecords &records) {
                FetchMockExam(module, appId, records);
            };
        },
        [this](MockExamRecords &records) {
            // A part missing from the answer leaves its previous records in place.
            if (records.classes)
                TestClassArr = std::move(*records.classes);
            if (records.types)
                TestTypeArr = std::move(*records.types);
        },
        [this](bool completed) { showRequestOutcome(completed); });
}

void TMockExamPage::enter()
{
    makeCurrent();
    m_emptyLabel->hide();
    // lyt_mnkc is hidden if the setup was never built, if forgetSubject dropped it, or if the last
    // build found no chapters or no types; then the request is sent again. Once shown, the setup
    // keeps the user's ticks and numbers across visits.
    if (lyt_mnkc->isHidden()) {
        bool ThreadPracticeFlg = false;
        requests().GetInterfaceData(ThreadPracticeFlg, QStringLiteral("mnkc"));
        BuildMockExamSetup();
    }
}

void TMockExamPage::showRequestOutcome(bool completed)
{
    // If there is no answer or only the no-data message, the empty label shows and the start bar
    // is hidden.
    if (!completed || TestClassArr.msg == NoDataMsg()) {
        m_emptyLabel->show();
        TreeView4->hide();
    } else {
        TreeView4->show();
    }
}

void TMockExamPage::showUnreachable()
{
    TPage::showUnreachable();
    TreeView4->hide();
}

void TMockExamPage::forgetSubject()
{
    // Clearing the records and hiding lyt_mnkc makes the next enter() fetch and build again; the
    // boxes and rows already made are kept for reuse.
    TestClassArr = TTestClassArr();
    lyt_mnkc->hide();
    TestTypeArr = TTestTypeArr();
    checkAll->setChecked(false);
}

void TMockExamPage::layoutPage(int w, int h)
{
    TPage::layoutPage(w, h);
    // Keeps 50 pixels at each side and 4 at the top and bottom above the bar. For example,
    // 1000×700 gives 900×621, split into a 471-high chapter area and the 150-high type area.
    lyt_mnkc->setGeometry(50, 4, w - 100, h - 8 - kBarHeight);
    const int inner = lyt_mnkc->width();
    lyt_Bottom->setGeometry(0, lyt_mnkc->height() - kBottomHeight, inner, kBottomHeight);
    lyt_Client->setGeometry(0, 0, inner, lyt_mnkc->height() - kBottomHeight);
    // Uses the label's own width, so 全选 sits 10 pixels to the right of 试题范围 at any font size.
    checkAll->move(lyt_Client->findChild<QLabel *>(QStringLiteral("Label3"))->width() + 10, 5);
    // The hint takes what is left of the line, elided where that is too little.
    auto *hint = lyt_Client->findChild<QLabel *>(QStringLiteral("Label12"));
    const int hintX = checkAll->geometry().right() + 10;
    hint->setGeometry(hintX, 6, qMax(0, inner - hintX), hint->height());
    SetElidedText(hint, FullText(hint));
    lyt_Client->findChild<QFrame *>(QStringLiteral("Line1"))->setGeometry(0, 30, inner, 1);
    vrtscrlbx_Client->setGeometry(0, 32, inner, lyt_Client->height() - 32);
    lyt_Bottom->findChild<QLabel *>(QStringLiteral("Label11"))
        ->move(lyt_Bottom->findChild<QLabel *>(QStringLiteral("Label10"))->width() + 10, 6);
    lyt_Bottom->findChild<QFrame *>(QStringLiteral("Line2"))->setGeometry(0, 30, inner, 1);
    vrtscrlbx_Bottom->setGeometry(0, 32, inner, kBottomHeight - 32);
    TreeView4->setGeometry(0, h - kBarHeight, w, kBarHeight);
    // The button sits 50 pixels from the bar's right edge, centred in its height: (71 - 30) / 2 =
    // 20.
    Button1->move(w - 136 - 50, (kBarHeight - 30) / 2);
}

void TMockExamPage::BuildMockExamSetup()
{
    // Columns are measured from the top-level window's width. layoutPage does not move the boxes
    // or rows, so they keep the spacing of this build.
    const double windowWidth = window()->width();
    const qint32 chapters = showChapterBoxes(windowWidth);
    const qint32 types = showTypeRows(windowWidth);
    // Both lists must have entries for the setup to show; with either empty, the setup stays
    // hidden.
    if (chapters > 0 && types > 0)
        lyt_mnkc->show();
    followShownOrder();
}

// Tab goes as the page reads: 全选, the chapter boxes, each type's number
// and score, 开始考试 (the boxes and edits are made after the button).
void TMockExamPage::followShownOrder()
{
    QWidget *previous = checkAll;
    // Null and hidden widgets are skipped, so boxes and rows left over from a larger earlier build
    // stay out of the chain.
    const auto next = [&previous](QWidget *w) {
        if (!w || w->isHidden())
            return;
        QWidget::setTabOrder(previous, w);
        previous = w;
    };
    for (QCheckBox *box : std::as_const(chk_mnkc_TestClass))
        next(box);
    for (qsizetype i = 0; i < edtNumber.size(); ++i) {
        next(edtNumber[i]);
        next(edtScore[i]);
    }
    next(Button1);
}

QWidget *TMockExamPage::firstControl() const
{
    return checkAll->isVisibleTo(this) ? checkAll : TPage::firstControl();
}

// One check box per chapter (tree level "2"), five to a row.
qint32 TMockExamPage::showChapterBoxes(double windowWidth)
{
    const TTestClassArr &classes = TestClassArr;
    QWidget *chapters = vrtscrlbx_Client->widget();
    // Boxes from an earlier build are hidden first. resize then fits the list to m, keeping the
    // first boxes and adding null entries that the loop below fills.
    TestClassMaxLength = qint32(chk_mnkc_TestClass.size());
    for (QCheckBox *box : std::as_const(chk_mnkc_TestClass))
        if (box)
            box->hide();
    // Only rows at tree level "2" are chapters; rows keeps their indexes into the parallel arrays
    // of classes.
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < classes.tree.size(); ++i)
        if (classes.tree.at(i) == QLatin1String("2"))
            rows.append(i);
    const qint32 m = qint32(rows.size());
    // Returning 0 tells BuildMockExamSetup to leave the setup hidden.
    if (m == 0)
        return 0;
    TestClassMaxLength = qMax(TestClassMaxLength, m);
    chk_mnkc_TestClass.resize(m);
    for (qint32 i = 0; i < m; ++i) {
        QCheckBox *&box = chk_mnkc_TestClass[i];
        if (!box) {
            box = new QCheckBox(chapters);
            box->setFont(DesignFont(15));
            dimGrey(box);
        }
        // Five to a row: a box is as wide as its column leaves it, at most 200.
        box->setFixedWidth(qBound(60, int((windowWidth - 110) / 5) - 8, 200));
        const QString id = classes.testclassid.value(rows[i]);
        // The caption is cut with an ellipsis at the box width less 20; the full caption stays in
        // the tool tip.
        box->setText(box->fontMetrics().elidedText(classes.caption.value(rows[i]), Qt::ElideRight, box->width() - 20));
        box->setToolTip(classes.caption.value(rows[i]));
        // StyleName carries the chapter id that Button1Click sends for each ticked box.
        box->setProperty("StyleName", id);
        box->setProperty("Tag", id.toInt());
        box->setChecked(false);
        // Columns are (windowWidth - 110) / 5 apart and rows 50 pixels apart. For example, the
        // seventh box (i = 6) in a 1100-wide window goes to (208, 70).
        box->move(int((windowWidth - 110) / 5 * (i % 5) + 10), (i / 5) * 50 + 20);
        box->show();
    }
    // The height fits the rows: 12 chapters make 3 rows, so ((12 - 1) / 5) * 50 + 60 = 160.
    chapters->resize(qMax(200, vrtscrlbx_Client->width() - 20), ((m - 1) / 5) * 50 + 60);
    return m;
}

void TMockExamPage::createTypeRows(qint32 count)
{
    QWidget *typesBox = vrtscrlbx_Bottom->widget();
    auto label = [&](const QString &text) {
        auto *l = new QLabel(text, typesBox);
        l->setFont(DesignFont(15));
        dimGrey(l);
        return l;
    };
    auto edit = [&] {
        auto *e = new QLineEdit(typesBox);
        e->setFont(DesignFont(15));
        e->resize(30, 30);
        e->setAlignment(Qt::AlignCenter);
        e->installEventFilter(m_editKeys);
        return e;
    };
    // Rows are added only from TestTypeMaxLength up to count, so earlier rows are reused; the five
    // lists grow together and keep one length.
    for (qint32 i = TestTypeMaxLength; i < count; ++i) {
        lblTypeCaption.append(label(QString()));
        edtNumber.append(edit());
        lblProblem.append(label(QStringLiteral("题，每题")));
        edtScore.append(edit());
        lblScore.append(label(QStringLiteral("分")));
    }
    TestTypeMaxLength = count;
}

// One row per question type, three to a line: "<type> [5] 题，每题 [score] 分".
qint32 TMockExamPage::showTypeRows(double windowWidth)
{
    const TTestTypeArr &types = TestTypeArr;
    // Taken from the lists, because createTypeRows adds rows from this value on.
    TestTypeMaxLength = qint32(lblTypeCaption.size());
    for (qint32 i = 0; i < TestTypeMaxLength; ++i)
        for (QWidget *w : {static_cast<QWidget *>(lblTypeCaption[i]), static_cast<QWidget *>(edtNumber[i]),
                           static_cast<QWidget *>(lblProblem[i]), static_cast<QWidget *>(edtScore[i]),
                           static_cast<QWidget *>(lblScore[i])})
            w->hide();
    const qint32 t = qint32(types.testtypeid.size());
    if (t == 0)
        return 0;
    if (TestTypeMaxLength < t)
        createTypeRows(t);
    for (qint32 i = 0; i < t; ++i) {
        const QString id = types.testtypeid.value(i);
        const int tag = id.toInt();
        // Three to a line, (windowWidth - 110) / 3 apart, with 50 pixels between lines. For
        // example, i = 4 in a 1100-wide window starts at (340, 70).
        const double x = (windowWidth - 110) / 3 * (i % 3) + 10;
        const int y = (i / 3) * 50 + 20;
        QLabel *caption = lblTypeCaption[i];
        caption->setText(types.caption.value(i));
        caption->adjustSize();
        caption->move(int(x), y);
        QLineEdit *number = edtNumber[i];
        // The edtNumber prefix is what EditKeys uses to pick the number rules; the type id follows
        // it.
        number->setObjectName(QStringLiteral("edtNumber") + id);
        // Each build allows two digits at most and resets the number to 5.
        number->setMaxLength(2);
        number->setText(QStringLiteral("5"));
        // Each part of the row starts at the right edge of the part before it; the edits sit 7
        // pixels above the labels' line.
        number->move(caption->x() + caption->width(), y - 7);
        lblProblem[i]->adjustSize();
        lblProblem[i]->move(number->x() + number->width(), number->y() + 7);
        QLineEdit *score = edtScore[i];
        score->setObjectName(QStringLiteral("edtScore") + id);
        number->setAccessibleName(types.caption.value(i) + QStringLiteral("题数"));
        score->setAccessibleName(types.caption.value(i) + QStringLiteral("每题分数"));
        // The score starts from the type's score in TestTypeArr.
        score->setText(types.score.value(i));
        score->move(lblProblem[i]->x() + lblProblem[i]->width(), lblProblem[i]->y() - 7);
        lblScore[i]->adjustSize();
        lblScore[i]->move(score->x() + score->width(), score->y() + 7);
        for (QWidget *w : {static_cast<QWidget *>(caption), static_cast<QWidget *>(number),
                           static_cast<QWidget *>(lblProblem[i]), static_cast<QWidget *>(score),
                           static_cast<QWidget *>(lblScore[i])}) {
            w->setProperty("StyleName", id);
            w->show();
        }
        // Tag is the type id as a number; Button1Click reads it back from the number edit to name
        // the type.
        for (QWidget *w : {static_cast<QWidget *>(caption), static_cast<QWidget *>(number),
                           static_cast<QWidget *>(score)})
            w->setProperty("Tag", tag);
    }
    // For example, 7 types make 3 lines: ((7 - 1) / 3) * 50 + 60 = 160.
    vrtscrlbx_Bottom->widget()->resize(qMax(200, vrtscrlbx_Bottom->width() - 20), ((t - 1) / 3) * 50 + 60);
    return t;
}

void TMockExamPage::checkAllChange()
{
    // Ticking ticks only the shown boxes; unticking clears every box, including hidden ones from
    // earlier builds.
    const bool ticked = checkAll->isChecked();
    for (QCheckBox *box : std::as_const(chk_mnkc_TestClass)) {
        if (!box)
            continue;
        if (ticked) {
            if (!box->isHidden())
                box->setChecked(true);
        } else {
            box->setChecked(false);
        }
    }
}

void TMockExamPage::NumberEditKeyDown(QLineEdit *sender, QChar &key)
{
    // A refused character becomes a null QChar, which EditKeys then swallows.
    if (!NumberKeyAllowed(sender->text(), key))
        key = QChar();
}

void TMockExamPage::NumberEditKeyUp(QLineEdit *sender)
{
    const QString text = NumberAfterKeyUp(sender->text());
    // Setting the text moves the cursor to the end of the edit, so this happens only when the
    // rules changed something.
    if (text != sender->text())
        sender->setText(text);
}

void TMockExamPage::NumberEditExit(QLineEdit *sender)
{
    sender->setText(NumberOnExit(sender->text()));
}

void TMockExamPage::ScoreEditKeyDown(QLineEdit *sender, QChar &key)
{
    if (!ScoreKeyAllowed(sender->text(), key))
        key = QChar();
}

void TMockExamPage::ScoreEditExit(QLineEdit *sender)
{
    sender->setText(ScoreOnExit(sender->text()));
}

void TMockExamPage::Button1Click()
{
    // Counts the chapters the same way showChapterBoxes does, so only boxes of the current build
    // are read.
    qsizetype chapters = 0;
    for (const QString &tree : std::as_const(TestClassArr.tree))
        if (tree == QLatin1String("2"))
            ++chapters;
    QStringList ticked;
    for (qsizetype i = 0; i < chapters && i < chk_mnkc_TestClass.size(); ++i) {
        QCheckBox *box = chk_mnkc_TestClass[i];
        // Only shown, ticked boxes count; their StyleName is the chapter id.
        if (box && box->isChecked() && !box->isHidden())
            ticked.append(box->property("StyleName").toString());
    }
    QList<MockExamType> types;
    // Each type is passed as its Tag id, its number and its score as typed. BuildMockExamLists
    // turns them into the lists that the checks below test.
    for (qsizetype i = 0; i < TestTypeArr.testtypeid.size() && i < edtNumber.size(); ++i)
        types.append({QString::number(edtNumber[i]->property("Tag").toInt()), edtNumber[i]->text(),
                      edtScore[i]->text()});
    const MockExamLists lists = BuildMockExamLists(TestClassArr, ticked, types);
    // An empty chapter list or type list stops here with a message, before any practice is
    // launched.
    if (lists.testclassid.isEmpty()) {
        ShowMessage(QStringLiteral("请选择一个章节"));
        return;
    }
    if (lists.testtypeids.isEmpty()) {
        ShowMessage(QStringLiteral("请选择一个题型"));
        return;
    }
    web().LaunchPracticeByTransferPage(lists.testclassid, lists.scores, lists.testtypeids, lists.testnums);
}
