#pragma once

// The main window: a borderless frame with its own title bar, the
// navigation strip with the more-menu, the page control, the status line
// and the popup overlay.  It holds the client's state, builds the pages and
// wires them together: a page asks for a page change by signal, and the
// navigation handler decides with its three gates (busy, signed in, subject
// chosen).  Each page lives in its own class in pages/ (web/ for the pages
// of the service); the web shell, the request port, the busy indicator and
// the update check are their own classes as well.  What the parts share is
// the session; the window keeps only its own fields.

#include "core/server/notesave.h"
#include "core/server/requestrunner.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QStatusBar;
class QTimer;
class TAboutPage;
class TBusyIndicator;
class TClientModule1;
class TImage;
class TMoreMenu;
class TNoteEditor;
class TPage;
class TPopup;
class TRequestPort;
class TSession;
class TSubjectChooser;
class TUpdateChecker;
class TWebShell;
struct SignInMarker;

class TForm_windows_main : public QWidget
{
    Q_OBJECT
public:
    explicit TForm_windows_main(QWidget *parent = nullptr);
    ~TForm_windows_main() override;

    // The user, the subject and what else the parts share.
    TSession &session() const { return *m_session; }
    // Where AppInfo.ini lives; the executable's folder unless overridden.
    void setSettingsFolder(const QString &folder);
    QString settingsFolder() const;
    QString appInfoFile() const;
    // The window is closing: every wait for a request ends.
    bool closing() const;
    // The start sequence has finished.
    bool startFinished() const { return isFirst; }
    QString oldNavName() const { return OldNavName; }
    bool pictureDown() const { return isDown; }

    // --- the frame ------------------------------------------------------------
    void FormShow();
    // The subject list and its tree for the subject chooser.
    void LoadSubjectList();
    // Runs the start sequence (FormShow) once: at the first show, or before
    // it where the window is shown only once the sequence has ended.
    void startOnce();
    void FormResize();
    void Image_CloseClick();
    void Image_MaxClick();
    void Image_MinClick();
    void Image_MoreClick();
    bool isDragSurface(QPointF localPos) const;
    void Image_Nav_BgMouseDown(QPointF localPos);
    void Image_Nav_BgMouseUp();
    void Timer1Timer();
    // Window moves the platform was asked to carry out (a press on the
    // drag surface dragged past the drag distance).
    int systemMoveRequests() const { return m_systemMoveRequests; }
    void Image_CloseMouseDown(TImage *sender);
    void Image_MoreMouseUp(TImage *sender);
    void Image_CloseMouseLeave(TImage *sender);
    void Timer_Hide_Form_pc_startTimer();
    void HideMoreMenu();
    // Tells the user, once per run, that AppInfo.ini cannot be written.
    void SettingsNotSaved();
    // The status line with a question count.
    void ShowStatusLine(const QString &testNum);
    // Information boxes; tests take the text instead of a modal box.
    void ShowMessage(const QString &text);
    void setMessageHook(std::function<void(const QString &)> hook);
    // The splash window that Timer_Hide_Form_pc_start hides and that closes
    // with this window.
    void setSplash(QWidget *splash) { m_splash = splash; }

    // --- navigation -------------------------------------------------------------
    void Layout_homeClick(QObject *sender);
    void Image_homeMouseEnter(QObject *sender);
    void Image_homeMouseLeave(QObject *sender);
    // The icon of a navigation entry ("Image_" + name), the sender the
    // program's own page changes use.
    TImage *navIcon(const QString &name) const;

    // --- the parts the pages share ------------------------------------------------
    TWebShell *web() const { return m_web; }
    TMoreMenu *moreMenu() const { return ColorBox5; }
    TSubjectChooser *subjectChooser() const { return m_chooser; }
    TUpdateChecker *updateCheck() const { return m_update; }
    TBusyIndicator *busyIndicator() const { return m_busy; }

    // Runs a request and shows its outcome on its page (see TRequestPort).
    bool GetInterfaceData(bool &flag, const QString &FunctionName, const QString &DeleteId = {});
    void setClientModule(std::shared_ptr<TClientModule1> module);
    std::shared_ptr<TClientModule1> clientModule() const;
    void setRequestTiming(const RequestTiming &timing);
    void setNoteSaveTiming(const NoteSaveTiming &timing);
    // Off: browsers load without the loading page over them (tests).
    void setShowLoadingPage(bool show);
    // How long a web page may load before the busy indicator gives the
    // navigation back (30 s; tests shorten it).
    void setPageLoadLimit(int ms);

Q_SIGNALS:
    // The window was asked to close; waiting requests stop waiting.
    void closeRequested();
    // The window has closed; the splash window closes with it.
    void formClosed();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildFrame();
    void buildTitleBar();
    void buildStatusBar();
    void buildTimers();
    void buildPages();
    void buildNavigation();
    void buildKeyboard();
    void buildTitleBarKeys();
    void openMoreMenuByKeyboard();
    void layoutFrame();
    // Places the navigation entries so that all fit a strip of this width.
    void layoutNavigation(int stripWidth);
    void addPage(TPage *page);
    void SwitchPage(const QString &name);
    void setNavBackground(const QString &name, bool highlighted);
    void handleSignIn(const SignInMarker &marker);
    void showSubject();
    void forgetSubjectPages();

    // The pointer position inside the drag area when a window drag began.
    float yX = 0;
    float yY = 0;
    // The navigation entry marked as the current page.
    QString OldNavName;
    // A pressable picture is drawn pressed.
    bool isDown = false;
    // The start sequence has finished.
    bool isFirst = false;

    TSession *m_session;
    QWidget *m_splash = nullptr;
    bool m_shown = false;
    bool m_settingsWarned = false;
    qint32 m_lastSignedInUser = -1; // the user the pages were built for
    std::function<void(const QString &)> m_messageHook;
    QObject *m_dragEnd = nullptr; // ends a window drag on any release
    // A press on the drag surface that has not moved the drag distance yet.
    bool m_dragPending = false;
    int m_systemMoveRequests = 0;
    void dragMoved(QPointF localPos);
    void endDrag();

    // The frame.
    TImage *Image_bg = nullptr;
    QWidget *ColorBox1 = nullptr;
    QWidget *ColorBox2 = nullptr;
    QWidget *ColorBox3 = nullptr;
    TImage *Image_Nav_Bg = nullptr;
    QWidget *Layout_Top = nullptr;
    QLabel *Label_title = nullptr;
    QWidget *Layout2 = nullptr;
    QScrollArea *HorzScrollBox_nav = nullptr;
    TMoreMenu *ColorBox5 = nullptr;
    TImage *Image2 = nullptr;
    QStackedWidget *tbc_Client = nullptr;
    TImage *img_navimage_bg = nullptr;
    TImage *img_navimage_kongbg = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *lbl_info = nullptr;
    TPopup *TreeView_pop = nullptr;
    TAboutPage *m_about = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *Timer_Hide_Form_pc_start = nullptr;

    // The parts and the pages.
    TBusyIndicator *m_busy = nullptr;
    TRequestPort *m_requests = nullptr;
    TWebShell *m_web = nullptr;
    TUpdateChecker *m_update = nullptr;
    TSubjectChooser *m_chooser = nullptr;
    TNoteEditor *m_noteEditor = nullptr;
    QHash<QString, TPage *> m_pages; // by navigation name

    friend class TForm_pc_start;
};
