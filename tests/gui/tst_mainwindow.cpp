// The real splash and main window on the offscreen platform.

#include "core/settings/appconfig.h"
#include "widgets/elidedtext.h"
#include "widgets/fonts.h"
#include "web/webshell.h"
#include "widgets/messagebox.h"
#include "app/tform_pc_start.h"
#include "app/tform_windows_main.h"
#include "web/tchromium.h"
#include "core/server/tclientmodule1.h"
#include "widgets/timage.h"
#include "core/settings/translations.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QTreeWidget>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void startPlacesWindowAndHidesSplash();
    void startDoesNotWaitForTheServer();
    void namedControlsExist();
    void statusLineAndAbout();
    void bandFollowsWidth_data();
    void bandFollowsWidth();
    void moreMenuOpensAndCloses();
    void maximiseRestoreMinimise();
    void pressEffectMovesOnePicture();
    void dragAreaMovesWindow();
    void elidedTextsShowTheirWholeText();
    void elisionAgreesWithTheLaidOutText_data();
    void elisionAgreesWithTheLaidOutText();
    void elidedLabelFitsItsRoomAsItChanges();
    void dragStartsOnlyOnDragArea_data();
    void dragStartsOnlyOnDragArea();
    void dragEndsOnAnyReleaseOrEscape();
    void navigationHoverAndPress();
    void closingEndsProgram();
    void qtTextsInChinese();
    void unwritableSettingsToldOnce();
    void messageBoxesInTheClientsLook();
    void longMessageShownWhole_data();
    void longMessageShownWhole();
    void overlayIsADialogForTheKeyboard();

private:
    template <class T = QWidget> T *control(const char *name)
    {
        auto *found = m_main->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning("no control %s", name);
        return found;
    }
    void clickMenuItem(const char *name);
    // A point of the band where no control lies, right of the navigation entries.
    QPoint emptyBandPoint()
    {
        const QPoint point(1000, 60);
        QWidget *hit = control("Image_Nav_Bg")->childAt(point);
        if (hit && hit->objectName() != QLatin1String("qt_scrollarea_viewport") &&
            hit->objectName() != QLatin1String("HorzScrollBox_nav_content"))
            qWarning("the band point lies on %s", qPrintable(hit->objectName()));
        return point;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TForm_pc_start> m_splash;
    std::unique_ptr<TForm_windows_main> m_main;
};

void TestMainWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Leftovers of an earlier update in both folders.
    QDir root(m_dir->path());
    // The client's own data folder holds the downloads (and its web profile,
    // which stays); older versions left the updater loose in the user's.
    for (const char *sub : {"appdata/Quillmoor_update/inner", "client/Quillmoor_update",
                            "appdata/Quillmoor/Quillmoor_update/inner", "appdata/Quillmoor/QtWebEngine/quillmoor"})
        QVERIFY(root.mkpath(QLatin1String(sub)));
    for (const char *file : {"appdata/Quillmoor_update.exe", "appdata/Quillmoor/Quillmoor_update.exe",
                             "appdata/Quillmoor/Quillmoor_update.deb", "appdata/Quillmoor/Quillmoor_update.download.part",
                             "appdata/Quillmoor/QtWebEngine/quillmoor/Cookies"}) {
        QFile leftover(root.filePath(QLatin1String(file)));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
    }

    m_splash = std::make_unique<TForm_pc_start>();
    m_main = std::make_unique<TForm_windows_main>();
    m_main->setSettingsFolder(root.filePath(QStringLiteral("client")));
    m_main->setSplash(m_splash.get());
    m_splash->setMainWindow(m_main.get());
    m_splash->setLeftoverFolders(root.filePath(QStringLiteral("appdata")),
                                 root.filePath(QStringLiteral("client")));
    m_splash->show();
    QTRY_VERIFY(m_main->isVisible() && !m_splash->isVisible());
}

void TestMainWindow::cleanup()
{
    m_main.reset();
    m_splash.reset();
    m_dir.reset();
}

void TestMainWindow::startPlacesWindowAndHidesSplash()
{
    QCOMPARE(m_splash->size(), QSize(620, 440));
    QCOMPARE(m_splash->windowTitle(), AppConfig::ProductName);
    QVERIFY(m_splash->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(m_main->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(m_main->windowTitle(), AppConfig::ProductName);
    QVERIFY(m_main->startFinished());
    // No service runs here: the window still opens on the personal centre.
    QCOMPARE(m_main->findChild<QStackedWidget *>(QStringLiteral("tbc_Client"))->currentWidget()->objectName(),
             QStringLiteral("tbtm_grzx"));
    QCOMPARE(m_main->oldNavName(), QStringLiteral("grzx"));

    // No taskbar on the offscreen screen: the window is centred and lies
    // wholly on the screen, shrunk with 50-pixel margins where it would not fit.
    const QRect screen = m_main->screen()->geometry();
    const QSize size(screen.width() > 1280 ? 1280 : screen.width() - 50,
                     screen.height() > 720 ? 720 : screen.height() - 50);
    QCOMPARE(m_main->size(), size);
    QCOMPARE(m_main->pos(), QPoint(screen.x() + (screen.width() - size.width()) / 2,
                                   screen.y() + (screen.height() - size.height()) / 2));
    QVERIFY(screen.contains(m_main->geometry()));

    const QDir root(m_dir->path());
    QVERIFY(!root.exists(QStringLiteral("appdata/Quillmoor_update")));
    QVERIFY(!root.exists(QStringLiteral("client/Quillmoor_update")));
    QVERIFY(!root.exists(QStringLiteral("appdata/Quillmoor_update.exe")));
    QCOMPARE(QDir(root.filePath(QStringLiteral("appdata/Quillmoor"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("QtWebEngine")});
    QVERIFY(root.exists(QStringLiteral("appdata/Quillmoor/QtWebEngine/quillmoor/Cookies")));
}

// A server that takes the connection and never answers: the window opens
// while the client still waits for the server's first answer.
void TestMainWindow::startDoesNotWaitForTheServer()
{
    m_main.reset(); // one window at a time on the web profile
    m_splash.reset();
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    TForm_pc_start splash;
    TForm_windows_main window;
    auto module = std::make_shared<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), silent.serverPort());
    window.setClientModule(module);
    window.setSettingsFolder(m_dir->path());
    window.setSplash(&splash);
    splash.setMainWindow(&window);
    splash.show();
    QTRY_VERIFY(window.isVisible() && window.startFinished());

    // Had the start waited for the server, the client would have given the
    // connection up (after its connect time-out) before the window opened.
    QTRY_VERIFY(silent.hasPendingConnections());
    std::unique_ptr<QTcpSocket> connection(silent.nextPendingConnection());
    QVERIFY(connection->waitForReadyRead(10000)); // the client's opening bytes
    connection->readAll();
    connection->waitForReadyRead(0); // sees the client's close, if it closed
    QCOMPARE(connection->state(), QAbstractSocket::ConnectedState);

    connection->abort(); // the waiting connect fails at once
    module->shutdown();
}

void TestMainWindow::namedControlsExist()
{
    for (const char *name :
         {"Image_bg", "ColorBox1", "ColorBox2", "ColorBox3", "Image_Nav_Bg", "Layout_Top",
          "Label_title", "Layout2", "Image_More", "Image_Min", "Image_Max", "Image_Close",
          "HorzScrollBox_nav", "ColorBox5", "ListBox_menu", "ListBoxItem1", "ListBoxItem2",
          "ListBoxItem3", "Image2", "tbc_Client", "tbtm_home", "tbtm_kszn", "tbtm_zjlx",
          "tbtm_mnkc", "tbtm_sjlx", "tbtm_wdbj", "tbtm_wdsc", "tbtm_ctcz", "tbtm_stcz",
          "tbtm_tjfx", "tbtm_web", "tbtm_grzx", "TabItem_res", "img_navimage_bg",
          "img_navimage_kongbg", "AniIndicator1", "StatusBar1", "lbl_info", "TreeView_pop",
          "lbl_pop_title", "Button_close_pop", "tbc_pop", "tbtm_appList", "tbtm_AniIndicator",
          "tbtm_gyrj", "tbtm_UpdateNote", "tbtm_pop_Web", "TreeView_app", "imgLogo", "Label1",
          "Label2", "Label6", "Label7", "Label8"})
        QVERIFY2(control(name), name);
    for (const char *timer : {"Timer1", "Timer_Hide_Form_pc_start", "tmrUpDate"})
        QVERIFY2(m_main->findChild<QTimer *>(QLatin1String(timer)), timer);
    QCOMPARE(control<QTimer>("Timer1")->interval(), 1);
    QVERIFY(!control<QTimer>("Timer1")->isActive());
    QCOMPARE(control<QTimer>("tmrUpDate")->interval(), 10000);
    QVERIFY(control<QTimer>("tmrUpDate")->isActive());

    // Geometry of the title bar and the popup box.
    QCOMPARE(control("Image_Close")->geometry(), QRect(290, 0, 39, 27));
    QCOMPARE(control("Image_More")->geometry(), QRect(194, 0, 37, 27));
    QCOMPARE(control("Layout2")->width(), 328);
    QCOMPARE(control("Layout_Top")->height(), 35);
    QCOMPARE(control("HorzScrollBox_nav")->geometry().top(), 29);
    QCOMPARE(control("HorzScrollBox_nav")->height(), 100);
    QCOMPARE(control("ColorBox5")->size(), QSize(129, 70));
    QCOMPARE(control("ColorBox5")->x(), 1032);
    QCOMPARE(control("AniIndicator1")->size(), QSize(96, 96));
    QCOMPARE(control("AniIndicator1")->geometry().center(), m_main->rect().center());
    QCOMPARE(control("StatusBar1")->height(), 22);
    QCOMPARE(control("Image_bg")->geometry(), m_main->rect().adjusted(1, 1, -1, -1));
    QCOMPARE(control<QPushButton>("Button_close_pop")->geometry(), QRect(416, 11, 40, 22));
    QCOMPARE(control("imgLogo")->geometry(), QRect(190, 13, 100, 100));
    QVERIFY(!control("TreeView_pop")->isVisible());
    QVERIFY(!control("ColorBox5")->isVisible());
    // The personal centre's load (it fails: no web site here) hides the busy indicator.
    QTRY_VERIFY(!control("AniIndicator1")->isVisible());
    QCOMPARE(control("AniIndicator1")->toolTip(), QStringLiteral("等待"));
}

void TestMainWindow::statusLineAndAbout()
{
    const QString info = control<QLabel>("lbl_info")->text();
    QCOMPARE(info, MakeStatusLine(QStringLiteral("0")));
    QVERIFY(info.contains(AppConfig::RecordNumber + QStringLiteral("  题库总量：0 软件版本：")));
    QCOMPARE(control<QLabel>("Label_title")->text(), AppConfig::ProductName);
    QCOMPARE(control<QLabel>("Label1")->text(), QStringLiteral("软件版本：1.63"));
    QCOMPARE(control<QLabel>("Label2")->text(),
             QStringLiteral("全国免费热线：") + AppConfig::HotlineNumber);
    QCOMPARE(control<QLabel>("Label6")->text(), QStringLiteral("客服QQ：") + AppConfig::SupportQQ);
    QVERIFY(control<QLabel>("Label7")->text().startsWith(AppConfig::MakerName));
    QVERIFY(!control<QLabel>("Label8")->text().isEmpty());
    // The status line is centred in its bar.
    const QWidget *label = control("lbl_info");
    QVERIFY(qAbs(label->geometry().center().x() - control("StatusBar1")->width() / 2) <= 1);
}

void TestMainWindow::bandFollowsWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("band");
    QTest::newRow("1050") << 1050 << 130;
    QTest::newRow("1051") << 1051 << 120;
    QTest::newRow("900") << 900 << 130;
    QTest::newRow("1280") << 1280 << 120;
}

void TestMainWindow::bandFollowsWidth()
{
    QFETCH(int, width);
    QFETCH(int, band);
    m_main->resize(width, 700);
    QTRY_COMPARE(m_main->width(), width);
    QCOMPARE(control("ColorBox1")->height(), band);
    // The two lines sit at the band's bottom; the page area starts below it.
    QCOMPARE(control("ColorBox3")->geometry().bottom(), band - 1);
    QCOMPARE(control("ColorBox2")->geometry().bottom(), band - 2);
    QCOMPARE(control("tbc_Client")->y(), band);
}

void TestMainWindow::clickMenuItem(const char *name)
{
    QWidget *item = control(name);
    QTest::mouseMove(item);
    QTest::mouseClick(item, Qt::LeftButton);
}

void TestMainWindow::moreMenuOpensAndCloses()
{
    TImage *more = control<TImage>("Image_More");
    QWidget *menu = control("ColorBox5");
    QTest::mouseClick(more, Qt::LeftButton);
    QVERIFY(menu->isVisible());
    QTest::mouseClick(more, Qt::LeftButton); // a second click leaves it shown
    QVERIFY(menu->isVisible());

    // Hover highlight follows the pointer.
    QWidget *item1 = control("ListBoxItem1");
    QTest::mouseMove(item1);
    QTRY_VERIFY(item1->property("selected").toBool());

    // A click on the status bar closes it.
    QTest::mouseClick(control("StatusBar1"), Qt::LeftButton);
    QVERIFY(!menu->isVisible());

    // The about entry opens the about page in the popup; the close button hides it.
    QTest::mouseClick(more, Qt::LeftButton);
    clickMenuItem("ListBoxItem3");
    QVERIFY(!menu->isVisible());
    QVERIFY(!control("ListBoxItem3")->property("selected").toBool());
    QVERIFY(control("TreeView_pop")->isVisible());
    QCOMPARE(control<QStackedWidget>("tbc_pop")->currentWidget()->objectName(),
             QStringLiteral("tbtm_gyrj"));
    QCOMPARE(control<QLabel>("lbl_pop_title")->text(), QStringLiteral("关于软件"));
    QTest::mouseClick(control("Button_close_pop"), Qt::LeftButton);
    QVERIFY(!control("TreeView_pop")->isVisible());

    // "切换科目" with nobody signed in opens no popup.
    QTest::mouseClick(more, Qt::LeftButton);
    clickMenuItem("ListBoxItem1");
    QVERIFY(!menu->isVisible());
    QVERIFY(!control("TreeView_pop")->isVisible());
}

void TestMainWindow::maximiseRestoreMinimise()
{
    TImage *max = control<TImage>("Image_Max");
    QTest::mouseClick(max, Qt::LeftButton);
    QTRY_VERIFY(m_main->isMaximized());
    QTest::mouseDClick(control("Image_Nav_Bg"), Qt::LeftButton, {}, QPoint(600, 60));
    QTRY_VERIFY(!m_main->isMaximized());
    QTest::mouseDClick(control("Image_Nav_Bg"), Qt::LeftButton, {}, QPoint(600, 60));
    QTRY_VERIFY(m_main->isMaximized());
    QVERIFY(!control<QTimer>("Timer1")->isActive()); // the double-click stopped the drag
    QTest::mouseClick(max, Qt::LeftButton);
    QTRY_VERIFY(!m_main->isMaximized());

    QTest::mouseClick(control("Image_Min"), Qt::LeftButton);
    QTRY_VERIFY(m_main->isMinimized());
    m_main->Image_MaxClick(); // does nothing while minimised
    QVERIFY(m_main->isMinimized());
    QVERIFY(!m_main->isMaximized());
}

void TestMainWindow::pressEffectMovesOnePicture()
{
    TImage *close = control<TImage>("Image_Close");
    TImage *min = control<TImage>("Image_Min");
    const int y = close->y();
    QTest::mousePress(close, Qt::LeftButton);
    QCOMPARE(close->y(), y + 1);
    QVERIFY(m_main->pictureDown());
    // A second picture pressed meanwhile does not move.
    QTest::mousePress(min, Qt::LeftButton);
    QCOMPARE(min->y(), y);
    // Sliding off the pressed picture puts it back.
    m_main->Image_CloseMouseLeave(close);
    QCOMPARE(close->y(), y);
    QVERIFY(!m_main->pictureDown());
}

// A text that does not fit is elided with "…" and shows its whole text as a
// tooltip, in a label as it is resized and in a tree; one that fits is shown
// as it is, without a tooltip.
void TestMainWindow::elidedTextsShowTheirWholeText()
{
    const QString longText = QStringLiteral("第一节 基础理论·病因与发病机制及其临床意义的全面概述");
    QLabel label;
    label.setFont(DesignFont(15));
    label.resize(120, 24);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    SetElidedText(&label, longText);
    QVERIFY(label.text().endsWith(QChar(0x2026)));
    QVERIFY(label.fontMetrics().horizontalAdvance(label.text()) <= label.contentsRect().width());
    QCOMPARE(label.toolTip(), longText);
    QCOMPARE(label.accessibleName(), longText);
    QCOMPARE(FullText(&label), longText);
    label.resize(1000, 24); // wider: whole again
    QCOMPARE(label.text(), longText);
    QVERIFY(label.toolTip().isEmpty());

    QWidget page;
    QTreeWidget *tree = MakeSideTree(&page, QStringLiteral("tree"));
    tree->resize(160, 200);
    for (const QString &text : {longText, QStringLiteral("第一章")})
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    for (int row : {1, 0}) { // the item that fits first: a hidden tooltip takes a moment to go
        const QRect rect = tree->visualItemRect(tree->topLevelItem(row));
        QHelpEvent help(QEvent::ToolTip, rect.center(), tree->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(tree->viewport(), &help);
        QCOMPARE(QToolTip::isVisible(), row == 0);
        if (row == 0)
            QCOMPARE(QToolTip::text(), longText);
    }
    QToolTip::hideText();
}

void TestMainWindow::elisionAgreesWithTheLaidOutText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels");
    QTest::newRow("question, 18 px") << QStringLiteral("关于“所有者权益·确认与计量”，下列说法正确的是") << 18;
    QTest::newRow("analysis, 15 px") << QStringLiteral("解析：本题考查所有者权益中“确认与计量”的基本要求，应结合其适用条件理解。") << 15;
    QTest::newRow("latin, narrow letters") << QStringLiteral("illicit little lilies fill it; iiiiiiiiiiiiiiiiiiii") << 15;
    QTest::newRow("latin, wide letters") << QStringLiteral("WWW MMM WAVE AVAV To Ty Yo VA fi ffl") << 18;
    QTest::newRow("mixed, digits") << QStringLiteral("答案：B.青霉素 2024-06 β-内酰胺 100%") << 15;
    QTest::newRow("tab and line break") << QStringLiteral("第一行\t制表\n第二行 后面还有一些文字") << 15;
    QTest::newRow("combining marks") << QStringLiteral("cafe\u0301 nai\u0308ve re\u0301sume\u0301 a\u030A") << 15;
    QTest::newRow("beyond the basic plane") << QStringLiteral("笔记：😀👍🏽 要点 𠀀𠀁 结束") << 15;
    QTest::newRow("joining script") << QStringLiteral("مرحبا بالعالم والسلام عليكم") << 15;
    QTest::newRow("reordering script") << QStringLiteral("नमस्ते दुनिया किताब") << 15;
    QTest::newRow("soft hyphen, zero width") << QStringLiteral("ab\u00ADcd\u200Bef\u200Dgh 结束") << 15;
}

// However a text is measured, it is shown exactly as Qt's own elision
// would show it: whole where it fits, cut at the same place otherwise.
void TestMainWindow::elisionAgreesWithTheLaidOutText()
{
    QFETCH(QString, text);
    QFETCH(int, pixels);
    const QFont font = DesignFont(pixels);
    const QFontMetrics metrics(font);
    const int advance = metrics.horizontalAdvance(text);
    QList<int> widths{1, 10, advance / 2, 4 * advance, 20 * advance};
    // Every width from too narrow to where the text fits with room to spare.
    for (int w = advance - 3 * pixels; w <= advance * 6 / 5 + 3 * pixels; ++w)
        widths << w;
    for (const int w : std::as_const(widths)) {
        if (w <= 0)
            continue;
        QCOMPARE(ElideToFit(text, font, QSize(w, 40), false), metrics.elidedText(text, Qt::ElideRight, w));
    }
}

// A card label fits its text to its room as the room, the text and the
// font change: elided with the whole text in the tooltip and as its name,
// whole without a tooltip once there is room.
void TestMainWindow::elidedLabelFitsItsRoomAsItChanges()
{
    const QString longText = QStringLiteral("第一节 基础理论·病因与发病机制及其临床意义的全面概述");
    QWidget window;
    auto *label = new TElidedLabel(&window);
    label->setFont(DesignFont(15));
    label->setGeometry(0, 0, 120, 24);
    label->setFullText(longText); // fitted while hidden
    QVERIFY(label->text().endsWith(QChar(0x2026)));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto isElided = [&] {
        return label->text().endsWith(QChar(0x2026)) &&
               label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width() &&
               label->toolTip() == longText;
    };
    QVERIFY(isElided());
    QCOMPARE(label->accessibleName(), longText);
    QCOMPARE(FullText(label), longText);

    label->resize(1000, 24);
    QCOMPARE(label->text(), longText);
    QVERIFY(label->toolTip().isEmpty());
    label->setFont(DesignFont(40)); // the same room, a larger font
    QVERIFY(isElided());
    label->setFont(DesignFont(15));
    QCOMPARE(label->text(), longText);

    SetElidedText(label, QStringLiteral("短"));
    QCOMPARE(label->text(), QStringLiteral("短"));
    QCOMPARE(FullText(label), QStringLiteral("短"));
    QCOMPARE(label->accessibleName(), QStringLiteral("短"));
    label->setFullText(longText);
    label->resize(120, 24);
    QVERIFY(isElided());
}

void TestMainWindow::dragAreaMovesWindow()
{
    QWidget *drag = control("Image_Nav_Bg");
    const QPoint grab = emptyBandPoint();
    QTest::mousePress(drag, Qt::LeftButton, {}, grab);
    // A press alone moves nothing (a double-click may follow); the drag
    // distance starts the move, here the window's own (offscreen refuses
    // the platform's).
    QVERIFY(!control<QTimer>("Timer1")->isActive());
    QTest::mouseMove(drag, grab + QPoint(QApplication::startDragDistance(), 0));
    QCOMPARE(m_main->systemMoveRequests(), 1);
    QVERIFY(control<QTimer>("Timer1")->isActive());
    const QPoint pointer(700, 300);
    QCursor::setPos(pointer);
    // The window's corner follows the pointer at the offset where it was grabbed.
    QTRY_COMPARE(m_main->pos(), pointer - grab);
    QTest::mouseRelease(drag, Qt::LeftButton, {}, grab);
    QVERIFY(!control<QTimer>("Timer1")->isActive());
}

// A press that a child lets through (the more-menu's items, an entry's
// label) must not start a drag: its release goes to that child, and the
// window would then follow the pointer for good.
void TestMainWindow::dragStartsOnlyOnDragArea_data()
{
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<bool>("drags");
    QTest::newRow("band") << "Image_Nav_Bg" << true;
    QTest::newRow("title") << "Label_title" << true;
    QTest::newRow("menu: switch subject") << "ListBoxItem1" << false;
    QTest::newRow("menu: about") << "ListBoxItem3" << false;
    QTest::newRow("entry label") << "Label_wdbj" << false;
}

void TestMainWindow::dragStartsOnlyOnDragArea()
{
    QFETCH(QString, pressed);
    QFETCH(bool, drags);
    auto *timer = control<QTimer>("Timer1");
    QTest::mouseClick(control("Image_More"), Qt::LeftButton);
    QWidget *target = m_main->findChild<QWidget *>(pressed);
    QVERIFY(target);
    const QPoint at = pressed == QLatin1String("Image_Nav_Bg") ? emptyBandPoint() : target->rect().center();
    QTest::mouseMove(target, at);
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::mouseMove(target, at + QPoint(0, QApplication::startDragDistance()));
    QCOMPARE(timer->isActive(), drags);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    QVERIFY(!timer->isActive());
}

void TestMainWindow::dragEndsOnAnyReleaseOrEscape()
{
    auto *timer = control<QTimer>("Timer1");
    QWidget *drag = control("Image_Nav_Bg");
    const QPoint grab = emptyBandPoint();
    const QPoint moved = grab + QPoint(QApplication::startDragDistance(), 0);
    // A release that another control receives ends the drag.
    QTest::mousePress(drag, Qt::LeftButton, {}, grab);
    QTest::mouseMove(drag, moved);
    QVERIFY(timer->isActive());
    QTest::mouseRelease(control("StatusBar1"), Qt::LeftButton);
    QVERIFY(!timer->isActive());
    // So does Escape.
    QTest::mousePress(drag, Qt::LeftButton, {}, grab);
    QTest::mouseMove(drag, moved);
    QVERIFY(timer->isActive());
    QTest::keyClick(m_main.get(), Qt::Key_Escape);
    QVERIFY(!timer->isActive());
    QTest::mouseRelease(drag, Qt::LeftButton, {}, grab);
}

void TestMainWindow::navigationHoverAndPress()
{
    auto bg = [this](const char *name) {
        return m_main->findChild<TImage *>(QStringLiteral("Image_") + QLatin1String(name) + QStringLiteral("_bg"));
    };
    // After the start the personal centre's entry is the highlighted one.
    QVERIFY(!bg("grzx")->picture().isNull());
    QVERIFY(bg("wdbj")->picture().isNull());
    TImage *icon = m_main->navIcon(QStringLiteral("wdbj"));
    m_main->Image_homeMouseEnter(icon);
    QVERIFY(!bg("wdbj")->picture().isNull());
    m_main->Image_homeMouseLeave(icon);
    QVERIFY(bg("wdbj")->picture().isNull());
    // Leaving the current entry keeps its highlight.
    m_main->Image_homeMouseEnter(m_main->navIcon(QStringLiteral("grzx")));
    m_main->Image_homeMouseLeave(m_main->navIcon(QStringLiteral("grzx")));
    QVERIFY(!bg("grzx")->picture().isNull());
    // Pressing an icon and sliding off it puts it back.
    const int y = icon->y();
    QTest::mousePress(icon, Qt::LeftButton);
    QCOMPARE(icon->y(), y + 1);
    m_main->Image_homeMouseLeave(icon);
    QCOMPARE(icon->y(), y);
    QVERIFY(!m_main->pictureDown());
    QCOMPARE(icon->size(), QSize(86, 62));
    QCOMPARE(m_main->findChild<QWidget *>(QStringLiteral("Layout_wdbj"))->geometry(), QRect(430, 1, 86, 88));
    QCOMPARE(m_main->findChild<QLabel *>(QStringLiteral("Label_wdbj"))->text(), QStringLiteral("我的笔记"));
    QCOMPARE(icon->property("hint").toString(), QStringLiteral("wdbj"));
}

void TestMainWindow::closingEndsProgram()
{
    QSignalSpy splashClosed(m_splash.get(), &TForm_pc_start::closed);
    QTest::mouseClick(control("Image_Close"), Qt::LeftButton);
    QVERIFY(m_main->closing());
    QVERIFY(!m_main->isVisible());
    QCOMPARE(splashClosed.count(), 1);
}

// Settings that cannot be written are reported once, after the start has
// placed the window; later refused writes say nothing more.
void TestMainWindow::unwritableSettingsToldOnce()
{
    m_main.reset();
    m_splash.reset();
    const QString missing = QDir(m_dir->path()).filePath(QStringLiteral("no/such/folder"));
    m_splash = std::make_unique<TForm_pc_start>();
    m_main = std::make_unique<TForm_windows_main>();
    QStringList messages;
    bool placedWhenTold = false;
    m_main->setMessageHook([&](const QString &text) {
        messages << text;
        placedWhenTold = m_main->y() >= 0;
    });
    m_main->setSettingsFolder(missing);
    m_main->setSplash(m_splash.get());
    m_splash->setMainWindow(m_main.get());
    m_splash->show();
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(messages.first(), QStringLiteral("设置无法保存到 %1/AppInfo.ini，登录信息和所选科目不会被记住。").arg(missing));
    QVERIFY(placedWhenTold);
    m_main->web()->chrmfmx_grzxJsdialog(m_main->web()->chrmfmx_grzx, QStringLiteral("u\np\ntrue")); // another refused write
    QCOMPARE(messages.size(), 1);
}

// The client's message boxes and edit menus speak Chinese like the rest of
// the window.
void TestMainWindow::qtTextsInChinese()
{
    QVERIFY(InstallChineseTranslations());
    QMessageBox information(QMessageBox::Information, QString(), QStringLiteral("删除失败！"), QMessageBox::Ok);
    QCOMPARE(information.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    QMessageBox question(QMessageBox::Question, QString(), QStringLiteral("发现新版本，是否升级到新版本？"),
                         QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(question.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    QCOMPARE(question.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
}

// The window's boxes: the same texts, Chinese buttons and modality, in the
// client's look; answered here with the keyboard.
void TestMainWindow::messageBoxesInTheClientsLook()
{
    QVERIFY(InstallChineseTranslations());
    QStringList seen;
    auto answerWith = [&](Qt::Key key) {
        QTimer::singleShot(0, this, [&, key] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->objectName(), QStringLiteral("ClientMessageBox"));
            QVERIFY(box->styleSheet().contains(QStringLiteral("#328BE5")));
            for (QAbstractButton *b : box->buttons())
                seen << b->text();
            seen << box->text();
            QTest::keyClick(box, key);
        });
    };
    answerWith(Qt::Key_Return);
    m_main->ShowMessage(QStringLiteral("删除失败！"));
    QCOMPARE(seen, (QStringList{QStringLiteral("确定"), QStringLiteral("删除失败！")}));
    seen.clear();
    answerWith(Qt::Key_Return); // 是 is the default
    QVERIFY(ShowClientMessage(m_main.get(), MessageKind::Question, AppConfig::ProductName,
                              QStringLiteral("发现新版本，是否升级到新版本？")));
    QVERIFY(seen.contains(QStringLiteral("是(&Y)")) && seen.contains(QStringLiteral("否(&N)")));
    answerWith(Qt::Key_Escape);
    QVERIFY(!ShowClientMessage(m_main.get(), MessageKind::Question, AppConfig::ProductName,
                               QStringLiteral("发现新版本，是否升级到新版本？")));
}

void TestMainWindow::longMessageShownWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("short") << QStringLiteral("删除失败！");
    QTest::newRow("settings not saved, deep folder")
        << QStringLiteral("设置无法保存到 /home/zhangsan/下载/岚舟题库客户端-便携版/another-rather-long-folder-name/"
                          "QuillmoorSettingsFolderThatDoesNotExist/AppInfo.ini，登录信息和所选科目不会被记住。");
    QTest::newRow("one very long folder name")
        << QStringLiteral("设置无法保存到 /tmp/%1/AppInfo.ini，登录信息和所选科目不会被记住。").arg(QString(20, QLatin1Char('Q')).repeated(8));
}

// However long, the text is shown whole: the box stays on the screen and its
// label wraps the text (long paths included) into lines that fit in it.
void TestMainWindow::longMessageShownWhole()
{
    QFETCH(QString, text);
    QString shown;
    QRect need;
    QRect room;
    bool wraps = false;
    QRect box;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        auto *messageBox = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(messageBox);
        const auto *label = messageBox->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        shown = label->text();
        wraps = label->wordWrap();
        room = label->contentsRect();
        need = QFontMetrics(label->font())
                   .boundingRect(QRect(0, 0, room.width(), 100000), int(label->alignment()) | Qt::TextWordWrap, shown);
        box = messageBox->frameGeometry();
        QTest::keyClick(messageBox, Qt::Key_Return);
    });
    ShowClientMessage(m_main.get(), MessageKind::Information, AppConfig::ProductName, text);
    shown.remove(QChar(0x200B)); // break opportunities only
    QCOMPARE(shown, text);
    QVERIFY(m_main->screen()->availableGeometry().contains(box));
    QVERIFY(box.width() >= 260);
    if (need.width() > room.width() || need.height() > room.height() || (!wraps && text.size() > 20))
        QFAIL(qPrintable(QStringLiteral("text needs %1x%2, label has %3x%4, wraps: %5")
                             .arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height()).arg(wraps)));
}

// The about page by the keyboard: the overlay takes the focus, Tab stays
// in it, Escape closes it like its close button; the entries name their
// shortcuts.
void TestMainWindow::overlayIsADialogForTheKeyboard()
{
    m_main->activateWindow();
    QTRY_VERIFY(m_main->isActiveWindow());
    QTest::mouseClick(control("Image_More"), Qt::LeftButton);
    clickMenuItem("ListBoxItem3");
    QWidget *overlay = control("TreeView_pop");
    QVERIFY(overlay->isVisible());
    QVERIFY(overlay->isAncestorOf(QApplication::focusWidget()));
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(overlay->isAncestorOf(QApplication::focusWidget()),
                 qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none")));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!overlay->isVisible());

    QCOMPARE(control("Image_home")->toolTip(), QStringLiteral("首页 (Ctrl+1)"));
    QCOMPARE(control("Label_stcz")->toolTip(), QStringLiteral("试题查找 (Ctrl+0)"));
    QCOMPARE(control("Layout_grzx")->toolTip(), QStringLiteral("个人中心 (Ctrl+-)"));
    QCOMPARE(control("Layout_grzx")->focusPolicy(), Qt::TabFocus);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
