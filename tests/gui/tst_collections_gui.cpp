// The collection pages' actions, the note editor and the question search on
// the real window against the stand-in service (demo user 1234, subject
// 10218: five notes, eight favourites, six wrong questions).

#include "pages/searchpage.h"
#include "serviceprocess.h"
#include "widgets/elidedtext.h"
#include "pages/favouritespage.h"
#include "memoryfigures.h"
#include "pages/notespage.h"
#include "core/server/session.h"
#include "web/webshell.h"
#include "pages/wrongquestionspage.h"
#include "web/tchromium.h"
#include "core/server/tclientmodule1.h"
#include "app/tform_windows_main.h"
#include "widgets/timage.h"
#include "widgets/tmemo.h"
#include "core/web/weburls.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Text as an input method commits it (typing Chinese).
void commitText(QWidget *widget, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget->focusProxy() ? widget->focusProxy() : widget, &event);
}

enum class Page { Notes, Favourites, Errors };

struct PageNames
{
    const char *request, *suffix, *deleteMethod, *listMethod, *removeAll, *practise, *bar, *empty, *action;
};

PageNames namesOf(Page page)
{
    switch (page) {
    case Page::Notes:
        return {"wdbj", "UserNote", "DeleteUserNote", "GetUserNote", "Button5", "Button4", "tv_wdbj_Bottom",
                "lbl_wdbj_zwnr", "note"};
    case Page::Favourites:
        return {"wdsc", "UserFav", "DeleteUserFav", "GetUserFav", "Button3", "Button2", "tv_wdsc_Bottom",
                "lbl_wdsc_zwnr", "fav"};
    case Page::Errors:
        break;
    }
    return {"ctcz", "UserError", "DeleteUserError", "GetUserError", "Button7", "Button6", "tv_ctcz_Bottom",
            "lbl_ctcz_zwnr", "errtest"};
}

// Two entries whose shown columns all differ, each list with ids of its own:
// a card shows which column went to which line and which ids it holds.
TUserInfoArr twoEntries()
{
    TUserInfoArr entries;
    entries.testsid = {"501", "502"};
    entries.usernoteid = {"601", "602"};
    entries.userfavid = {"701", "702"};
    entries.UserTestLogid = {"801", "802"};
    entries.testtype = {"A1test", "A3test"};
    entries.title = {"题一", "哪一项正确"};
    entries.a3title = {"", "病例"};
    entries.btitle = {"", ""};
    entries.rightanswer = {"A", "BD"};
    entries.answercontent = {"对", "甲|乙"};
    entries.analyse = {"解一", "因为"};
    entries.note = {"记一", "记住"};
    return entries;
}

// One line per widget of a card, depth first in the order they were made:
// its class, name and place, and what the user sees and hears of it.
void describeWidget(const QWidget *widget, int depth, QStringList &lines)
{
    const QRect g = widget->geometry();
    QString line = QString(depth * 2, QLatin1Char(' ')) + QLatin1String(widget->metaObject()->className()) +
                   QLatin1Char(' ') + widget->objectName() +
                   QStringLiteral(" %1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    if (auto *label = qobject_cast<const QLabel *>(widget))
        line += QStringLiteral(" \"%1\" %2px").arg(FullText(label)).arg(QFontInfo(label->font()).pixelSize());
    if (auto *button = qobject_cast<const QPushButton *>(widget))
        line += QStringLiteral(" \"%1\" tip=%2 name=%3 tab=%4 hand=%5")
                    .arg(button->text(), button->toolTip(), button->accessibleName())
                    .arg(button->focusPolicy() == Qt::TabFocus)
                    .arg(button->cursor().shape() == Qt::PointingHandCursor);
    for (const char *property : {"Tag", "IdText"})
        if (const QVariant value = widget->property(property); value.isValid())
            line += QStringLiteral(" %1=%2").arg(QLatin1String(property), value.toString());
    if (widget->autoFillBackground())
        line += QStringLiteral(" fill=") + widget->palette().color(QPalette::Window).name(QColor::HexArgb);
    if (widget->isHidden())
        line += QStringLiteral(" hidden");
    lines << line;
    for (const QObject *child : widget->children())
        if (auto *part = qobject_cast<const QWidget *>(child))
            describeWidget(part, depth + 1, lines);
}

QStringList describeCard(const QWidget *panel)
{
    QStringList lines;
    if (panel)
        describeWidget(panel, 0, lines);
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(Page)

class TestCollectionsGui : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void deleteOneCard_data();
    void deleteOneCard();
    void removeAllSendsVisibleIdsAndRestoresOnRefusal();
    void practiseSendsVisibleQuestions();
    void noteEditorSavesAndReopensWithNewText();
    void noteCheck_data();
    void noteCheck();
    void memoStopsAtLimit();
    void noteSaveRetriesThenGivesUp_data();
    void noteSaveRetriesThenGivesUp();
    void searchPlaceholderAndLimits();
    void searchNoMatchThenMatch();
    void searchIgnoredWhileBusy();
    void failedSearchHidesEarlierResults();
    void subjectChangeDropsSearchResults();
    void practiseSearchResults();
    void cardListOpensAtTop();
    void idsGoBackAsTheyCame();
    void pagesByKeyboard();
    void savedNoteKeepsItsTextAfterAResize();
    void cardsGoWhenThePageIsLeft_data();
    void cardsGoWhenThePageIsLeft();
    void comingBackWhileTheCardsGo();
    void refusedDeletionOnAPageLeftMeanwhile();
    void noteSavedAfterThePageWasLeft();
    void searchResultsComeBackAsTheyWere();
    void cardsOfEachKind_data();
    void cardsOfEachKind();

private:
    // Fetches a page's list from the service and shows its cards.
    void openPage(Page page);
    TUserInfoArr &listOf(Page page);
    void showList(Page page);
    // Shows `entries` as the cards of the page `name` ("wdbj", ..., "stcz").
    void showEntries(const QString &name, const TUserInfoArr &entries);
    // Types a keyword into the search bar and clicks "查找试题".
    void search(const QString &keyword);
    // Opens a page through the navigation strip and waits until it is built.
    void navigate(const char *name);
    // The cards of a list there are in the window: "Pnl_UserFav0", ...
    int cardCount(const char *suffix)
    {
        const QRegularExpression name(QStringLiteral("^Pnl_%1\\d+$").arg(QLatin1String(suffix)));
        return int(m_window->findChildren<QWidget *>(name).size());
    }
    // Puts another page in front, as any page change does.
    void showOtherPage()
    {
        auto *pages = m_window->findChild<QStackedWidget *>(QStringLiteral("tbc_Client"));
        pages->setCurrentWidget(pages->findChild<QWidget *>(QStringLiteral("tbtm_home")));
    }
    QWidget *panel(Page page, int j)
    {
        return m_window->findChild<QWidget *>(QStringLiteral("Pnl_%1%2").arg(QLatin1String(namesOf(page).suffix)).arg(j));
    }
    QPushButton *button(const QString &name) { return m_window->findChild<QPushButton *>(name); }
    QWidget *control(const char *name) { return m_window->findChild<QWidget *>(QLatin1String(name)); }
    QString currentPage() { return m_window->findChild<QStackedWidget *>(QStringLiteral("tbc_Client"))->currentWidget()->objectName(); }
    // The parameters of every logged call to `method`.
    QList<QJsonArray> callsOf(const QString &method);
    QUrlQuery practiceQuery();

    QTemporaryDir m_settings;
    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<TForm_windows_main> m_window;
    QStringList m_messages;
};

void TestCollectionsGui::init()
{
    // Each test deletes or changes rows: a freshly seeded service for each.
    m_service = std::make_unique<ServiceProcess>();
    QVERIFY(m_service->isRunning());
    SetWebBaseUrl(m_service->webBase());
    m_window = std::make_unique<TForm_windows_main>();
    m_window->setSettingsFolder(m_settings.path());
    auto module = std::make_shared<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), m_service->appPort());
    module->ConnectAppServer();
    // The program's request timing: a delayed answer is never cut off by
    // the watcher's reconnect (5 s), however loaded the machine.
    m_window->setClientModule(module);
    m_messages.clear();
    m_window->setMessageHook([this](const QString &text) { m_messages << text; });
    m_window->resize(1100, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Signed in with a subject, as after the web sign-in.
    QTRY_VERIFY(m_window->startFinished());
    // The start opens the personal centre; navigation waits for its page.
    QTRY_VERIFY_WITH_TIMEOUT(!control("AniIndicator1")->isVisible(), 20000);
    m_window->session().setTestAppId(10218);
    m_window->session().setUserId(1234);
}

void TestCollectionsGui::cleanup()
{
    m_window->clientModule()->shutdown();
    m_window.reset();
    m_service.reset();
}

TUserInfoArr &TestCollectionsGui::listOf(Page page)
{
    if (page == Page::Notes)
        return m_window->findChild<TNotesPage *>()->UserNoteArr;
    if (page == Page::Favourites)
        return m_window->findChild<TFavouritesPage *>()->UserFavArr;
    return m_window->findChild<TWrongQuestionsPage *>()->UserErrorArr;
}

void TestCollectionsGui::showList(Page page)
{
    if (page == Page::Notes)
        m_window->findChild<TNotesPage *>()->ShowUserNoteList();
    else if (page == Page::Favourites)
        m_window->findChild<TFavouritesPage *>()->ShowUserFavList();
    else
        m_window->findChild<TWrongQuestionsPage *>()->ShowUserErrorList();
}

void TestCollectionsGui::showEntries(const QString &name, const TUserInfoArr &entries)
{
    if (name == QLatin1String("stcz")) {
        auto *search = m_window->findChild<TSearchPage *>();
        search->FindTestArr = entries;
        search->ShowFindTestList();
        return;
    }
    const Page page = name == QLatin1String("wdbj") ? Page::Notes : name == QLatin1String("wdsc") ? Page::Favourites : Page::Errors;
    listOf(page) = entries;
    showList(page);
}

void TestCollectionsGui::search(const QString &keyword)
{
    m_window->findChild<QLineEdit *>("Edit1")->setText(keyword);
    button("Button10")->click();
}

void TestCollectionsGui::navigate(const char *name)
{
    m_window->Layout_homeClick(m_window->navIcon(QLatin1String(name)));
    QCOMPARE(currentPage(), QStringLiteral("tbtm_") + QLatin1String(name));
    QTRY_VERIFY_WITH_TIMEOUT(!control("AniIndicator1")->isVisible(), 20000);
}

void TestCollectionsGui::openPage(Page page)
{
    m_window->Layout_homeClick(m_window->navIcon(QLatin1String(namesOf(page).request)));
    QCOMPARE(currentPage(), QStringLiteral("tbtm_") + QLatin1String(namesOf(page).request));
    m_service->clearLog();
}

QList<QJsonArray> TestCollectionsGui::callsOf(const QString &method)
{
    QList<QJsonArray> calls;
    for (const QJsonValue &entry : m_service->callLog())
        if (entry.toObject().value("method").toString() == QStringLiteral("TServerMethods1.") + method)
            calls << entry.toObject().value("params").toArray();
    return calls;
}

QUrlQuery TestCollectionsGui::practiceQuery()
{
    const QUrl url = m_window->web()->chrmfmx_Test->mainFrameUrl();
    return QUrlQuery(url);
}

void TestCollectionsGui::deleteOneCard_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("only note, confirmed") << Page::Notes << true;
    QTest::newRow("only note, refused") << Page::Notes << false;
    QTest::newRow("only favourite, confirmed") << Page::Favourites << true;
    QTest::newRow("only wrong question, refused") << Page::Errors << false;
}

// Deleting the only card of a page: hidden at once, and either the empty
// label (confirmed) or the card again with "删除失败！" (refused).
void TestCollectionsGui::deleteOneCard()
{
    QFETCH(Page, page);
    QFETCH(bool, confirmed);
    const PageNames names = namesOf(page);
    openPage(page);
    TUserInfoArr &list = listOf(page);
    QVERIFY(list.testsid.size() >= 5);
    // Keep only the first entry so that its card is the page's only one.
    TUserInfoArr one = list;
    for (QStringList *column : {&one.testsid, &one.usernoteid, &one.userfavid, &one.UserTestLogid, &one.testtype,
                                &one.title, &one.a3title, &one.btitle, &one.rightanswer, &one.answercontent,
                                &one.analyse, &one.note})
        if (column->size() > 1)
            *column = column->mid(0, 1);
    list = one;
    showList(page);
    const QString id = page == Page::Notes ? one.usernoteid[0] : page == Page::Favourites ? one.userfavid[0] : one.UserTestLogid[0];
    QCOMPARE(panel(page, 0)->property("Tag").toString(), id);
    if (!confirmed)
        m_service->setFault(QLatin1String(names.deleteMethod), "false");
    // A slow answer keeps the wait going; the card is hidden during it.
    else
        m_service->setFault(QLatin1String(names.deleteMethod), "delay:100");

    bool hiddenDuringCall = false;
    QObject during;
    QTimer::singleShot(0, &during, [&] { hiddenDuringCall = panel(page, 0)->isHidden() && control("AniIndicator1")->isVisible(); });
    button(QStringLiteral("Button_%1%2").arg(QLatin1String(names.suffix)).arg(0))->click();
    QVERIFY(hiddenDuringCall || !confirmed);

    QCOMPARE(callsOf(QLatin1String(names.deleteMethod)), QList<QJsonArray>{QJsonArray{id}});
    QCOMPARE(m_window->session().chapterRefresh().presentTestClassId(), QStringLiteral("-1"));
    QVERIFY(!control("AniIndicator1")->isVisible());
    if (confirmed) {
        QVERIFY(panel(page, 0)->isHidden());
        QVERIFY(control(names.empty)->isVisible());
        QVERIFY(control(names.bar)->isHidden());
        QVERIFY(m_messages.isEmpty());
        // Gone on the server too.
        bool flag = false;
        m_window->GetInterfaceData(flag, QLatin1String(names.request));
        QVERIFY(!listOf(page).testsid.contains(one.testsid[0]));
    } else {
        QVERIFY(!panel(page, 0)->isHidden());
        QVERIFY(control(names.empty)->isHidden());
        QVERIFY(!control(names.bar)->isHidden());
        QCOMPARE(m_messages, QStringList{"删除失败！"});
    }
}

// Two of five favourites deleted; remove-all sends the other three in
// position order, a refusal shows exactly those three again, and a
// confirmed remove-all empties the page.
void TestCollectionsGui::removeAllSendsVisibleIdsAndRestoresOnRefusal()
{
    openPage(Page::Favourites);
    TUserInfoArr &favs = m_window->findChild<TFavouritesPage *>()->UserFavArr;
    QCOMPARE(favs.testsid.size(), 8);
    button("Button_UserFav1")->click();
    button("Button_UserFav3")->click();
    QVERIFY(panel(Page::Favourites, 1)->isHidden() && panel(Page::Favourites, 3)->isHidden());
    // The cards below a deleted one move up into its place.
    auto rowOf = [&](int j) {
        QWidget *column = static_cast<QScrollArea *>(control("vrtscrlbx_UserFav"))->widget();
        return panel(Page::Favourites, j)->mapTo(column, QPoint()).y() / panel(Page::Favourites, j)->height();
    };
    QCOMPARE(rowOf(2), 1);
    QCOMPARE(rowOf(4), 2);
    QStringList visible;
    for (int j : {0, 2, 4, 5, 6, 7})
        visible << favs.userfavid[j];

    m_service->clearLog();
    m_service->setFault("DeleteUserFav", "false");
    button("Button3")->click();
    QCOMPARE(callsOf("DeleteUserFav"), QList<QJsonArray>{QJsonArray{visible.join(',')}});
    QCOMPARE(m_messages, QStringList{"删除失败！"});
    for (int j = 0; j < 8; ++j)
        QCOMPARE(panel(Page::Favourites, j)->isHidden(), j == 1 || j == 3);
    QCOMPARE(rowOf(7), 5);
    QVERIFY(control("lbl_wdsc_zwnr")->isHidden());

    m_service->clearFaults();
    m_service->clearLog();
    button("Button3")->click();
    QCOMPARE(callsOf("DeleteUserFav"), QList<QJsonArray>{QJsonArray{visible.join(',')}});
    for (int j = 0; j < 8; ++j)
        QVERIFY(panel(Page::Favourites, j)->isHidden());
    QVERIFY(control("lbl_wdsc_zwnr")->isVisible());
    QVERIFY(control("tv_wdsc_Bottom")->isHidden());
    QCOMPARE(m_window->session().chapterRefresh().presentTestClassId(), QStringLiteral("-1"));
    bool flag = false;
    m_window->GetInterfaceData(flag, "wdsc");
    QVERIFY(favs.testsid.isEmpty());
}

// "练习本页" sends the question ids of the shown cards only, in list order.
void TestCollectionsGui::practiseSendsVisibleQuestions()
{
    openPage(Page::Favourites);
    const TUserInfoArr favs = m_window->findChild<TFavouritesPage *>()->UserFavArr;
    button("Button_UserFav1")->click();
    QStringList expected = favs.testsid;
    expected.removeAt(1);

    button("Button2")->click();
    QCOMPARE(currentPage(), QStringLiteral("tbtm_web"));
    QCOMPARE(m_window->session().chapterRefresh().presentTestClassId(), QStringLiteral("-1"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->web()->chrmfmx_Test->mainFrameUrl().path(), QStringLiteral("/showtests/showtests_pc.asp"), 15000);
    const QUrlQuery query = practiceQuery();
    QCOMPARE(query.queryItemValue("appid"), QStringLiteral("10218"));
    QCOMPARE(query.queryItemValue("testclassid"), QStringLiteral("-1"));
    QCOMPARE(query.queryItemValue("action"), QStringLiteral("fav"));
    QCOMPARE(query.queryItemValue("testids"), expected.join(','));
    QCOMPARE(query.queryItemValue("scores"), QStringLiteral("0"));
    QCOMPARE(query.queryItemValue("testtypeids"), QStringLiteral("-1"));
    QCOMPARE(query.queryItemValue("testnums"), QStringLiteral("all"));
    QTRY_VERIFY_WITH_TIMEOUT(!control("AniIndicator1")->isVisible(), 15000);
}

void TestCollectionsGui::noteEditorSavesAndReopensWithNewText()
{
    openPage(Page::Notes);
    const TUserInfoArr notes = m_window->findChild<TNotesPage *>()->UserNoteArr;
    auto *memo = m_window->findChild<TMemo *>("mmo_UpdateNote");
    button("Button_Update_UserFav3")->click();
    QVERIFY(control("TreeView_pop")->isVisible());
    QCOMPARE(m_window->findChild<QStackedWidget *>("tbc_pop")->currentWidget()->objectName(), QStringLiteral("tbtm_UpdateNote"));
    QCOMPARE(m_window->findChild<QLabel *>("lbl_pop_title")->text(), QStringLiteral("查看笔记"));
    QCOMPARE(memo->text(), notes.note[3]);
    QCOMPARE(memo->property("StyleName").toString(), notes.usernoteid[3]);
    QCOMPARE(memo->property("Tag").toInt(), 3);

    // Cancel leaves everything in place.
    button("btn_Update_close")->click();
    QVERIFY(!control("TreeView_pop")->isVisible());
    QCOMPARE(memo->property("StyleName").toString(), notes.usernoteid[3]);

    button("Button_Update_UserFav3")->click();
    memo->selectAll();
    commitText(memo->viewport(), QStringLiteral("改过的笔记：先看病例"));
    QTest::keyClick(memo, Qt::Key_Return);
    commitText(memo->viewport(), QStringLiteral("第二行-重点"));
    const QString typed = QStringLiteral("改过的笔记：先看病例\n第二行-重点");
    QCOMPARE(memo->text(), typed);
    button("btn_Update_ok")->click();

    QCOMPARE(callsOf("UpdateUserNote"), (QList<QJsonArray>{QJsonArray{notes.usernoteid[3], typed}}));
    QVERIFY(!control("TreeView_pop")->isVisible());
    QVERIFY(!control("AniIndicator1")->isVisible());
    QCOMPARE(m_window->findChild<TNotesPage *>()->UserNoteArr.note[3], typed);
    const auto labels = panel(Page::Notes, 3)->findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel *l) { return l->text() == QStringLiteral("笔记：") + typed; }));
    QCOMPARE(memo->text(), QString());
    QCOMPARE(memo->property("StyleName").toString(), QString());
    QCOMPARE(memo->property("Tag").toInt(), 0);

    button("Button_Update_UserFav3")->click();
    QCOMPARE(memo->text(), typed);
    // And the service keeps it.
    bool flag = false;
    m_window->GetInterfaceData(flag, "wdbj");
    const TUserInfoArr &after = m_window->findChild<TNotesPage *>()->UserNoteArr;
    QCOMPARE(after.note.value(after.usernoteid.indexOf(notes.usernoteid[3])), typed);
}

void TestCollectionsGui::noteCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("full-width colon") << "要点：过敏" << true;
    QTest::newRow("hyphen") << "β-内酰胺" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("question mark") << "为什么?" << false;
    QTest::newRow("apostrophe") << "it's" << false;
    QTest::newRow("script") << "<b onclick=alert(1)>" << false;
}

// Forbidden characters stop the save with a message; nothing is sent and
// the editor keeps the text.
void TestCollectionsGui::noteCheck()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    openPage(Page::Notes);
    auto *memo = m_window->findChild<TMemo *>("mmo_UpdateNote");
    button("Button_Update_UserFav0")->click();
    memo->setPlainText(text);
    button("btn_Update_ok")->click();
    if (accepted) {
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(callsOf("UpdateUserNote"), (QList<QJsonArray>{QJsonArray{m_window->findChild<TNotesPage *>()->UserNoteArr.usernoteid[0], text}}));
        QVERIFY(!control("TreeView_pop")->isVisible());
    } else {
        QCOMPARE(m_messages, QStringList{"不能包含特殊字符"});
        QVERIFY(callsOf("UpdateUserNote").isEmpty());
        QVERIFY(control("TreeView_pop")->isVisible());
        QCOMPARE(memo->text(), text);
    }
}

// Typing and pasting stop at 1000 characters without touching what was
// already there; a longer stored note is shown whole.
void TestCollectionsGui::memoStopsAtLimit()
{
    auto *memo = m_window->findChild<TMemo *>("mmo_UpdateNote");
    QCOMPARE(memo->maxLength(), 1000);
    memo->setText(QString(990, QLatin1Char('a')) + QStringLiteral("尾"));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QString(20, QLatin1Char('b')));
    QCOMPARE(memo->text(), QString(990, QLatin1Char('a')) + QStringLiteral("尾") + QString(9, QLatin1Char('b')));
    QTest::keyClicks(memo, QStringLiteral("c"));
    QCOMPARE(memo->text().size(), 1000);

    // A paste in the middle keeps the text after it.
    memo->setText(QString(995, QLatin1Char('a')) + QStringLiteral("尾"));
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(10);
    memo->setTextCursor(cursor);
    QGuiApplication::clipboard()->setText(QStringLiteral("0123456789"));
    memo->paste();
    QCOMPARE(memo->text(), QString(10, QLatin1Char('a')) + QStringLiteral("0123") + QString(985, QLatin1Char('a')) + QStringLiteral("尾"));

    const QString stored(1200, QLatin1Char('n'));
    memo->setText(stored);
    QCOMPARE(memo->text(), stored);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral("x"));
    QCOMPARE(memo->text(), stored);
}

void TestCollectionsGui::noteSaveRetriesThenGivesUp_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("updates");
    QTest::addColumn<bool>("saved");
    QTest::newRow("refused once, saved on the second try") << "false@1" << 2 << true;
    QTest::newRow("error once, saved after the reconnect") << "error@1" << 2 << true;
    QTest::newRow("hangs once, cut off and saved") << "hang@1" << 2 << true;
    QTest::newRow("always refused: gives up after three") << "false" << 3 << false;
    QTest::newRow("always failing: gives up after three") << "error" << 3 << false;
}

void TestCollectionsGui::noteSaveRetriesThenGivesUp()
{
    QFETCH(QString, fault);
    QFETCH(int, updates);
    QFETCH(bool, saved);
    // Rounds of 0.3 s: a call slowed down by a loaded machine still answers
    // within its round, so the number of updates is exact.
    NoteSaveTiming fast;
    fast.tickMs = 10;
    fast.ticksPerReconnect = 30;
    m_window->setNoteSaveTiming(fast);
    openPage(Page::Notes);
    const QString original = m_window->findChild<TNotesPage *>()->UserNoteArr.note[1];
    auto *memo = m_window->findChild<TMemo *>("mmo_UpdateNote");
    button("Button_Update_UserFav1")->click();
    memo->setPlainText(QStringLiteral("新笔记"));
    m_service->setFault("UpdateUserNote", fault);
    button("btn_Update_ok")->click();

    QCOMPARE(callsOf("UpdateUserNote").size(), updates);
    QVERIFY(!control("AniIndicator1")->isVisible());
    if (saved) {
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_window->findChild<TNotesPage *>()->UserNoteArr.note[1], QStringLiteral("新笔记"));
        QVERIFY(!control("TreeView_pop")->isVisible());
    } else {
        QCOMPARE(m_messages, QStringList{"笔记保存失败，请检查网络后重试"});
        QVERIFY(control("TreeView_pop")->isVisible());
        QCOMPARE(memo->text(), QStringLiteral("新笔记"));
        QCOMPARE(memo->property("StyleName").toString(), m_window->findChild<TNotesPage *>()->UserNoteArr.usernoteid[1]);
        QCOMPARE(m_window->findChild<TNotesPage *>()->UserNoteArr.note[1], original);
    }
}

// The placeholder's two states, tabbing out of an empty edit, and the
// 20-character limit; none of them sends a search.
void TestCollectionsGui::searchPlaceholderAndLimits()
{
    m_window->Layout_homeClick(m_window->navIcon(QStringLiteral("stcz")));
    QCOMPARE(currentPage(), QStringLiteral("tbtm_stcz"));
    auto *edit = m_window->findChild<QLineEdit *>("Edit1");
    QPushButton *placeholder = button("Button9");
    QCOMPARE(placeholder->text(), QStringLiteral("请输入您要查找的关键字"));
    QVERIFY(placeholder->width() > 400);

    placeholder->click();
    QCOMPARE(placeholder->width(), 50);
    QTRY_VERIFY(edit->hasFocus());
    // Leaving the empty edit with the tab key puts the placeholder text in.
    QTest::keyClick(edit, Qt::Key_Tab);
    QTRY_VERIFY(!edit->hasFocus());
    QCOMPARE(edit->text(), QStringLiteral("请输入您要查找的关键字"));
    QTest::mouseClick(button("Button10"), Qt::LeftButton);

    // An empty edit brings the covering placeholder back; typing uncovers it.
    placeholder->click();
    QCOMPARE(edit->text(), QString());
    QTest::mouseClick(button("Button10"), Qt::LeftButton);
    QVERIFY(edit->hasFocus());
    QVERIFY(placeholder->width() > 400);
    QTest::keyClicks(edit, "x");
    QCOMPARE(placeholder->width(), 50);
    QCOMPARE(edit->text(), QStringLiteral("x"));

    placeholder->click();
    commitText(edit, QStringLiteral("一二三四五六七八九十一二三四五六七八九十多出来的"));
    QCOMPARE(edit->text(), QStringLiteral("一二三四五六七八九十一二三四五六七八九十"));
    QVERIFY(!m_service->calledMethods().contains("FindTests"));
}

void TestCollectionsGui::searchNoMatchThenMatch()
{
    m_window->Layout_homeClick(m_window->navIcon(QStringLiteral("stcz")));
    auto *edit = m_window->findChild<QLineEdit *>("Edit1");
    button("Button9")->click();
    commitText(edit, QStringLiteral("没有这种题"));
    button("Button10")->click();
    QVERIFY(control("lbl_stcz_zwnr")->isVisible());
    QVERIFY(!control("vrtscrlbx_FindTest")->isVisible());
    QVERIFY(!m_window->findChild<QWidget *>("Pnl_FindTest0"));

    edit->setText(QStringLiteral(" 青霉素"));
    button("Button10")->click();
    edit->setText(QStringLiteral("青霉素"));
    button("Button10")->click();
    // The keyword goes out exactly as typed, with the subject and flg 1.
    const QList<QJsonArray> calls = callsOf("FindTests");
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls[1], (QJsonArray{" 青霉素", 10218, 1}));
    QCOMPARE(calls[2], (QJsonArray{"青霉素", 10218, 1}));
    QVERIFY(!control("lbl_stcz_zwnr")->isVisible());
    QVERIFY(control("vrtscrlbx_FindTest")->isVisible());
    const int found = int(m_window->findChild<TSearchPage *>()->FindTestArr.testsid.size());
    QVERIFY(found >= 2);
    for (int j = 0; j < found; ++j)
        QVERIFY(m_window->findChild<QWidget *>(QStringLiteral("Pnl_FindTest%1").arg(j))->isVisible());
    QVERIFY(!m_window->findChild<QWidget *>("Button_FindTest0"));
    QVERIFY(!control("AniIndicator1")->isVisible());
}

void TestCollectionsGui::searchIgnoredWhileBusy()
{
    m_window->Layout_homeClick(m_window->navIcon(QStringLiteral("stcz")));
    auto *edit = m_window->findChild<QLineEdit *>("Edit1");
    edit->setText(QStringLiteral("青霉素"));
    m_service->setFault("FindTests", "delay:100");
    bool busyAtSecondClick = false;
    // A second click while the first search runs is ignored.
    QObject during;
    QTimer::singleShot(0, &during, [&] {
        busyAtSecondClick = control("AniIndicator1")->isVisible();
        button("Button10")->click();
    });
    button("Button10")->click();
    QVERIFY(busyAtSecondClick);
    QCOMPARE(callsOf("FindTests").size(), 1);
    QVERIFY(!m_window->findChild<TSearchPage *>()->FindTestArr.testsid.isEmpty());
}

// A search the server keeps failing says the server cannot be reached,
// never shows the results of the keyword before, and leaves nothing to
// practise; its retry button searches again.
void TestCollectionsGui::failedSearchHidesEarlierResults()
{
    m_window->Layout_homeClick(m_window->navIcon(QStringLiteral("stcz")));
    search(QStringLiteral("青霉素"));
    QVERIFY(control("vrtscrlbx_FindTest")->isVisible());

    m_service->setFault("FindTests", "error");
    search(QStringLiteral("头孢"));
    QCOMPARE(callsOf("FindTests").size(), 11); // one, then ten attempts
    QVERIFY(control("pnl_stcz_ljsb")->isVisible());
    QVERIFY(!control("lbl_stcz_zwnr")->isVisible());
    QVERIFY(!control("vrtscrlbx_FindTest")->isVisible());
    QVERIFY(!control("AniIndicator1")->isVisible());
    button("Button8")->click();
    QCOMPARE(currentPage(), QStringLiteral("tbtm_stcz"));

    m_service->clearFaults();
    m_service->clearLog();
    QTest::mouseClick(button("btn_stcz_ljsb"), Qt::LeftButton);
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    QCOMPARE(callsOf("FindTests").size(), 1);
    QCOMPARE(callsOf("FindTests").first().first().toString(), QStringLiteral("头孢"));
    QVERIFY(!control("pnl_stcz_ljsb")->isVisible());
    // The subject has no question on 头孢: now "no data" is the true answer.
    QVERIFY(m_window->findChild<TSearchPage *>()->FindTestArr.testsid.isEmpty());
    QVERIFY(control("lbl_stcz_zwnr")->isVisible());
}

// Results found in one subject are not kept for the next: the sign-in of a
// user with another subject leaves nothing to show or practise.
void TestCollectionsGui::subjectChangeDropsSearchResults()
{
    m_window->Layout_homeClick(m_window->navIcon(QStringLiteral("stcz")));
    search(QStringLiteral("青霉素"));
    QVERIFY(!m_window->findChild<TSearchPage *>()->FindTestArr.testsid.isEmpty());

    m_window->web()->chrmfmx_grzxLoadStart(m_window->web()->chrmfmx_grzx,
                                    QUrl(m_service->webBase() + QStringLiteral("x#loginok#1236#19851#y")));
    QCOMPARE(m_window->session().TestAppId(), 19851);
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    m_window->Layout_homeClick(m_window->navIcon(QStringLiteral("stcz")));
    QVERIFY(m_window->findChild<TSearchPage *>()->FindTestArr.testsid.isEmpty());
    QVERIFY(!control("vrtscrlbx_FindTest")->isVisible());
    QVERIFY(!control("lbl_stcz_zwnr")->isVisible());
    button("Button8")->click();
    QCOMPARE(currentPage(), QStringLiteral("tbtm_stcz"));
}

void TestCollectionsGui::practiseSearchResults()
{
    m_window->Layout_homeClick(m_window->navIcon(QStringLiteral("stcz")));
    // No results: nothing happens and the page stays.
    button("Button8")->click();
    QCOMPARE(currentPage(), QStringLiteral("tbtm_stcz"));

    search(QStringLiteral("青霉素"));
    const QStringList ids = m_window->findChild<TSearchPage *>()->FindTestArr.testsid;
    QVERIFY(!ids.isEmpty());
    const QString before = m_window->session().chapterRefresh().presentTestClassId();
    button("Button8")->click();
    QCOMPARE(currentPage(), QStringLiteral("tbtm_web"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->web()->chrmfmx_Test->mainFrameUrl().path(), QStringLiteral("/showtests/showtests_pc.asp"), 15000);
    const QUrlQuery query = practiceQuery();
    QCOMPARE(query.queryItemValue("action"), QStringLiteral("search"));
    QCOMPARE(query.queryItemValue("testids"), ids.join(','));
    QCOMPARE(query.queryItemValue("testclassid"), QStringLiteral("-1"));
    QCOMPARE(m_window->session().chapterRefresh().presentTestClassId(), before);
}

// A long list opens at its first card, also when the user had scrolled it
// down on an earlier visit.
void TestCollectionsGui::cardListOpensAtTop()
{
    m_window->session().setTestAppId(19851);
    m_window->session().setUserId(1236); // kuaiji, 1000 favourites
    auto *area = m_window->findChild<QScrollArea *>(QStringLiteral("vrtscrlbx_UserFav"));
    TImage *favourites = m_window->navIcon(QStringLiteral("wdsc"));
    for (int visit = 0; visit < 2; ++visit) {
        QTest::mouseClick(favourites, Qt::LeftButton, {}, favourites->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!control("AniIndicator1")->isVisible(), 20000);
        QCOMPARE(m_window->findChild<TFavouritesPage *>()->UserFavArr.testsid.size(), 1000);
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
        QCOMPARE(area->verticalScrollBar()->value(), 0);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        TImage *home = m_window->navIcon(QStringLiteral("home"));
        QTest::mouseClick(home, Qt::LeftButton, {}, home->rect().center());
        QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    }
}

// Ids beyond 32 bits go back to the server as the text it sent, by the
// delete buttons, "remove all" and the note editor; an id with the list's
// separator is never sent.
void TestCollectionsGui::idsGoBackAsTheyCame()
{
    openPage(Page::Notes);
    TUserInfoArr &notes = m_window->findChild<TNotesPage *>()->UserNoteArr;
    QVERIFY(notes.usernoteid.size() >= 3);
    for (QStringList *column : {&notes.testsid, &notes.usernoteid, &notes.userfavid, &notes.UserTestLogid, &notes.testtype,
                                &notes.title, &notes.a3title, &notes.btitle, &notes.rightanswer, &notes.answercontent,
                                &notes.analyse, &notes.note})
        *column = column->mid(0, 3);
    notes.usernoteid = QStringList{QStringLiteral("4294967297"), QStringLiteral("2147483648"), QStringLiteral("7,8")};
    m_window->findChild<TNotesPage *>()->ShowUserNoteList();
    m_service->setFault("DeleteUserNote", "false");
    QTest::mouseClick(button(QStringLiteral("Button_UserNote0")), Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("Button_UserNote2")), Qt::LeftButton); // "7,8": refused here
    QTest::mouseClick(button(QStringLiteral("Button5")), Qt::LeftButton);        // remove all
    QCOMPARE(callsOf("DeleteUserNote"), (QList<QJsonArray>{QJsonArray{QStringLiteral("4294967297")},
                                                          QJsonArray{QStringLiteral("4294967297,2147483648")}}));
    QCOMPARE(m_messages.count(QStringLiteral("删除失败！")), 3);
    // The editor saves under the id as it came.
    m_service->clearFaults();
    QTest::mouseClick(button(QStringLiteral("Button_Update_UserFav1")), Qt::LeftButton);
    QVERIFY(control("TreeView_pop")->isVisible());
    QTest::mouseClick(button(QStringLiteral("btn_Update_ok")), Qt::LeftButton);
    QTRY_VERIFY(!callsOf("UpdateUserNote").isEmpty());
    QCOMPARE(callsOf("UpdateUserNote").first().first().toString(), QStringLiteral("2147483648"));
}

// Pages by the keyboard: Ctrl+<n> in strip order, an entry focused and
// activated with Enter, the note editor saved with Ctrl+Enter while Enter
// stays a line break.
void TestCollectionsGui::pagesByKeyboard()
{
    m_window->activateWindow();
    QTRY_VERIFY(m_window->isActiveWindow());
    QTest::keyClick(m_window.get(), Qt::Key_6, Qt::ControlModifier);
    QTRY_COMPARE(currentPage(), QStringLiteral("tbtm_wdbj"));
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    QTest::keyClick(m_window.get(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(currentPage(), QStringLiteral("tbtm_stcz"));

    QWidget *favourites = control("Layout_wdsc");
    favourites->setFocus(Qt::TabFocusReason);
    QVERIFY(favourites->hasFocus());
    QTest::keyClick(favourites, Qt::Key_Return);
    QCOMPARE(currentPage(), QStringLiteral("tbtm_wdsc"));
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());

    QTest::keyClick(m_window.get(), Qt::Key_6, Qt::ControlModifier);
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    QTest::mouseClick(button(QStringLiteral("Button_Update_UserFav0")), Qt::LeftButton);
    QWidget *editor = control("mmo_UpdateNote");
    QTRY_VERIFY(editor->hasFocus());
    // The page shortcuts are off while the overlay shows.
    QTest::keyClick(editor, Qt::Key_7, Qt::ControlModifier);
    QCOMPARE(currentPage(), QStringLiteral("tbtm_wdbj"));
    m_service->clearLog();
    QTest::keyClicks(editor, QStringLiteral("ab"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("cd"));
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY(!callsOf("UpdateUserNote").isEmpty());
    QVERIFY(callsOf("UpdateUserNote").first().at(1).toString().endsWith(QStringLiteral("ab\ncd")));
    QTRY_VERIFY(!control("TreeView_pop")->isVisible());
}

// A saved note is what its card keeps: its line shows the new note after
// the window changes size, and a screen reader hears the new note.
void TestCollectionsGui::savedNoteKeepsItsTextAfterAResize()
{
    openPage(Page::Notes);
    auto *memo = m_window->findChild<TMemo *>("mmo_UpdateNote");
    button("Button_Update_UserFav3")->click();
    const QString typed = QStringLiteral("改过的笔记：先看病例，再对照教材第三章的要点");
    memo->setPlainText(typed);
    button("btn_Update_ok")->click();
    QTRY_VERIFY(!control("TreeView_pop")->isVisible());
    const QString expected = QStringLiteral("笔记：") + typed;
    // The note line is the last label of the card's lower part.
    QLabel *line = m_window->findChild<QWidget *>("Layout_Bottom_UserNote3")->findChildren<QLabel *>().last();
    QCOMPARE(FullText(line), expected);
    QCOMPARE(line->accessibleName(), expected);
    for (const int width : {700, 1100}) {
        m_window->resize(width, 700);
        QTRY_COMPARE(line->width(), m_window->findChild<QWidget *>("Layout_Bottom_UserNote3")->width() - 10);
        const QString shown = line->text();
        QVERIFY2(shown == expected || (shown.endsWith(QChar(0x2026)) && expected.startsWith(shown.chopped(1))),
                 qPrintable(shown));
    }
}

void TestCollectionsGui::cardsGoWhenThePageIsLeft_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<bool>("thousand");
    QTest::newRow("notes") << Page::Notes << false;
    QTest::newRow("wrong questions") << Page::Errors << false;
    QTest::newRow("1000 favourites") << Page::Favourites << true;
}

// The cards of a collection page go once the page has been left, and the
// memory they held with them; the next visit shows every card again.
void TestCollectionsGui::cardsGoWhenThePageIsLeft()
{
    QFETCH(Page, page);
    QFETCH(bool, thousand);
    if (thousand) {
        m_window->session().setTestAppId(19851);
        m_window->session().setUserId(1236); // kuaiji, 1000 favourites
    }
    const PageNames names = namesOf(page);
    navigate("home");
    const int before = cardCount(names.suffix);
    ReturnFreeHeapPages();
    const qint64 residentBefore = ResetPeakMemoryKiB();
    navigate(names.request);
    const qsizetype shown = listOf(page).testsid.size();
    QVERIFY(thousand ? shown == 1000 : shown >= 5);
    QCOMPARE(cardCount(names.suffix), shown);

    navigate("home");
    QTRY_COMPARE(cardCount(names.suffix), before);
    if (thousand && kResidentMemoryMeasurable) {
        const qint64 kept = ResetPeakMemoryKiB() - residentBefore;
        qInfo("resident memory after the visit: %+lld KiB", kept);
        QVERIFY2(kept <= 2048, qPrintable(QStringLiteral("%1 KiB kept after the visit").arg(kept)));
    }

    navigate(names.request);
    const qsizetype n = listOf(page).testsid.size();
    QCOMPARE(cardCount(names.suffix), n);
    const QStringList ids = page == Page::Notes        ? listOf(page).usernoteid
                            : page == Page::Favourites ? listOf(page).userfavid
                                                       : listOf(page).UserTestLogid;
    for (const qsizetype j : {qsizetype(0), n - 1}) {
        QWidget *card = panel(page, int(j));
        QVERIFY(card->isVisibleTo(m_window.get()));
        QCOMPARE(card->property("IdText").toString(), ids[j]);
    }
}

// Back on the page before its cards have all gone: what is left of them is
// filled again, the rest made, and every card shows its own entry.
void TestCollectionsGui::comingBackWhileTheCardsGo()
{
    m_window->session().setTestAppId(19851);
    m_window->session().setUserId(1236);
    navigate("wdsc");
    navigate("home");
    QCoreApplication::processEvents(); // the first cards go
    navigate("wdsc");
    const TUserInfoArr &favs = m_window->findChild<TFavouritesPage *>()->UserFavArr;
    QCOMPARE(favs.testsid.size(), 1000);
    QCOMPARE(cardCount("UserFav"), 1000);
    for (const int j : {0, 24, 25, 500, 975, 999}) {
        QWidget *card = panel(Page::Favourites, j);
        QVERIFY(card->isVisibleTo(m_window.get()));
        QCOMPARE(card->property("IdText").toString(), favs.userfavid[j]);
        QCOMPARE(m_window->findChild<QPushButton *>(QStringLiteral("Button_UserFav%1").arg(j))->property("IdText").toString(),
                 favs.userfavid[j]);
    }
    // And they stay while the page shows, however many turns of event
    // handling go by.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    QCOMPARE(cardCount("UserFav"), 1000);
}

// Another page comes up while a deletion waits for the server: the refused
// card is shown again where it was, and the cards go after that.
void TestCollectionsGui::refusedDeletionOnAPageLeftMeanwhile()
{
    openPage(Page::Favourites);
    m_service->setFault("DeleteUserFav", "false");
    QObject during;
    QTimer::singleShot(0, &during, [this] { showOtherPage(); });
    button("Button_UserFav1")->click();
    QCOMPARE(m_messages, QStringList{"删除失败！"});
    QVERIFY(!panel(Page::Favourites, 1)->isHidden());
    QVERIFY(!control("AniIndicator1")->isVisible());
    QTRY_COMPARE(cardCount("UserFav"), 0);
}

// A note saved while the notes page was left: the saved text is kept and
// shows on the next visit; the card it was edited on, and the list it came
// from, have gone meanwhile.
void TestCollectionsGui::noteSavedAfterThePageWasLeft()
{
    openPage(Page::Notes);
    const QString id = m_window->findChild<TNotesPage *>()->UserNoteArr.usernoteid[1];
    auto *memo = m_window->findChild<TMemo *>("mmo_UpdateNote");
    button("Button_Update_UserFav1")->click();
    memo->setPlainText(QStringLiteral("离开页面时保存的笔记"));
    m_service->setFault("UpdateUserNote", "delay:300");
    QObject during;
    QTimer::singleShot(0, &during, [this] { showOtherPage(); });
    button("btn_Update_ok")->click();
    QCOMPARE(callsOf("UpdateUserNote"), (QList<QJsonArray>{QJsonArray{id, QStringLiteral("离开页面时保存的笔记")}}));
    QVERIFY(m_messages.isEmpty());
    QVERIFY(!control("TreeView_pop")->isVisible());
    QVERIFY(m_window->findChild<TNotesPage *>()->UserNoteArr.testsid.isEmpty());
    QTRY_COMPARE(cardCount("UserNote"), 0);

    m_service->clearFaults();
    navigate("wdbj");
    const int position = int(m_window->findChild<TNotesPage *>()->UserNoteArr.usernoteid.indexOf(id));
    QVERIFY(position >= 0);
    QLabel *line = m_window->findChild<QWidget *>(QStringLiteral("Layout_Bottom_UserNote%1").arg(position))
                       ->findChildren<QLabel *>().last();
    QCOMPARE(FullText(line), QStringLiteral("笔记：离开页面时保存的笔记"));
}

// The search results go with the page's other cards when it is left and
// come back as they were: the same cards, the list where it stood.
void TestCollectionsGui::searchResultsComeBackAsTheyWere()
{
    m_window->session().setTestAppId(19851);
    m_window->session().setUserId(1236);
    navigate("stcz");
    search(QStringLiteral("下列"));
    const QStringList found = m_window->findChild<TSearchPage *>()->FindTestArr.testsid;
    QVERIFY2(found.size() >= 30, qPrintable(QString::number(found.size())));
    auto *area = m_window->findChild<QScrollArea *>(QStringLiteral("vrtscrlbx_FindTest"));
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
    const int stood = area->verticalScrollBar()->value();
    QVERIFY(stood > 0);

    navigate("home");
    QTRY_COMPARE(cardCount("FindTest"), 0);
    navigate("stcz");
    QCOMPARE(cardCount("FindTest"), found.size());
    QVERIFY(area->isVisible());
    QVERIFY(!control("lbl_stcz_zwnr")->isVisible());
    QCOMPARE(area->verticalScrollBar()->value(), stood);
    for (const int j : {0, int(found.size()) - 1})
        QCOMPARE(m_window->findChild<QWidget *>(QStringLiteral("Pnl_FindTest%1").arg(j))->property("IdText").toString(),
                 found[j]);
    QCOMPARE(m_window->findChild<QLineEdit *>("Edit1")->text(), QStringLiteral("下列"));
}

void TestCollectionsGui::cardsOfEachKind_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QStringList>("tabs");
    // The window is 1100 wide: its cards 1098.
    const QString title = "\"病例 - 哪一项正确\" 18px";
    const QString answer = "\"答案：B.甲|D.乙\" 15px";
    const QString analysis = "\"解析：因为\" 15px";
    const QString button = " tab=1 hand=1";
    const QString line = "  QFrame line 0,100 1098x1 fill=#33000000";
    QTest::newRow("notes")
        << "wdbj" << "Pnl_UserNote1"
        << QStringList{"QWidget Pnl_UserNote1 0,101 1098x101 Tag=602 IdText=602",
                       "  QWidget Layout_Client_UserNote1 0,0 898x30",
                       "    TElidedLabel  10,0 888x30 " + title,
                       "  QWidget Layout_Bottom_UserNote1 0,31 898x70",
                       "    TElidedLabel  10,0 888x22 " + answer,
                       "    TElidedLabel  10,22 888x22 " + analysis,
                       "    TElidedLabel  10,44 888x22 \"笔记：记住\" 15px",
                       "  QWidget Layout_Right_UserNote1 898,0 200x100",
                       "    QPushButton Button_UserNote1 100,35 40x30 \"✕\" tip=删除 name=删除笔记" + button +
                           " Tag=602 IdText=602",
                       "    QPushButton Button_Update_UserFav1 30,35 50x30 \"✎\" tip=编辑笔记 name=编辑笔记" + button +
                           " Tag=602 IdText=602",
                       line}
        << QStringList{"Button_Update_UserFav0", "Button_UserNote0", "Button_Update_UserFav1", "Button_UserNote1",
                       "Button5", "Button4"};
    QTest::newRow("favourites")
        << "wdsc" << "Pnl_UserFav1"
        << QStringList{"QWidget Pnl_UserFav1 0,101 1098x101 Tag=702 IdText=702",
                       "  QWidget Layout_Client_UserFav1 0,0 898x100",
                       "    TElidedLabel  10,0 888x35 " + title,
                       "    TElidedLabel  10,35 888x25 " + answer,
                       "    TElidedLabel  10,60 888x25 " + analysis,
                       "  QWidget Layout_Right_UserFav1 898,0 200x100",
                       "    QPushButton Button_UserFav1 100,35 40x30 \"✕\" tip=删除 name=删除收藏" + button +
                           " Tag=702 IdText=702",
                       line}
        << QStringList{"Button_UserFav0", "Button_UserFav1", "Button3", "Button2"};
    QTest::newRow("wrong questions")
        << "ctcz" << "Pnl_UserError1"
        << QStringList{"QWidget Pnl_UserError1 0,101 1098x101 Tag=802 IdText=802",
                       "  QWidget Layout_Client_UserError1 0,0 898x100",
                       "    TElidedLabel  10,0 888x35 " + title,
                       "    TElidedLabel  10,35 888x25 " + answer,
                       "    TElidedLabel  10,60 888x25 " + analysis,
                       "  QWidget Layout_Right_UserError1 898,0 200x100",
                       "    QPushButton Button_UserError1 100,35 40x30 \"✕\" tip=删除 name=删除错题" + button +
                           " Tag=802 IdText=802",
                       line}
        << QStringList{"Button_UserError0", "Button_UserError1", "Button7", "Button6"};
    // No buttons on a search result: its text runs to 10 px from the right.
    QTest::newRow("search results")
        << "stcz" << "Pnl_FindTest1"
        << QStringList{"QWidget Pnl_FindTest1 0,101 1098x101 Tag=502 IdText=502",
                       "  QWidget Layout_Client_FindTest1 0,0 1088x100",
                       "    TElidedLabel  10,0 1078x35 " + title,
                       "    TElidedLabel  10,35 1078x25 " + answer,
                       "    TElidedLabel  10,60 1078x25 " + analysis,
                       line}
        << QStringList{};
}

// Each page's card as it is made: the names, places, texts, spoken names
// and ids of its parts, the same again when the width changes, and Tab
// through the cards' buttons to the bar.
void TestCollectionsGui::cardsOfEachKind()
{
    QFETCH(QString, page);
    QFETCH(QString, card);
    QFETCH(QStringList, parts);
    QFETCH(QStringList, tabs);
    auto panel = [&] { return m_window->findChild<QWidget *>(card); };
    navigate(qPrintable(page));
    showEntries(page, twoEntries());
    QTRY_COMPARE(describeCard(panel()), parts);

    // Wider: the parts placed again are those a card made at that width has.
    m_window->resize(1300, 700);
    QTRY_COMPARE(panel()->width(), panel()->parentWidget()->width());
    QTRY_VERIFY(panel()->width() > 1100);
    const QStringList resized = describeCard(panel());
    navigate("home");
    QTRY_VERIFY(!panel());
    navigate(qPrintable(page));
    showEntries(page, twoEntries());
    QTRY_COMPARE(describeCard(panel()), resized);

    if (tabs.isEmpty())
        return;
    m_window->activateWindow();
    QTRY_VERIFY(m_window->isActiveWindow());
    QWidget *first = m_window->findChild<QWidget *>(tabs.first());
    first->setFocus(Qt::TabFocusReason);
    QStringList walked{QApplication::focusWidget()->objectName()};
    while (walked.size() < tabs.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(walked, tabs);
}

QTEST_MAIN(TestCollectionsGui)
#include "tst_collections_gui.moc"
