// Construction of the main window's controls: frame, title bar, pages,
// status line, more-menu and popup overlay.

#include "app/tform_windows_main.h"

#include "app/requestport.h"
#include "app/updatechecker.h"
#include "core/server/session.h"
#include "core/settings/appconfig.h"
#include "core/web/weburls.h"
#include "pages/aboutpage.h"
#include "pages/chapterpage.h"
#include "pages/favouritespage.h"
#include "pages/guidepage.h"
#include "pages/homepage.h"
#include "pages/mockexampage.h"
#include "pages/noteeditor.h"
#include "pages/notespage.h"
#include "pages/searchpage.h"
#include "pages/subjectchooser.h"
#include "pages/webpage.h"
#include "pages/wrongquestionspage.h"
#include "web/webshell.h"
#include "widgets/accessibility.h"
#include "widgets/busyindicator.h"
#include "widgets/fonts.h"
#include "widgets/moremenu.h"
#include "widgets/popup.h"
#include "widgets/timage.h"

#include <QDesktopServices>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

namespace {

// Opened by the more-menu's shop item through QDesktopServices, which hands it to the system's
// default browser.
const QString kShopUrl = QStringLiteral("https://shop.quillmoor.cn/");

// The size the window is built at; buildFrame opens it at 1280 × 720, and layoutFrame keeps the
// title, status and strip heights below fixed at any window size.
constexpr int kDesignWidth = 1280;
constexpr int kDesignHeight = 720;
constexpr int kTitleHeight = 35;
constexpr int kStatusHeight = 22;
constexpr int kNavTop = 29;
constexpr int kNavHeight = 100;
// The more-menu stands at x 1032 of the 1278-pixel strip, anchored to its
// right edge.
constexpr int kMenuRightGap = (kDesignWidth - 2) - 1032 - TMoreMenu::kWidth;


// With no picture the control is left without a setPicture call, as img_navimage_kongbg is; that
// control's picture then serves as the plain background of the navigation entries.
TImage *makeImage(QWidget *parent, const QString &name, const QString &picture = QString())
{
    auto *image = new TImage(parent);
    image->setObjectName(name);
    if (!picture.isEmpty())
        image->setPicture(picture);
    return image;
}

// Appends an empty, named page to the end of the stack, which becomes its parent.
QWidget *makePage(QStackedWidget *pages, const QString &name)
{
    auto *page = new QWidget(pages);
    page->setObjectName(name);
    pages->addWidget(page);
    return page;
}

} // namespace

// The order matters: TreeView_pop and m_busy must exist before m_requests, and all three before
// buildPages, because the pages, the subject chooser and the note editor hold references to them.
// buildKeyboard comes last because it looks up the navigation entries and title-bar pictures by
// object name and uses the popup.
void TForm_windows_main::buildFrame()
{
    InstallAccessibility();
    setObjectName(QStringLiteral("Form_windows_main"));
    setWindowTitle(AppConfig::ProductName);
    // The title bar built below, with its four pictures, drag and double-click, stands in for the
    // platform's frame.
    setWindowFlag(Qt::FramelessWindowHint);
    // A palette, not a style sheet: a sheet on the window would make every
    // control of every page go through the style-sheet style.
    SetBackground(this, QColor(0x46, 0x82, 0xB4));
    setMinimumSize(800, 500);

    // Everything below hangs from Image_bg, except the popup and the busy indicator, which are
    // children of the window so that layoutFrame can spread them over the whole frame.
    Image_bg = makeImage(this, QStringLiteral("Image_bg"), QStringLiteral(":/images/window_bg.svg"));
    Image_bg->setCover(true);

    // ColorBox1 is the band that holds the title bar and the navigation strip; layoutFrame reads
    // its height rather than setting it, and that height decides where the pages begin.
    ColorBox1 = MakeColourBox(Image_bg, QStringLiteral("ColorBox1"), QStringLiteral("#328BE5"));
    Image_Nav_Bg = makeImage(ColorBox1, QStringLiteral("Image_Nav_Bg"),
                             QStringLiteral(":/images/nav_band.svg"));
    Image_Nav_Bg->setCover(true);
    // Two one-pixel lines that layoutFrame puts at the bottom of the band.
    ColorBox2 = MakeColourBox(ColorBox1, QStringLiteral("ColorBox2"), QStringLiteral("#346AA2"));
    ColorBox3 = MakeColourBox(ColorBox1, QStringLiteral("ColorBox3"), QStringLiteral("#FFFFFF"));

    buildTitleBar();

    HorzScrollBox_nav = new QScrollArea(Image_Nav_Bg);
    HorzScrollBox_nav->setObjectName(QStringLiteral("HorzScrollBox_nav"));
    HorzScrollBox_nav->setFrameShape(QFrame::NoFrame);
    HorzScrollBox_nav->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HorzScrollBox_nav->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The third selector reaches the content widget inside the viewport, so the band picture shows
    // through both the scroll area and the entries' container.
    HorzScrollBox_nav->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *navContent = new QWidget;
    navContent->setObjectName(QStringLiteral("HorzScrollBox_nav_content"));
    // Only a starting minimum; layoutNavigation replaces it with the width the entries need.
    navContent->setMinimumSize(945, 90);
    HorzScrollBox_nav->setWidget(navContent);
    // The window's eventFilter sees the events of the strip and its content.
    HorzScrollBox_nav->installEventFilter(this);
    navContent->installEventFilter(this);
    // Its entries take the focus; a screen reader finds them and the
    // more-menu (a child of the strip, beside its view) in it.
    HorzScrollBox_nav->setFocusPolicy(Qt::NoFocus);
    HorzScrollBox_nav->setAccessibleName(QStringLiteral("导航"));
    SetAccessibleContainer(HorzScrollBox_nav, QAccessible::PageTabList);

    buildNavigation();
    // A child of the scroll area rather than of its content, so the menu does not scroll with the
    // entries; layoutFrame places it and raises it above them.
    ColorBox5 = new TMoreMenu(HorzScrollBox_nav);

    Image2 = makeImage(Image_bg, QStringLiteral("Image2"), QStringLiteral(":/images/page_bg.svg"));
    Image2->setCover(true);
    tbc_Client = new QStackedWidget(Image_bg);
    tbc_Client->setObjectName(QStringLiteral("tbc_Client"));
    // The page stack's events pass through the window's eventFilter as well.
    tbc_Client->installEventFilter(this);

    buildStatusBar();
    TreeView_pop = new TPopup(this);
    // The about page lives on the popup's page tbtm_gyrj, the page the more-menu's about item
    // selects.
    m_about = new TAboutPage(TreeView_pop->page("tbtm_gyrj"));
    m_busy = new TBusyIndicator(this);
    m_requests = new TRequestPort(*m_session, *m_busy, this);
    buildPages();
    // When the popup hands the focus back, it goes to the first control of the current page. The
    // practice page and TabItem_res are plain widgets, so for them qobject_cast yields null and no
    // control is focused.
    TreeView_pop->setFocusFallback([this] {
        if (auto *page = qobject_cast<TPage *>(tbc_Client->currentWidget()))
            page->focusFirstControl();
    });

    buildTimers();
    buildKeyboard();
    // Starts at the design size, 1000 pixels above the top of the screen.
    setGeometry(0, -1000, kDesignWidth, kDesignHeight);
}

void TForm_windows_main::buildStatusBar()
{
    StatusBar1 = new QStatusBar(Image_bg);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    // The selector names the bar by object name, so the rule matches the bar only; lbl_info gets
    // its own sheet.
    StatusBar1->setStyleSheet(
        QStringLiteral("#StatusBar1 { background: #EEF3F8; border-top: 1px solid #C9D6E3; }"));
    lbl_info = new QLabel(StatusBar1);
    lbl_info->setObjectName(QStringLiteral("lbl_info"));
    lbl_info->setWordWrap(false);
    lbl_info->setAlignment(Qt::AlignCenter);
    lbl_info->setStyleSheet(QStringLiteral("color: grey;"));
    // The window's eventFilter sees the events of the status line and its label.
    StatusBar1->installEventFilter(this);
    lbl_info->installEventFilter(this);
}

// The drag timer, the splash timer and the update check's timer.
void TForm_windows_main::buildTimers()
{
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // With a 1 ms interval a timer fires about as often as the event loop allows once started;
    // neither timer is started here.
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &TForm_windows_main::Timer1Timer);
    Timer_Hide_Form_pc_start = new QTimer(this);
    Timer_Hide_Form_pc_start->setObjectName(QStringLiteral("Timer_Hide_Form_pc_start"));
    Timer_Hide_Form_pc_start->setInterval(1);
    connect(Timer_Hide_Form_pc_start, &QTimer::timeout, this,
            &TForm_windows_main::Timer_Hide_Form_pc_startTimer);
    // The lambda reads the session's client module each time it runs, not once at construction.
    m_update = new TUpdateChecker(*m_session, this, [this] { return m_session->clientModule(); });
}

void TForm_windows_main::buildTitleBar()
{
    // Layout_Top covers the top kTitleHeight pixels of the band: the title on the left and
    // Layout2, 328 pixels wide, holding the buttons on the right.
    Layout_Top = new QWidget(Image_Nav_Bg);
    Layout_Top->setObjectName(QStringLiteral("Layout_Top"));
    Label_title = new QLabel(Layout_Top);
    Label_title->setObjectName(QStringLiteral("Label_title"));
    QFont titleFont(QStringLiteral("微软雅黑"));
    titleFont.setPixelSize(14);
    titleFont.setBold(true);
    Label_title->setFont(titleFont);
    Label_title->setStyleSheet(QStringLiteral("color: white;"));
    Label_title->setContentsMargins(10, 0, 0, 0);
    Label_title->setText(AppConfig::ProductName);

    Layout2 = new QWidget(Layout_Top);
    Layout2->setObjectName(QStringLiteral("Layout2"));
    // One row per title-bar button: its x and width inside Layout2 (height is always 27), its
    // tooltip and the member run on a click.
    struct Button
    {
        const char *name;
        const char *picture;
        int x;
        int width;
        const char *tip;
        void (TForm_windows_main::*click)();
    };
    const Button buttons[] = {
        {"Image_More", ":/images/title_more.svg", 194, 37, "更多", &TForm_windows_main::Image_MoreClick},
        {"Image_Min", ":/images/title_min.svg", 230, 31, "最小化", &TForm_windows_main::Image_MinClick},
        {"Image_Max", ":/images/title_max.svg", 260, 31, "最大化", &TForm_windows_main::Image_MaxClick},
        {"Image_Close", ":/images/title_close.svg", 290, 39, "关闭", &TForm_windows_main::Image_CloseClick},
    };
    for (const Button &b : buttons) {
        TImage *image = makeImage(Layout2, QLatin1String(b.name), QLatin1String(b.picture));
        image->setGeometry(b.x, 0, b.width, 27);
        image->setCursor(Qt::PointingHandCursor);
        image->setToolTip(QString::fromUtf8(b.tip));
        // All four buttons share the press, release and leave handlers, which receive the picture
        // itself as sender; only the clicked handler differs per button.
        connect(image, &TImage::mouseDown, this, [this, image] { Image_CloseMouseDown(image); });
        connect(image, &TImage::mouseUp, this, [this, image] { Image_MoreMouseUp(image); });
        connect(image, &TImage::mouseLeft, this, [this, image] { Image_CloseMouseLeave(image); });
        connect(image, &TImage::clicked, this, b.click);
    }

    // A press on the band may begin a window drag; the event filter follows the moves while
    // pressed, the release ends it, and a double-click toggles maximise as a system title bar
    // would.
    connect(Image_Nav_Bg, &TImage::mouseDown, this, &TForm_windows_main::Image_Nav_BgMouseDown);
    Image_Nav_Bg->installEventFilter(this); // its moves while pressed start a window drag
    connect(Image_Nav_Bg, &TImage::mouseUp, this, &TForm_windows_main::Image_Nav_BgMouseUp);
    connect(Image_Nav_Bg, &TImage::doubleClicked, this, &TForm_windows_main::Image_MaxClick);
}

// The pages of tbc_Client in their order, and the parts they share.
void TForm_windows_main::buildPages()
{
    // The practice page is created before the context because the context carries *m_web, which is
    // built inside it.
    QWidget *practicePage = new QWidget;
    practicePage->setObjectName(QStringLiteral("tbtm_web"));
    m_web = new TWebShell(*m_session, *m_busy, practicePage, this);
    // Bundle every page receives; messages go through ShowMessage, so a message hook set by tests
    // also catches messages from the pages.
    const TPageContext context{*m_session, *m_requests, *m_web, *m_busy,
                               [this](const QString &text) { ShowMessage(text); }};
    // Created ahead of the others but added sixth, so the note editor and the signal connections
    // below can use the pointer.
    auto *notes = new TNotesPage(context, tbc_Client);
    // Stack index follows this order; setCurrentIndex(0) below makes the home page the first one
    // shown.
    addPage(new THomePage(context, tbc_Client));
    addPage(new TGuidePage(context, m_web->chrmfmx_Help, tbc_Client));
    addPage(new TChapterPage(context, tbc_Client));
    addPage(new TMockExamPage(context, tbc_Client));
    addPage(new TRandomPracticePage(context, tbc_Client));
    addPage(notes);
    addPage(new TFavouritesPage(context, tbc_Client));
    addPage(new TWrongQuestionsPage(context, tbc_Client));
    addPage(new TSearchPage(context, tbc_Client));
    // The URL comes from a lambda, so it is built from the subject id current when the lambda
    // runs, not from the id at construction.
    addPage(new TWebPage(QStringLiteral("tbtm_tjfx"), context, m_web->chrmfmx_tjfx,
                         [this] { return StatisticsUrl(m_session->TestAppId()); }, tbc_Client));
    // Added straight to the stack rather than through addPage: it has no entry in m_pages and no
    // navigate connection, so SwitchPage never selects it by name.
    tbc_Client->addWidget(practicePage);
    addPage(new TWebPage(QStringLiteral("tbtm_grzx"), context, m_web->chrmfmx_grzx, [] { return PersonalCentreUrl(); },
                         tbc_Client));
    // TabItem_res is a holder page for two sample pictures: the highlighted and the plain entry
    // background that setNavBackground copies.
    QWidget *res = makePage(tbc_Client, QStringLiteral("TabItem_res"));
    img_navimage_bg = makeImage(res, QStringLiteral("img_navimage_bg"), QStringLiteral(":/images/nav_highlight.svg"));
    img_navimage_bg->setGeometry(0, 0, 80, 88);
    img_navimage_kongbg = makeImage(res, QStringLiteral("img_navimage_kongbg"));
    img_navimage_kongbg->setGeometry(90, 0, 80, 88);
    tbc_Client->setCurrentIndex(0);
    // Queued: a page change may come from a browser's own signal.
    connect(tbc_Client, &QStackedWidget::currentChanged, m_web,
            [this] { m_web->restBrowsersOutside(tbc_Client->currentWidget()); }, Qt::QueuedConnection);

    // The chooser and the note editor are built after the pages; both show themselves in the
    // shared popup.
    m_chooser = new TSubjectChooser(*m_session, *m_requests, *m_web, *TreeView_pop, this);
    m_noteEditor = new TNoteEditor(*m_session, notes->UserNoteArr, *m_busy, *TreeView_pop,
                                   [this](const QString &text) { ShowMessage(text); }, this);
    connect(notes, &TNotesPage::editRequested, m_noteEditor, &TNoteEditor::EditUserNoteClick);
    connect(m_noteEditor, &TNoteEditor::noteSaved, notes, &TNotesPage::noteSaved);
    // Page changes the chooser asks for go through Layout_homeClick with the entry's icon as
    // sender, so the busy, signed-in and subject gates apply as for a click.
    connect(m_chooser, &TSubjectChooser::navigate, this, [this](const QString &name) { Layout_homeClick(navIcon(name)); });
    connect(m_chooser, &TSubjectChooser::subjectChosen, this, &TForm_windows_main::showSubject);
    connect(m_chooser, &TSubjectChooser::settingsNotSaved, this, &TForm_windows_main::SettingsNotSaved);
    connect(ColorBox5, &TMoreMenu::chooseSubjectClicked, m_chooser, &TSubjectChooser::MenuItem3Click);
    connect(ColorBox5, &TMoreMenu::shopClicked, this, [] { QDesktopServices::openUrl(QUrl(kShopUrl)); });
    connect(ColorBox5, &TMoreMenu::aboutClicked, this, [this] {
        TreeView_pop->toggle();
        TreeView_pop->setCurrentPage("tbtm_gyrj");
        TreeView_pop->setTitle(QStringLiteral("关于软件"));
    });
    // A sign-in seen by the web shell goes to handleSignIn; its home and chapter requests take the
    // same gated path as a click on those entries.
    connect(m_web, &TWebShell::signedIn, this, &TForm_windows_main::handleSignIn);
    connect(m_web, &TWebShell::homeRequested, this, [this] { Layout_homeClick(navIcon(QStringLiteral("home"))); });
    connect(m_web, &TWebShell::chaptersRequested, this, [this] { Layout_homeClick(navIcon(QStringLiteral("zjlx"))); });
    connect(m_web, &TWebShell::settingsNotSaved, this, &TForm_windows_main::SettingsNotSaved);
}

void TForm_windows_main::addPage(TPage *page)
{
    // QHash::insert replaces, so a second page with the same navName would take the first's place
    // in m_pages while both stay in the stack.
    tbc_Client->addWidget(page);
    m_pages.insert(page->navName(), page);
    // The page's navigate signal runs through the gated handler; a name without an icon gives a
    // null sender and so an empty name.
    connect(page, &TPage::navigate, this, [this](const QString &name) { Layout_homeClick(navIcon(name)); });
}

// Traced at 1280 × 720: Image_bg is 1278 × 718 at (1, 1), leaving a one-pixel border of window
// colour; the title takes 950 pixels and Layout2 starts at x 950.
void TForm_windows_main::layoutFrame()
{
    const int w = width();
    const int h = height();
    Image_bg->setGeometry(1, 1, w - 2, h - 2);
    const int innerW = Image_bg->width();
    const int innerH = Image_bg->height();
    const int band = ColorBox1->height();
    ColorBox1->setGeometry(0, 0, innerW, band);
    Image_Nav_Bg->setGeometry(0, 0, innerW, band - 2);
    ColorBox2->setGeometry(0, band - 2, innerW, 1);
    ColorBox3->setGeometry(0, band - 1, innerW, 1);
    Layout_Top->setGeometry(0, 0, innerW, kTitleHeight);
    Label_title->setGeometry(0, 0, innerW - 328, kTitleHeight);
    Layout2->setGeometry(innerW - 328, 0, 328, kTitleHeight);
    HorzScrollBox_nav->setGeometry(0, kNavTop, innerW, kNavHeight);
    layoutNavigation(innerW);
    // innerW − kMenuRightGap − kWidth works out to innerW − 246 whatever kWidth is, so at innerW
    // 1278 the menu stands at x 1032 and keeps its distance from the right edge at other widths.
    ColorBox5->move(innerW - kMenuRightGap - TMoreMenu::kWidth, 0);
    ColorBox5->raise();

    const int pageTop = band;
    // The pages fill what the band and the status line leave; if the band were 130 pixels, 718 −
    // 130 − 22 gives 566.
    const int pageHeight = innerH - band - kStatusHeight;
    Image2->setGeometry(0, pageTop, innerW, pageHeight);
    tbc_Client->setGeometry(0, pageTop, innerW, pageHeight);
    StatusBar1->setGeometry(0, innerH - kStatusHeight, innerW, kStatusHeight);
    // Centred in the line, elided where the line is shorter than the text.
    lbl_info->setGeometry(4, 0, qMax(0, innerW - 8), kStatusHeight);

    // Every page known by name gets the stack's size, whether or not it is current.
    for (TPage *page : std::as_const(m_pages))
        page->layoutPage(tbc_Client->width(), tbc_Client->height());
    // The popup and the busy indicator take the full window size w × h, not the inner size.
    TreeView_pop->place(w, h);
    // Above the popup too: a note save shows it over the editor.
    m_busy->place(w, h);
}
