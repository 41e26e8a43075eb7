#include "app/tform_windows_main.h"

#include "app/requestport.h"
#include "app/updatechecker.h"
#include "core/server/session.h"
#include "core/server/tclientmodule1.h"
#include "core/settings/appconfig.h"
#include "core/settings/appinfo.h"
#include "core/settings/inifile.h"
#include "core/web/pageevents.h"
#include "pages/aboutpage.h"
#include "pages/noteeditor.h"
#include "pages/page.h"
#include "pages/subjectchooser.h"
#include "web/tchromium.h"
#include "web/webshell.h"
#include "widgets/busyindicator.h"
#include "widgets/elidedtext.h"
#include "widgets/messagebox.h"
#include "widgets/moremenu.h"
#include "widgets/popup.h"
#include "widgets/timage.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QApplication>
#include <QMouseEvent>
#include <QWindow>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QEventLoop>
#include <QFileInfo>

#include <cmath>

namespace {

// Rounds to the nearest whole number, halves to even.
int roundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

// Ends a window drag on any button release or Escape anywhere in the
// application: the release of a press that started the drag may be taken by
// another control (a menu item that opened a page), and a drag that never
// ends makes the window follow the pointer.  Installed only while dragging.
class DragEnd : public QObject
{
public:
    DragEnd(std::function<void()> end, QObject *parent) : QObject(parent), m_end(std::move(end)) {}

    void arm() { qApp->installEventFilter(this); }
    void disarm() { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        const bool ends = type == QEvent::MouseButtonRelease || type == QEvent::ApplicationDeactivate ||
                          (type == QEvent::KeyPress &&
                           static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape);
        if (ends)
            m_end();
        return false;
    }

private:
    std::function<void()> m_end;
};

} // namespace

TForm_windows_main::TForm_windows_main(QWidget *parent) : QWidget(parent), m_session(new TSession(this))
{
    m_session->setSettingsFolder(QCoreApplication::applicationDirPath());
    buildFrame();
    ColorBox1->resize(width(), 120);
    FormResize();
    // The last child, so the last to go: the parts made since refer to it.
    m_session->setParent(nullptr);
    m_session->setParent(this);
}

TForm_windows_main::~TForm_windows_main()
{
    // The browsers must be gone before the profile they use, and the pages
    // that hold them before the web shell.
    delete m_web;
}

void TForm_windows_main::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startOnce();
}

void TForm_windows_main::startOnce()
{
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TForm_windows_main::FormShow()
{
    // The subject list is needed once a user has signed in: it is built
    // once the sign-in page has loaded (or failed to), out of its way.  The
    // subject chooser builds it itself if it is asked for before.
    connect(m_web->chrmfmx_grzx, &TChromium::loadEnd, this, &TForm_windows_main::LoadSubjectList,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    m_busy->hide();
    m_busy->setWaitHint();
    isDown = false;
    m_session->setNowUser(false);
    m_session->setClose(false);
    isFirst = false;
    m_session->setUserId(-1);
    m_session->setTestAppId(-1);
    m_session->setTestNum(QString());
    setNavBackground(QStringLiteral("home"), true);
    OldNavName = QStringLiteral("home");
    m_session->chapterRefresh().reset(); // no chapter built yet
    Layout_homeClick(navIcon(QStringLiteral("grzx")));
    // The sign-in page is on its way; nothing needs the server before the
    // user has signed in on it, and a slow server must not hold up the
    // window: it is connected off this thread.
    m_session->ensureModule()->ConnectAppServerInBackground();
    Label_title->setText(AppConfig::ProductName);
    ShowStatusLine(QStringLiteral("0"));
    m_about->showVersionInfo();
    try {
        SaveExePath(appInfoFile(), QCoreApplication::applicationFilePath());
    } catch (const IniWriteError &) {
        // A folder without write permission: the start goes on, and the
        // user hears of it once the window stands on the screen.
        SettingsNotSaved();
    }
    isFirst = true;
}

void TForm_windows_main::LoadSubjectList()
{
    if (!m_session->AppListArr().appid.isEmpty() || m_session->isClose())
        return; // built already (the subject chooser asked for it first)
    bool ThreadAppFlg = false;
    GetInterfaceData(ThreadAppFlg, QStringLiteral("AppList"));
    if (!m_session->AppListArr().appid.isEmpty())
        m_chooser->BuildAppTree();
}

void TForm_windows_main::SettingsNotSaved()
{
    if (m_settingsWarned)
        return;
    m_settingsWarned = true;
    const QString text = QStringLiteral("设置无法保存到 %1，登录信息和所选科目不会被记住。").arg(appInfoFile());
    if (!isFirst) {
        // The start sequence runs while the window stands above the screen;
        // the message waits until it has been placed.
        QTimer::singleShot(0, this, [this, text] { ShowMessage(text); });
        return;
    }
    ShowMessage(text);
}

void TForm_windows_main::ShowStatusLine(const QString &testNum)
{
    SetElidedText(lbl_info, MakeStatusLine(testNum));
    layoutFrame();
}

void TForm_windows_main::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A drop-down left open would no longer stand under its button.
    HideMoreMenu();
    FormResize();
}

void TForm_windows_main::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    HideMoreMenu();
}

void TForm_windows_main::FormResize()
{
    ColorBox1->resize(ColorBox1->width(), width() > 1050 ? 120 : 130);
    layoutFrame();
}

void TForm_windows_main::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery: every waiting loop stops at its next turn, and a
    // download under way ends now.
    m_session->setClose(true);
    m_update->cancel();
    Q_EMIT closeRequested();
    event->accept();
    // FormClose: the splash window is the application's main form.
    if (m_splash)
        m_splash->close();
    Q_EMIT formClosed();
}

void TForm_windows_main::HideMoreMenu()
{
    ColorBox5->hide();
}

void TForm_windows_main::Image_CloseClick()
{
    HideMoreMenu();
    close();
}

void TForm_windows_main::Image_MaxClick()
{
    Timer1->stop();
    HideMoreMenu();
    if (isMinimized())
        return;
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void TForm_windows_main::Image_MinClick()
{
    HideMoreMenu();
    showMinimized();
}

void TForm_windows_main::Image_MoreClick()
{
    ColorBox5->show();
    ColorBox5->raise();
}

bool TForm_windows_main::isDragSurface(QPointF localPos) const
{
    // Presses that a child lets through (a more-menu item, an entry's label)
    // reach the drag area too; only the band itself and the empty parts of
    // the title bar and of the navigation strip drag the window.
    const QWidget *hit = Image_Nav_Bg->childAt(localPos.toPoint());
    return !hit || hit == Layout_Top || hit == Label_title || hit == Layout2 ||
           hit == HorzScrollBox_nav || hit == HorzScrollBox_nav->viewport() ||
           hit == HorzScrollBox_nav->widget();
}

void TForm_windows_main::Image_Nav_BgMouseDown(QPointF localPos)
{
    if (!isDragSurface(localPos))
        return;
    yX = static_cast<float>(localPos.x());
    yY = static_cast<float>(localPos.y());
    HideMoreMenu();
    // The move starts once the pointer has gone the drag distance, so that a
    // double-click on the band still reaches the window.
    m_dragPending = true;
    if (!m_dragEnd)
        m_dragEnd = new DragEnd([this] { endDrag(); }, this);
    static_cast<DragEnd *>(m_dragEnd)->arm();
}

void TForm_windows_main::dragMoved(QPointF localPos)
{
    if (!m_dragPending)
        return;
    if ((localPos - QPointF(yX, yY)).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragPending = false;
    // The platform moves the window (it also snaps and tiles it); where it
    // cannot, the window follows the pointer itself.  A Wayland client can
    // neither place its window nor read the pointer outside it, so there
    // the platform's move is the only one.
    ++m_systemMoveRequests;
    if (QWindow *window = windowHandle(); window && window->startSystemMove()) {
        endDrag();
        return;
    }
    Timer1->start();
}

void TForm_windows_main::endDrag()
{
    m_dragPending = false;
    Timer1->stop();
    if (m_dragEnd)
        static_cast<DragEnd *>(m_dragEnd)->disarm();
}

void TForm_windows_main::Image_Nav_BgMouseUp()
{
    endDrag();
}

void TForm_windows_main::Timer1Timer()
{
    const QPoint pointer = QCursor::pos();
    move(roundHalfEven(pointer.x() - double(yX)), roundHalfEven(pointer.y() - double(yY)));
}

void TForm_windows_main::Image_CloseMouseDown(TImage *sender)
{
    if (!isDown) {
        sender->move(sender->x(), sender->y() + 1);
        isDown = true;
    }
    Timer1->stop();
}

void TForm_windows_main::Image_MoreMouseUp(TImage *sender)
{
    if (isDown) {
        sender->move(sender->x(), sender->y() - 1);
        isDown = false;
    }
    Timer1->stop();
}

void TForm_windows_main::Image_CloseMouseLeave(TImage *sender)
{
    if (isDown) {
        sender->move(sender->x(), sender->y() - 1);
        isDown = false;
    }
}

void TForm_windows_main::Timer_Hide_Form_pc_startTimer()
{
    Timer_Hide_Form_pc_start->stop();
    if (m_splash)
        m_splash->hide();
}

bool TForm_windows_main::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Image_Nav_Bg) {
        if (event->type() == QEvent::MouseMove)
            dragMoved(static_cast<QMouseEvent *>(event)->position());
        return QWidget::eventFilter(watched, event);
    }
    // Clicks on the status bar, the page area or the navigation strip close
    // the more-menu.
    if (event->type() == QEvent::MouseButtonPress)
        HideMoreMenu();
    return QWidget::eventFilter(watched, event);
}

void TForm_windows_main::ShowMessage(const QString &text)
{
    if (m_messageHook) {
        m_messageHook(text);
        return;
    }
    ShowClientMessage(this, MessageKind::Information, AppConfig::ProductName, text);
}

void TForm_windows_main::setMessageHook(std::function<void(const QString &)> hook)
{
    m_messageHook = hook;
    m_update->setMessageHook(std::move(hook));
}

// --- sign-in --------------------------------------------------------------------

// A user signed in on the personal centre page.  The pages built for
// another subject (a user who signed out before), or with another user's
// statistics, are built again; a subject chosen in the chooser clears them
// there.  Without a subject in the marker the user's remembered subject
// is taken, or the chooser opens.
void TForm_windows_main::handleSignIn(const SignInMarker &marker)
{
    TSession &s = *m_session;
    const qint32 subjectBefore = s.TestAppId();
    const bool otherUser = marker.userId != m_lastSignedInUser;
    m_lastSignedInUser = marker.userId;
    if (otherUser)
        s.chapterRefresh().otherUserSignedIn();
    const auto forgetPagesOfOthers = [&] {
        if (otherUser || s.TestAppId() != subjectBefore)
            forgetSubjectPages();
    };
    s.setUserId(marker.userId);
    s.setTestAppId(marker.appId);
    s.setTestAppName(marker.appName);
    s.setTestAppEName(QString());
    const QString file = appInfoFile();
    const QString section = QString::number(s.UserId());
    if (s.TestAppId() == -1) {
        if (QFileInfo::exists(file)) {
            const UserApp app = LoadUserApp(file, section);
            s.setTestAppId(app.testAppId);
            s.setTestAppName(app.testAppName);
            s.setTestAppEName(app.testAppEName);
            s.setTestNum(app.testNum);
            if (s.TestAppId() <= 0) {
                s.setNowUser(true);
                m_chooser->MenuItem3Click();
            } else {
                forgetPagesOfOthers();
                Label_title->setText(AppConfig::ProductName + QLatin1Char('-') + s.TestAppName());
                Layout_homeClick(navIcon(QStringLiteral("home")));
            }
        } else {
            s.setNowUser(true);
            m_chooser->MenuItem3Click();
        }
    } else {
        if (s.AppListArr().appid.isEmpty() && s.TestNum().isEmpty()) {
            s.setTestNum(QStringLiteral("0"));
            QEventLoop pause;
            QTimer::singleShot(100, &pause, &QEventLoop::quit);
            pause.exec();
            bool ThreadAppFlg = false;
            GetInterfaceData(ThreadAppFlg, QStringLiteral("AppList"));
        }
        const qsizetype row = s.AppListArr().appid.indexOf(QString::number(s.TestAppId()));
        if (row >= 0)
            s.setTestNum(s.AppListArr().testnum.value(row));
        try {
            SaveUserApp(file, section, QString::number(s.TestAppId()), s.TestNum(), s.TestAppEName(),
                        s.TestAppName());
        } catch (const IniWriteError &) {
            // The subject is only not remembered for the next sign-in.
            SettingsNotSaved();
        }
        forgetPagesOfOthers();
        Label_title->setText(AppConfig::ProductName + QLatin1Char('-') + s.TestAppName());
        Layout_homeClick(navIcon(QStringLiteral("home")));
    }
    ShowStatusLine(s.TestNum());
}

// A subject was chosen in the chooser.
void TForm_windows_main::showSubject()
{
    ShowStatusLine(m_session->TestNum());
    Label_title->setText(AppConfig::ProductName + QLatin1Char('-') + m_session->TestAppName());
    forgetSubjectPages();
}

void TForm_windows_main::forgetSubjectPages()
{
    for (TPage *page : std::as_const(m_pages))
        page->forgetSubject();
}

// --- requests and their timing ---------------------------------------------------

bool TForm_windows_main::GetInterfaceData(bool &flag, const QString &FunctionName, const QString &DeleteId)
{
    return m_requests->GetInterfaceData(flag, FunctionName, DeleteId);
}

void TForm_windows_main::setClientModule(std::shared_ptr<TClientModule1> module)
{
    m_session->setClientModule(std::move(module));
}

std::shared_ptr<TClientModule1> TForm_windows_main::clientModule() const
{
    return m_session->clientModule();
}

void TForm_windows_main::setSettingsFolder(const QString &folder)
{
    m_session->setSettingsFolder(folder);
}

QString TForm_windows_main::settingsFolder() const
{
    return m_session->SettingsFolder();
}

QString TForm_windows_main::appInfoFile() const
{
    return m_session->appInfoFile();
}

bool TForm_windows_main::closing() const
{
    return m_session->isClose();
}

void TForm_windows_main::setRequestTiming(const RequestTiming &timing)
{
    m_requests->setRequestTiming(timing);
}

void TForm_windows_main::setNoteSaveTiming(const NoteSaveTiming &timing)
{
    m_noteEditor->setNoteSaveTiming(timing);
}

void TForm_windows_main::setShowLoadingPage(bool show)
{
    m_web->setShowLoadingPage(show);
}

void TForm_windows_main::setPageLoadLimit(int ms)
{
    m_busy->setPageLoadLimit(ms);
}
