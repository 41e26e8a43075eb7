// The client by keyboard alone and as a screen reader sees it, on the real
// window against the stand-in service (demo user 1234, subject 10218):
// real key events walk the study flows, and every page's controls are
// checked through QAccessible.

#include "pages/notespage.h"
#include "serviceprocess.h"
#include "core/server/session.h"
#include "web/tchromium.h"
#include "core/server/tclientmodule1.h"
#include "app/tform_windows_main.h"
#include "widgets/timage.h"
#include "web/webshell.h"
#include "core/web/weburls.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrlQuery>
#include <QWebEngineView>

class TestKeyboardGui : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void chooseSubjectByKeyboard();
    void openChapterAndPractiseSection();
    void practiseSectionCollectionByKeyboard();
    void editAndDeleteNoteByKeyboard();
    void moreMenuByKeyboard();
    void keywordFieldAfterCtrl0();
    void guideTreeShowsArticleOnEnter();
    void mockExamChapterBoxTogglesWithSpace();
    void titleBarKeys();
    void focusFrameForTheKeyboardOnly();
    void everyControlNamedWithRoleAndAction_data();
    void everyControlNamedWithRoleAndAction();

private:
    QWidget *control(const char *name) { return m_window->findChild<QWidget *>(QLatin1String(name)); }
    QWidget *focus() { return QApplication::focusWidget(); }
    QString focusName() { return focus() ? focus()->objectName() : QStringLiteral("(none)"); }
    QString currentPage()
    {
        return m_window->findChild<QStackedWidget *>(QStringLiteral("tbc_Client"))->currentWidget()->objectName();
    }
    // A key to whatever has the focus, as the keyboard sends it.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(focus() ? focus() : static_cast<QWidget *>(m_window.get()), k, mods);
    }
    void openPage(Qt::Key shortcut, const QString &page)
    {
        key(shortcut, Qt::ControlModifier);
        QTRY_COMPARE(currentPage(), page);
        QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    }
    QList<QJsonArray> callsOf(const QString &method);

    QTemporaryDir m_settings;
    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<TForm_windows_main> m_window;
    QStringList m_messages;
};

void TestKeyboardGui::init()
{
    m_service = std::make_unique<ServiceProcess>();
    QVERIFY(m_service->isRunning());
    SetWebBaseUrl(m_service->webBase());
    m_window = std::make_unique<TForm_windows_main>();
    m_window->setSettingsFolder(m_settings.path());
    auto module = std::make_shared<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), m_service->appPort());
    module->ConnectAppServer();
    m_window->setClientModule(module);
    m_messages.clear();
    m_window->setMessageHook([this](const QString &text) { m_messages << text; });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QTRY_VERIFY(m_window->isActiveWindow());
    QTRY_VERIFY(m_window->startFinished());
    QTRY_VERIFY_WITH_TIMEOUT(!control("AniIndicator1")->isVisible(), 20000);
    // Signed in with a subject, as after the web sign-in.
    m_window->session().setUserId(1234);
    m_window->session().setTestAppId(10218);
}

void TestKeyboardGui::cleanup()
{
    m_window->clientModule()->shutdown();
    m_window.reset();
    m_service.reset();
}

QList<QJsonArray> TestKeyboardGui::callsOf(const QString &method)
{
    QList<QJsonArray> calls;
    for (const QJsonValue &entry : m_service->callLog())
        if (entry.toObject().value("method").toString() == QStringLiteral("TServerMethods1.") + method)
            calls << entry.toObject().value("params").toArray();
    return calls;
}

// A user without a subject: the chooser opens on the first page asked for,
// the arrows walk its tree, Enter opens a category and chooses a subject.
void TestKeyboardGui::chooseSubjectByKeyboard()
{
    m_window->session().setUserId(1235);
    m_window->session().setTestAppId(-1);
    key(Qt::Key_1, Qt::ControlModifier);
    auto *tree = m_window->findChild<QTreeWidget *>("TreeView_app");
    QTRY_VERIFY(tree->isVisible());
    QTRY_COMPARE(focus(), tree);
    key(Qt::Key_Home);
    QTreeWidgetItem *category = tree->currentItem();
    QVERIFY(category && category->childCount() > 0 && !category->isExpanded());
    key(Qt::Key_Return);
    QVERIFY(category->isExpanded());
    key(Qt::Key_Down);
    QTreeWidgetItem *subject = tree->currentItem();
    while (subject->childCount() > 0) { // a subcategory: opened with Space
        key(Qt::Key_Space);
        QVERIFY(subject->isExpanded());
        key(Qt::Key_Down);
        subject = tree->currentItem();
    }
    key(Qt::Key_Return);
    QCOMPARE(m_window->session().TestAppId(), subject->data(0, Qt::UserRole).toInt());
    QCOMPARE(m_window->session().TestAppName(), subject->text(0));
    QTRY_VERIFY(!control("TreeView_pop")->isVisible());
    QTRY_COMPARE(currentPage(), QStringLiteral("tbtm_home"));
    // The keyboard goes on in the home page: 开始练习.
    QTRY_COMPARE(focusName(), QStringLiteral("Image_kscy"));
}

// Enter on a chapter opens it, Tab reaches its first section row, Enter
// practises the section.
void TestKeyboardGui::openChapterAndPractiseSection()
{
    openPage(Qt::Key_2, QStringLiteral("tbtm_zjlx"));
    auto *tree = m_window->findChild<QTreeWidget *>("tv_zjlx");
    QTRY_COMPARE(focus(), tree);
    QTreeWidgetItem *first = tree->currentItem();
    key(Qt::Key_Down);
    QTreeWidgetItem *second = tree->currentItem();
    QVERIFY(second && second != first && second->childCount() == 0);
    const QString chapter = QString::number(second->data(0, Qt::UserRole).toInt());
    key(Qt::Key_Return);
    auto *tabs = m_window->findChild<QStackedWidget *>("tbc_zjlx");
    QTRY_COMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tbtm_") + chapter);

    key(Qt::Key_Tab);
    QTRY_VERIFY(focusName().startsWith(QLatin1String("ColorBox_TestClass")));
    QVERIFY(tabs->currentWidget()->isAncestorOf(focus()));
    QVERIFY(focus()->findChild<QWidget *>("FocusFrame")->isVisible());
    const int section = focus()->property("Tag").toInt();
    QVERIFY(section > 0);
    key(Qt::Key_Return);
    QCOMPARE(currentPage(), QStringLiteral("tbtm_web"));
    QTRY_COMPARE_WITH_TIMEOUT(QUrlQuery(m_window->web()->chrmfmx_Test->mainFrameUrl()).queryItemValue("testclassid"),
                              QString::number(section), 15000);
    QCOMPARE(QUrlQuery(m_window->web()->chrmfmx_Test->mainFrameUrl()).queryItemValue("action"), QStringLiteral("default"));
}

// A row's 收藏 / 笔记 / 错题 links are reached by Tab after the row, left to
// right, and act on Space as a click does (an empty one does nothing).
void TestKeyboardGui::practiseSectionCollectionByKeyboard()
{
    openPage(Qt::Key_2, QStringLiteral("tbtm_zjlx"));
    QTRY_COMPARE(focusName(), QStringLiteral("tv_zjlx"));
    // The first row whose notes link has notes.
    QLabel *notes = nullptr;
    for (QLabel *link : m_window->findChildren<QLabel *>()) {
        if (link->objectName().startsWith(QLatin1String("Label_bj_TestClass")) && link->isVisible() &&
            !link->text().contains(QLatin1String("(0)")))
            notes = link;
        if (notes)
            break;
    }
    QVERIFY(notes);
    QWidget *row = notes->parentWidget()->parentWidget();
    row->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    QCOMPARE(focusName(), notes->objectName().replace("_bj_", "_sc_"));
    key(Qt::Key_Tab);
    QCOMPARE(focus(), notes);
    key(Qt::Key_Space);
    QCOMPARE(currentPage(), QStringLiteral("tbtm_web"));
    QTRY_COMPARE_WITH_TIMEOUT(QUrlQuery(m_window->web()->chrmfmx_Test->mainFrameUrl()).queryItemValue("action"),
                              QStringLiteral("testclassnote"), 15000);
    QCOMPARE(QUrlQuery(m_window->web()->chrmfmx_Test->mainFrameUrl()).queryItemValue("testclassid"),
             QString::number(notes->property("Tag").toInt()));
}

// The notes page opens with the first card's ✎ focused: Enter edits, Ctrl+Enter
// saves and the focus comes back to ✎; Tab reaches ✕ and Space deletes.
void TestKeyboardGui::editAndDeleteNoteByKeyboard()
{
    openPage(Qt::Key_6, QStringLiteral("tbtm_wdbj"));
    const TUserInfoArr notes = m_window->findChild<TNotesPage *>()->UserNoteArr;
    QVERIFY(notes.testsid.size() >= 2);
    QTRY_COMPARE(focusName(), QStringLiteral("Button_Update_UserFav0"));
    QWidget *edit = focus();
    QCOMPARE(QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Name), QStringLiteral("编辑笔记"));

    m_service->clearLog();
    key(Qt::Key_Return);
    QTRY_COMPARE(focusName(), QStringLiteral("mmo_UpdateNote"));
    QTest::keyClicks(focus(), QStringLiteral("ab"));
    key(Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY(!control("TreeView_pop")->isVisible());
    QCOMPARE(callsOf("UpdateUserNote"), (QList<QJsonArray>{QJsonArray{notes.usernoteid[0], QString(notes.note[0] + "ab")}}));
    QCOMPARE(focus(), edit); // back where the editor was opened

    key(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("Button_UserNote0"));
    QCOMPARE(QAccessible::queryAccessibleInterface(focus())->text(QAccessible::Name), QStringLiteral("删除笔记"));
    m_service->clearLog();
    key(Qt::Key_Space);
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    QCOMPARE(callsOf("DeleteUserNote"), (QList<QJsonArray>{QJsonArray{notes.usernoteid[0]}}));
    QVERIFY(!control("Pnl_UserNote0")->isVisible());
}

// F10 opens the more-menu on its first item, the arrows walk it, Enter on
// 关于软件 opens the about page, Escape closes it and the focus is back.
void TestKeyboardGui::moreMenuByKeyboard()
{
    openPage(Qt::Key_1, QStringLiteral("tbtm_home"));
    QTRY_COMPARE(focusName(), QStringLiteral("Image_kscy"));
    QWidget *menu = control("ColorBox5");
    key(Qt::Key_F10);
    QVERIFY(menu->isVisible());
    QCOMPARE(focusName(), QStringLiteral("ListBoxItem1"));
    QVERIFY(control("ListBoxItem1")->property("selected").toBool());
    key(Qt::Key_Up);
    QCOMPARE(focusName(), QStringLiteral("ListBoxItem3"));
    QVERIFY(!control("ListBoxItem1")->property("selected").toBool());
    key(Qt::Key_Escape);
    QVERIFY(!menu->isVisible());
    QCOMPARE(focusName(), QStringLiteral("Image_kscy"));

    key(Qt::Key_M, Qt::AltModifier);
    QVERIFY(menu->isVisible());
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    QCOMPARE(focusName(), QStringLiteral("ListBoxItem3"));
    QAccessibleInterface *item = QAccessible::queryAccessibleInterface(focus());
    QCOMPARE(item->role(), QAccessible::MenuItem);
    QCOMPARE(item->text(QAccessible::Name), QStringLiteral("关于软件"));
    key(Qt::Key_Return);
    QVERIFY(!menu->isVisible());
    QWidget *overlay = control("TreeView_pop");
    QVERIFY(overlay->isVisible());
    QCOMPARE(control("lbl_pop_title")->property("text").toString(), QStringLiteral("关于软件"));
    QVERIFY(overlay->isAncestorOf(focus()));
    key(Qt::Key_Escape);
    QVERIFY(!overlay->isVisible());
    QCOMPARE(focusName(), QStringLiteral("Image_kscy"));
}

void TestKeyboardGui::keywordFieldAfterCtrl0()
{
    openPage(Qt::Key_0, QStringLiteral("tbtm_stcz"));
    QTRY_COMPARE(focusName(), QStringLiteral("Edit1"));
    // Typing goes straight into the keyword, and Tab reaches the buttons.
    QTest::keyClicks(focus(), QStringLiteral("abc"));
    QCOMPARE(qobject_cast<QLineEdit *>(focus())->text(), QStringLiteral("abc"));
    key(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("Button10"));
    key(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("Button8"));
}

void TestKeyboardGui::guideTreeShowsArticleOnEnter()
{
    openPage(Qt::Key_5, QStringLiteral("tbtm_kszn"));
    auto *tree = m_window->findChild<QTreeWidget *>("tv_kszn");
    QTRY_COMPARE(focus(), tree);
    TChromium *article = m_window->web()->chrmfmx_Help;
    QTRY_VERIFY_WITH_TIMEOUT(!article->mainFrameUrl().isEmpty() && article->mainFrameUrl().toString() != "about:blank", 15000);
    const QUrl firstArticle = article->mainFrameUrl();
    // The next topic that is a page.
    QTreeWidgetItem *before = tree->currentItem();
    do
        key(Qt::Key_Down);
    while (tree->currentItem()->childCount() > 0 && tree->currentItem() != before);
    QVERIFY(tree->currentItem() != before);
    key(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(article->mainFrameUrl() != firstArticle && article->mainFrameUrl().toString() != "about:blank", 15000);
}

void TestKeyboardGui::mockExamChapterBoxTogglesWithSpace()
{
    openPage(Qt::Key_3, QStringLiteral("tbtm_mnkc"));
    QTRY_COMPARE(focusName(), QStringLiteral("checkAll"));
    key(Qt::Key_Tab);
    auto *box = qobject_cast<QCheckBox *>(focus());
    QVERIFY2(box && box != control("checkAll"), qPrintable(focusName()));
    const bool before = box->isChecked();
    key(Qt::Key_Space);
    QCOMPARE(box->isChecked(), !before);
    key(Qt::Key_Space);
    QCOMPARE(box->isChecked(), before);
}

// The title bar's pictures are buttons for the keyboard, and Alt+F4 closes.
void TestKeyboardGui::titleBarKeys()
{
    QWidget *max = control("Image_Max");
    QCOMPARE(max->focusPolicy(), Qt::TabFocus);
    max->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    QTRY_VERIFY(m_window->isMaximized());
    QCOMPARE(QAccessible::queryAccessibleInterface(max)->text(QAccessible::Name), QStringLiteral("还原"));
    key(Qt::Key_Return);
    QTRY_VERIFY(!m_window->isMaximized());
    QCOMPARE(QAccessible::queryAccessibleInterface(max)->text(QAccessible::Name), QStringLiteral("最大化"));
    QVERIFY(control("Image_More")->toolTip().contains(QStringLiteral("F10")));

    key(Qt::Key_F4, Qt::AltModifier);
    QTRY_VERIFY(!m_window->isVisible());
}

// Each page's controls that take the focus or act on a click, as a screen
// reader sees them: a name, a role that says what they are, an action.
// A page opened with the pointer puts the focus on its first control
// without a frame, so the window looks as it did for a mouse user; the
// keyboard user sees the frame, on Tab or on the next key.
void TestKeyboardGui::focusFrameForTheKeyboardOnly()
{
    auto frameShown = [this] {
        QWidget *frame = focus() ? focus()->findChild<QWidget *>("FocusFrame") : nullptr;
        return frame && frame->isVisible();
    };
    openPage(Qt::Key_2, QStringLiteral("tbtm_zjlx"));
    TImage *home = m_window->navIcon(QStringLiteral("home"));
    QTest::mouseClick(home, Qt::LeftButton, {}, home->rect().center());
    QTRY_COMPARE(focusName(), QStringLiteral("Image_kscy"));
    QVERIFY(!frameShown());
    key(Qt::Key_Shift); // any key: the keyboard user now sees where the focus is
    QTRY_VERIFY(frameShown());
}

void TestKeyboardGui::everyControlNamedWithRoleAndAction_data()
{
    QTest::addColumn<int>("shortcut");
    QTest::addColumn<QString>("extra"); // an overlay or menu opened on the page
    QTest::newRow("home") << int(Qt::Key_1) << QString();
    QTest::newRow("chapters") << int(Qt::Key_2) << QString();
    QTest::newRow("mock exam") << int(Qt::Key_3) << QString();
    QTest::newRow("guide") << int(Qt::Key_5) << QString();
    QTest::newRow("notes") << int(Qt::Key_6) << QString();
    QTest::newRow("notes, editor") << int(Qt::Key_6) << QStringLiteral("editor");
    QTest::newRow("favourites") << int(Qt::Key_7) << QString();
    QTest::newRow("wrong questions") << int(Qt::Key_8) << QString();
    QTest::newRow("search") << int(Qt::Key_0) << QString();
    QTest::newRow("more-menu") << int(Qt::Key_1) << QStringLiteral("menu");
    QTest::newRow("subject chooser") << int(Qt::Key_1) << QStringLiteral("chooser");
}

void TestKeyboardGui::everyControlNamedWithRoleAndAction()
{
    QFETCH(int, shortcut);
    QFETCH(QString, extra);
    key(Qt::Key(shortcut), Qt::ControlModifier);
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    if (extra == QLatin1String("editor")) {
        QTest::keyClick(control("Button_Update_UserFav0"), Qt::Key_Return);
        QTRY_VERIFY(control("mmo_UpdateNote")->isVisible());
    } else if (extra == QLatin1String("menu")) {
        key(Qt::Key_F10);
    } else if (extra == QLatin1String("chooser")) {
        key(Qt::Key_F10);
        key(Qt::Key_Return); // 切换科目
        QTRY_VERIFY(control("TreeView_app")->isVisible());
    }

    int checked = 0;
    for (QWidget *w : m_window->findChildren<QWidget *>()) {
        // What takes the focus, and what shows the hand to the pointer (a
        // control's parts only inherit it).
        const bool clickable = w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
        if (!w->isVisible() || !(clickable || (w->focusPolicy() & Qt::TabFocus)))
            continue;
        // The web pages' own content is checked on the accessibility bus (scripts/a11y-check).
        if (qobject_cast<QWebEngineView *>(w) || qobject_cast<QWebEngineView *>(w->parentWidget()))
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        const QString what = QStringLiteral("%1 (%2)").arg(w->objectName(), QLatin1String(w->metaObject()->className()));
        QVERIFY2(iface, qPrintable(what));
        QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(what + " has no name"));
        QVERIFY2(iface->role() != QAccessible::Client &&
                     iface->role() != QAccessible::NoRole,
                 qPrintable(what + " has role " + QString::number(iface->role(), 16)));
        // A tree is walked: its items have their text and role.
        if (iface->role() == QAccessible::Tree) {
            for (int i = 0; i < iface->childCount(); ++i) {
                QAccessibleInterface *item = iface->child(i);
                if (item->role() == QAccessible::ColumnHeader)
                    continue;
                QCOMPARE(item->role(), QAccessible::TreeItem);
                QVERIFY2(!item->text(QAccessible::Name).isEmpty(), qPrintable(what + " has an unnamed item"));
            }
            ++checked;
            continue;
        }
        QAccessibleActionInterface *actions = iface->actionInterface();
        QVERIFY2(actions && !actions->actionNames().isEmpty(), qPrintable(what + " has no action"));
        // Edits are typed into, check boxes toggled, the others pressed.
        const QStringList names = actions->actionNames();
        if (iface->role() == QAccessible::CheckBox)
            QVERIFY2(names.contains(QAccessibleActionInterface::toggleAction()), qPrintable(what + " has no toggle action"));
        else if (iface->role() != QAccessible::EditableText)
            QVERIFY2(names.contains(QAccessibleActionInterface::pressAction()),
                     qPrintable(what + " has no press action: " + names.join(',')));
        ++checked;
    }
    QVERIFY(checked > 0);
}

QTEST_MAIN(TestKeyboardGui)
#include "tst_keyboard_gui.moc"
