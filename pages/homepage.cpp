/*
 * Builds the home page from fixed-size pictures centred on the page. At the top is a banner with
 * the online count in large white type, and below it a lower picture whose right column holds the
 * start button. Each visit sends the "home" request. Its outcome handler formats whatever
 * OnlineCount holds, so a failed request shows the count from before. The start button asks the
 * window to go to "sjlx".
 */
#include "pages/homepage.h"

#include "core/rules/onlinecount.h"
#include "widgets/busyindicator.h"
#include "widgets/clickable.h"
#include "widgets/timage.h"

#include <QLabel>
#include <QSysInfo>

THomePage::THomePage(const TPageContext &context, QWidget *parent)
    : TPage(QStringLiteral("tbtm_home"), context, parent)
{
    Layout1 = new QWidget(this);
    Layout1->setObjectName(QStringLiteral("Layout1"));
    Image1 = new TImage(Layout1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPicture(QStringLiteral(":/images/home_banner.svg"));
    Layout3 = new QWidget(this);
    Layout3->setObjectName(QStringLiteral("Layout3"));
    Image3 = new TImage(Layout3);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setPicture(QStringLiteral(":/images/home_lower.svg"));
    Layout9 = new QWidget(Image3);
    Layout9->setObjectName(QStringLiteral("Layout9"));
    // This text is shown until the first outcome of the "home" request replaces it.
    lbl_OnlineCount = new QLabel(QStringLiteral("0 1 8\u30002 3 4 "), Image1);
    lbl_OnlineCount->setObjectName(QStringLiteral("lbl_OnlineCount"));
    QFont countFont(QStringLiteral("黑体"));
    countFont.setPixelSize(49);
    countFont.setBold(true);
    lbl_OnlineCount->setFont(countFont);
    lbl_OnlineCount->setGeometry(111, 40, 370, 47);
    lbl_OnlineCount->setStyleSheet(QStringLiteral("color: white;"));
    // Windows XP draws the count's font lower and wider.
    if (QSysInfo::prettyProductName().contains(QLatin1String(" XP")))
        lbl_OnlineCount->move(lbl_OnlineCount->x() - 10, lbl_OnlineCount->y() + 10);
    Image_kscy = new TImage(Layout9);
    Image_kscy->setObjectName(QStringLiteral("Image_kscy"));
    Image_kscy->setPicture(QStringLiteral(":/images/start_practice.svg"));
    Image_kscy->resize(191, 73);
    Image_kscy->setCursor(Qt::PointingHandCursor);
    connect(Image_kscy, &TImage::clicked, this, &THomePage::Image_kscyClick);
    // Makes the picture an accessible push button named 开始练习, which calls the same handler as a
    // mouse click.
    MakeClickable(Image_kscy, QAccessible::PushButton, [this] { Image_kscyClick(); }, QStringLiteral("开始练习"));
    addRequest<QString>(
        QStringLiteral("home"),
        [] { return [](TClientModule1 &module, QString &count) { count = FetchOnlineCount(module); }; },
        [this](QString &count) { OnlineCount = count; },
        [this](bool) { lbl_OnlineCount->setText(FormatOnlineCount(OnlineCount)); });
}

void THomePage::enter()
{
    makeCurrent();
    busy().hide();
    bool ThreadHomeFlg = false;
    requests().GetInterfaceData(ThreadHomeFlg, QStringLiteral("home"));
}

void THomePage::layoutPage(int w, int h)
{
    // Banner on top, the lower picture below it, the button at its right.
    Layout1->setGeometry(0, 0, w, 137);
    Image1->setGeometry((w - 561) / 2, 0, 561, 137);
    Layout3->setGeometry(0, 137, w, h - 137);
    // Centres the 727×284 picture in the lower area. For example, w = 1000 and h = 637 make
    // Layout3 500 high, so the picture sits at (136, 108). qMax keeps the picture at the top when
    // the area is lower than 284.
    Image3->setGeometry((w - 727) / 2, qMax(0, (Layout3->height() - 284) / 2), 727, 284);
    // The button column is the picture's right 207 pixels, and the 191×73 button is centred in it
    // at (8, 105).
    Layout9->setGeometry(727 - 207, 0, 207, 284);
    Image_kscy->move((207 - 191) / 2, (284 - 73) / 2);
}

void THomePage::Image_kscyClick()
{
    Q_EMIT navigate(QStringLiteral("sjlx"));
}
