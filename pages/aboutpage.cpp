/*
 * Builds the about page's logo and five fixed-position labels on the page widget passed in. Four
 * labels are kept as members and filled later by showVersionInfo, while the rights line is set
 * once here at construction.
 */
#include "pages/aboutpage.h"

#include "core/settings/appconfig.h"
#include "widgets/timage.h"

#include <QLabel>

namespace {

QLabel *makeAboutLabel(QWidget *parent, const QString &name, int y)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(16);
    label->setFont(font);
    label->setWordWrap(false);
    // Every label is 409 by 24 px at x 36, and callers space them by their y, about 32 px apart.
    // With word wrap off, a longer text is clipped at the label's edge.
    label->setGeometry(36, y, 409, 24);
    label->setStyleSheet(QStringLiteral("color: #333333;"));
    return label;
}

} // namespace

TAboutPage::TAboutPage(QWidget *page) : QObject(page)
{
    auto *imgLogo = new TImage(page);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPicture(QStringLiteral(":/images/logo.svg"));
    imgLogo->setGeometry(190, 13, 100, 100);
    Label1 = makeAboutLabel(page, QStringLiteral("Label1"), 128);
    Label2 = makeAboutLabel(page, QStringLiteral("Label2"), 160);
    Label6 = makeAboutLabel(page, QStringLiteral("Label6"), 192);
    Label7 = makeAboutLabel(page, QStringLiteral("Label7"), 225);
    makeAboutLabel(page, QStringLiteral("Label8"), 256)->setText(AppConfig::AboutRightsLine);
}

void TAboutPage::showVersionInfo()
{
    Label1->setText(QStringLiteral("软件版本：") + AppConfig::AppVersion);
    Label2->setText(QStringLiteral("全国免费热线：") + AppConfig::HotlineNumber);
    Label6->setText(QStringLiteral("客服QQ：") + AppConfig::SupportQQ);
    Label7->setText(AppConfig::MakerName + AppConfig::AboutRightsPhrase);
}
