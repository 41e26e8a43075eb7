/*
 * Builds a fixed-size white panel with a title, a hint and a retry button as a hidden child of a
 * data page. The owner shows it and calls placeInPage to centre and raise it. A click on the
 * button becomes retryClicked, carrying the navigation name given at construction, so one handler
 * can tell the pages apart.
 */
#include "widgets/unreachablenotice.h"

#include "widgets/accessibility.h"
#include "widgets/clickable.h"
#include "widgets/fonts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 460;
constexpr int kHeight = 170;
} // namespace

TUnreachableNotice::TUnreachableNotice(const QString &navName, QWidget *page)
    : QWidget(page), m_navName(navName)
{
    // With navName "wdbj" this gives "pnl_wdbj_ljsb". The style sheet selects by this name, so the
    // border and background reach only the panel and not its labels or button.
    setObjectName(QStringLiteral("pnl_") + navName + QStringLiteral("_ljsb"));
    // Without this attribute a plain QWidget does not paint its style-sheet background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #DBE6F1; border-radius: 6px; }")
                      .arg(objectName()));
    auto *title = new QLabel(QStringLiteral("无法连接到服务器"), this);
    title->setObjectName(QStringLiteral("lbl_") + navName + QStringLiteral("_ljsb"));
    title->setFont(DesignFont(22));
    title->setStyleSheet(QStringLiteral("color: #4A4A4A;"));
    title->setAlignment(Qt::AlignCenter);
    auto *hint = new QLabel(QStringLiteral("请检查网络连接，稍后再试。"), this);
    hint->setFont(DesignFont(14));
    hint->setStyleSheet(QStringLiteral("color: #8A96A3;"));
    hint->setAlignment(Qt::AlignCenter);
    auto *retry = new QPushButton(QStringLiteral("重试"), this);
    retry->setObjectName(QStringLiteral("btn_") + navName + QStringLiteral("_ljsb"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setFixedSize(120, 34);
    retry->setStyleSheet(QStringLiteral(
        "QPushButton { background: #328BE5; color: white; border: none; border-radius: 4px; font-size: 15px; }"
        " QPushButton:hover { background: #2A78C8; } QPushButton:focus { outline: none; border: 2px solid #1B5A99; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 22, 20, 22);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(hint);
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    // placeInPage centres by kWidth and kHeight, not by the current size, so the two must stay
    // equal.
    resize(kWidth, kHeight);
    hide();
    AnnounceWhenShown(this);
    MakeKeyButton(retry);
    connect(retry, &QPushButton::clicked, this, [this] { Q_EMIT retryClicked(m_navName); });
}

void TUnreachableNotice::placeInPage()
{
    const QWidget *page = parentWidget();
    // On an 800x600 page this gives (170, 215); a page narrower than 460 gives a negative x.
    move((page->width() - kWidth) / 2, (page->height() - kHeight) / 2);
    // Raised above the page's other children, such as the empty label it stands in for.
    raise();
}
