// The collection pages and the question search as a user goes through them:
// signed in on the service's web page inside the client, clicking the real
// buttons, with the service's call log checked after every step.

#include "clientsession.h"
#include "pages/favouritespage.h"
#include "pages/notespage.h"
#include "pages/searchpage.h"
#include "core/server/session.h"
#include "web/webshell.h"
#include "serviceprocess.h"
#include "web/tchromium.h"
#include "core/server/tclientmodule1.h"
#include "app/tform_pc_start.h"
#include "app/tform_windows_main.h"
#include "widgets/timage.h"
#include "widgets/tmemo.h"
#include "core/web/weburls.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWebEnginePage>

namespace {

// Sends the text as an input-method commit, so Chinese text enters as if typed, with no key
// events.
void commitText(QWidget *widget, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestCollections : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void deleteAndEditNotes();
    void removeAllOfThousandFavourites();
    void searchAndPractiseResults();

private:
    void signIn(const QString &name, const QString &password, int userId);
    void navigate(const char *name);
    void click(const QString &buttonName);
    QWidget *control(const QString &name) { return m_main->findChild<QWidget *>(name); }
    // Name of the page the client's main stack shows.
    QString currentPage() { return m_main->findChild<QStackedWidget *>(QStringLiteral("tbc_Client"))->currentWidget()->objectName(); }
    // The calls the service received, as method and parameters.
    QJsonArray calls()
    {
        // Keeps only method and params from each log entry, so comparisons ignore every other
        // field.
        QJsonArray out;
        for (const QJsonValue &entry : m_service->callLog())
            out.append(QJsonObject{{"method", entry["method"]}, {"params", entry["params"]}});
        return out;
    }

    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<QTemporaryDir> m_settings;
    std::unique_ptr<TForm_pc_start> m_splash;
    std::unique_ptr<TForm_windows_main> m_main;
};

// Each test gets its own service process, with the web base pointed at it, and its own empty
// settings folder.
void TestCollections::init()
{
    m_service = std::make_unique<ServiceProcess>();
    QVERIFY(m_service->isRunning());
    SetWebBaseUrl(m_service->webBase());
    m_settings = std::make_unique<QTemporaryDir>();
}

void TestCollections::cleanup()
{
    // The client module is shut down before the window is destroyed. The service goes last so the
    // client never outlives it.
    if (m_main)
        m_main->clientModule()->shutdown();
    m_main.reset();
    m_splash.reset();
    m_service.reset();
}

void TestCollections::signIn(const QString &name, const QString &password, int userId)
{
    QVERIFY(StartClient(*m_service, m_settings->path(), m_splash, m_main));
    // Any message box the client would show fails the test, a delete failure message included.
    m_main->setMessageHook([](const QString &text) { QFAIL(qPrintable(QStringLiteral("unexpected message ") + text)); });
    QVERIFY(WaitForSignInPage(*m_main));
    QVERIFY(SubmitSignIn(*m_main, name, password, false));
    // Sign-in talks to the service, so this wait allows up to 20 s.
    QTRY_COMPARE_WITH_TIMEOUT(m_main->session().UserId(), userId, 20000);
    QTRY_COMPARE(currentPage(), QStringLiteral("tbtm_home"));
    QTRY_VERIFY_WITH_TIMEOUT(!control(QStringLiteral("AniIndicator1"))->isVisible(), 10000);
}

void TestCollections::navigate(const char *name)
{
    TImage *icon = m_main->navIcon(QLatin1String(name));
    // Clicks the centre of the navigation icon, as a user would.
    QTest::mouseClick(icon, Qt::LeftButton, {}, icon->rect().center());
    QTRY_COMPARE(currentPage(), QStringLiteral("tbtm_") + QLatin1String(name));
    QTRY_VERIFY(!control(QStringLiteral("AniIndicator1"))->isVisible());
}

void TestCollections::click(const QString &buttonName)
{
    auto *button = m_main->findChild<QPushButton *>(buttonName);
    // The button's name is printed when it is missing or hidden.
    QVERIFY2(button && button->isVisible(), qPrintable(buttonName));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

void TestCollections::deleteAndEditNotes()
{
    signIn(QStringLiteral("demo"), QStringLiteral("demo123"), 1234);
    // Calls made during sign-in are cleared, so only the page's own calls are checked.
    m_service->clearLog();
    navigate("wdbj");
    // Entering the page makes exactly one call, with the subject id and the signed-in user's id.
    QCOMPARE(calls(), (QJsonArray{QJsonObject{{"method", "TServerMethods1.GetUserNote"}, {"params", QJsonArray{10218, 1234}}}}));
    const TUserInfoArr notes = m_main->findChild<TNotesPage *>()->UserNoteArr;
    QCOMPARE(notes.testsid.size(), 5);

    // Delete the first note.
    m_service->clearLog();
    click(QStringLiteral("Button_UserNote0"));
    QTRY_VERIFY(!control(QStringLiteral("AniIndicator1"))->isVisible());
    QCOMPARE(calls(), (QJsonArray{QJsonObject{{"method", "TServerMethods1.DeleteUserNote"}, {"params", QJsonArray{notes.usernoteid[0]}}}}));
    // Only the first card goes. The second stays visible.
    QVERIFY(!control(QStringLiteral("Pnl_UserNote0"))->isVisible());
    QVERIFY(control(QStringLiteral("Pnl_UserNote1"))->isVisible());

    // Edit the second one: the editor shows its note, the new text is saved.
    m_service->clearLog();
    // Note edit buttons use this prefix although the page holds notes.
    click(QStringLiteral("Button_Update_UserFav1"));
    auto *memo = m_main->findChild<TMemo *>(QStringLiteral("mmo_UpdateNote"));
    QTRY_VERIFY(memo->isVisible());
    QCOMPARE(memo->text(), notes.note[1]);
    QTRY_VERIFY(memo->hasFocus());
    // The caret was put at the end, so the committed text is appended to the note.
    commitText(memo, QStringLiteral("，另：头孢需皮试"));
    const QString edited = notes.note[1] + QStringLiteral("，另：头孢需皮试");
    QCOMPARE(memo->text(), edited);
    click(QStringLiteral("btn_Update_ok"));
    // A successful save closes the popup.
    QTRY_VERIFY(!control(QStringLiteral("TreeView_pop"))->isVisible());
    QCOMPARE(calls(), (QJsonArray{QJsonObject{{"method", "TServerMethods1.UpdateUserNote"}, {"params", QJsonArray{notes.usernoteid[1], edited}}}}));

    // The next visit fetches the list again: four notes, the edited text kept.
    navigate("home");
    navigate("wdbj");
    QCOMPARE(m_main->findChild<TNotesPage *>()->UserNoteArr.testsid.size(), 4);
    // With the first note deleted, the edited note is now at index 0.
    QCOMPARE(m_main->findChild<TNotesPage *>()->UserNoteArr.note[0], edited);
    const auto labels = control(QStringLiteral("Pnl_UserNote0"))->findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel *l) { return l->text() == QStringLiteral("笔记：") + edited; }));
}

void TestCollections::removeAllOfThousandFavourites()
{
    signIn(QStringLiteral("kuaiji"), QStringLiteral("123456"), 1236);
    navigate("wdsc");
    const TUserInfoArr favs = m_main->findChild<TFavouritesPage *>()->UserFavArr;
    QCOMPARE(favs.testsid.size(), 1000);
    // isVisibleTo because the last card may lie outside the scrolled view.
    QVERIFY(control(QStringLiteral("Pnl_UserFav999"))->isVisibleTo(m_main.get()));

    m_service->clearLog();
    click(QStringLiteral("Button3"));
    QTRY_VERIFY(control(QStringLiteral("lbl_wdsc_zwnr"))->isVisible());
    // All 1000 ids go in one call, joined by commas.
    QCOMPARE(calls(), (QJsonArray{QJsonObject{{"method", "TServerMethods1.DeleteUserFav"}, {"params", QJsonArray{favs.userfavid.join(',')}}}}));
    // The bottom bar with the remove-all and practise buttons is hidden once the list is empty.
    QVERIFY(!control(QStringLiteral("tv_wdsc_Bottom"))->isVisible());

    navigate("home");
    navigate("wdsc");
    QVERIFY(m_main->findChild<TFavouritesPage *>()->UserFavArr.testsid.isEmpty());
    QVERIFY(control(QStringLiteral("lbl_wdsc_zwnr"))->isVisible());
}

void TestCollections::searchAndPractiseResults()
{
    signIn(QStringLiteral("demo"), QStringLiteral("demo123"), 1234);
    navigate("stcz");
    m_service->clearLog();
    // This button gives the search field focus before the text is committed.
    click(QStringLiteral("Button9"));
    auto *edit = m_main->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    QTRY_VERIFY(edit->hasFocus());
    commitText(edit, QStringLiteral("青霉素"));
    click(QStringLiteral("Button10"));
    QTRY_VERIFY(control(QStringLiteral("vrtscrlbx_FindTest"))->isVisible());
    // The search call carries the keyword, the subject id and one more parameter.
    QCOMPARE(calls(), (QJsonArray{QJsonObject{{"method", "TServerMethods1.FindTests"}, {"params", QJsonArray{"青霉素", 10218, 1}}}}));
    const QStringList found = m_main->findChild<TSearchPage *>()->FindTestArr.testsid;
    // At least three results, and the first card's title must contain the keyword.
    QVERIFY(found.size() >= 3);
    const auto title = control(QStringLiteral("Pnl_FindTest0"))->findChildren<QLabel *>();
    QVERIFY(std::any_of(title.begin(), title.end(), [](QLabel *l) { return l->text().contains(QStringLiteral("青霉素")); }));

    m_service->clearLog();
    click(QStringLiteral("Button8"));
    // Practising switches at once to the web page.
    QCOMPARE(currentPage(), QStringLiteral("tbtm_web"));
    QTRY_COMPARE_WITH_TIMEOUT(m_main->web()->chrmfmx_Test->mainFrameUrl().path(), QStringLiteral("/showtests/showtests_pc.asp"), 15000);
    // The practice address lists the found ids in the same order, joined by commas.
    QCOMPARE(QUrlQuery(m_main->web()->chrmfmx_Test->mainFrameUrl()).queryItemValue(QStringLiteral("testids")), found.join(','));
    // The loaded page reports as many questions as were found.
    QTRY_COMPARE_WITH_TIMEOUT(EvaluateScript(m_main->web()->chrmfmx_Test, QStringLiteral("$('#summary').attr('data-count')")).toString(),
                              QString::number(found.size()), 10000);
    QTRY_VERIFY(!control(QStringLiteral("AniIndicator1"))->isVisible());
    // Practising is a web page: no server method is called for it.
    QCOMPARE(calls(), QJsonArray());
}

QTEST_MAIN(TestCollections)
#include "tst_collections.moc"
