// Page navigation: the entries of the navigation strip, the navigation
// handler with its gates, the page switcher, hover and press effects.

#include "app/tform_windows_main.h"

#include "core/rules/navstrip.h"
#include "core/server/session.h"
#include "pages/page.h"
#include "pages/subjectchooser.h"
#include "web/tchromium.h"
#include "web/webshell.h"
#include "widgets/busyindicator.h"
#include "widgets/moremenu.h"
#include "widgets/popup.h"
#include "widgets/timage.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>


namespace {

// A linear search of NavEntries; an empty or unknown name gives false, so the subject gate in
// Layout_homeClick applies only to strip entries.
bool isNavName(const QString &name)
{
    for (const NavEntry &e : NavEntries())
        if (name == QLatin1String(e.name))
            return true;
    return false;
}

// buildNavigation sets the hint on every part of an entry; a null sender, or an object without a
// hint, gives an empty name.
QString hintOf(QObject *sender)
{
    return sender ? sender->property("hint").toString() : QString();
}

// Clicks on the container and the label of an entry.
class ClickFilter : public QObject
{
public:
    // Parented to the window, one filter serves the container and label of every entry.
    ClickFilter(TForm_windows_main *window) : QObject(window), m_window(window) {}

protected:
    // Every left-button release on a watched widget is consumed, so nothing else sees it; the
    // entry is acted on only when the release lands inside the widget, so a press dragged off and
    // released outside does nothing.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
                m_window->Layout_homeClick(watched);
            return true;
        }
        // Other events pass on to the widget.
        return false;
    }

private:
    TForm_windows_main *m_window;
};

} // namespace

// Each entry is a container Layout_<name> holding a background Image_<name>_bg, an icon
// Image_<name> and a label Label_<name>; navIcon, setNavBackground, layoutNavigation and
// buildKeyboard all find the parts by these names. The x taken from the table is only a start;
// layoutNavigation moves the entries.
void TForm_windows_main::buildNavigation()
{
    QWidget *strip = HorzScrollBox_nav->widget();
    auto *clicks = new ClickFilter(this);
    for (const NavEntry &e : NavEntries()) {
        const QString name = QLatin1String(e.name);
        auto *layout = new QWidget(strip);
        layout->setObjectName(QStringLiteral("Layout_") + name);
        layout->setGeometry(e.x, 1, 86, 88);
        layout->setCursor(Qt::PointingHandCursor);
        auto *bg = new TImage(layout);
        bg->setObjectName(QStringLiteral("Image_") + name + QStringLiteral("_bg"));
        bg->setGeometry(0, 0, 86, 88);
        auto *icon = new TImage(layout);
        icon->setObjectName(QStringLiteral("Image_") + name);
        icon->setGeometry(0, 0, 86, 62);
        icon->setPictureSize(QSize(64, 64));
        icon->setPicture(QStringLiteral(":/images/nav_") + name + QStringLiteral(".svg"));
        auto *label = new QLabel(QString::fromUtf8(e.label), layout);
        label->setObjectName(QStringLiteral("Label_") + name);
        // 88 − 21 − 5 puts the label at y 62, right under the icon's 62-pixel height, with 5
        // pixels to spare below.
        label->setGeometry(0, 88 - 21 - 5, 86, 21);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(false);
        label->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
        // With the hint on all four parts, hintOf gives the entry name whichever part is the
        // sender.
        for (QObject *part : {static_cast<QObject *>(layout), static_cast<QObject *>(bg),
                              static_cast<QObject *>(icon), static_cast<QObject *>(label)})
            part->setProperty("hint", name);
        // The container and the label have no clicked signal, so the filter turns their releases
        // into clicks; the two pictures use their own clicked signals.
        layout->installEventFilter(clicks);
        label->installEventFilter(clicks);
        connect(bg, &TImage::clicked, this, [this, bg] { Layout_homeClick(bg); });
        connect(icon, &TImage::clicked, this, [this, icon] { Layout_homeClick(icon); });
        for (TImage *hover : {bg, icon}) {
            connect(hover, &TImage::mouseEntered, this, [this, hover] { Image_homeMouseEnter(hover); });
            connect(hover, &TImage::mouseLeft, this, [this, hover] { Image_homeMouseLeave(hover); });
        }
        // Only the icon gets the press look, through the same handlers as the title-bar buttons.
        connect(icon, &TImage::mouseDown, this, [this, icon] { Image_CloseMouseDown(icon); });
        connect(icon, &TImage::mouseUp, this, [this, icon] { Image_MoreMouseUp(icon); });
    }
}

void TForm_windows_main::layoutNavigation(int stripWidth)
{
    const NavStripLayout strip = LayOutNavStrip(stripWidth, int(NavEntries().size()));
    QWidget *content = HorzScrollBox_nav->widget();
    content->setMinimumSize(strip.contentWidth, 90);
    // The content is at least as wide as the view, so the horizontal scroll bar appears only when
    // the entries need more than the strip width.
    content->resize(qMax(strip.contentWidth, stripWidth), content->height());
    for (int i = 0; i < int(NavEntries().size()); ++i) {
        const QString name = QLatin1String(NavEntries()[i].name);
        auto *layout = content->findChild<QWidget *>(QStringLiteral("Layout_") + name, Qt::FindDirectChildrenOnly);
        // Entries already at their place and width are skipped, so a resize that leaves the layout
        // unchanged moves nothing.
        if (!layout || (layout->width() == strip.width && layout->x() == strip.first + i * strip.step))
            continue;
        layout->setGeometry(strip.first + i * strip.step, 1, strip.width, 88);
        // Only the entry's direct children are widened; their heights stay.
        for (QWidget *part : layout->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            part->resize(strip.width, part->height());
        if (auto *icon = qobject_cast<TImage *>(layout->findChild<QWidget *>(QStringLiteral("Image_") + name)))
            icon->setPictureSize(QSize(64, 64).boundedTo(QSize(strip.width - 4, strip.width - 4)));
    }
}

TImage *TForm_windows_main::navIcon(const QString &name) const
{
    // Looked up in the strip only: the pages below may hold thousands of widgets.
    return HorzScrollBox_nav->widget()->findChild<TImage *>(QStringLiteral("Image_") + name);
}

void TForm_windows_main::setNavBackground(const QString &name, bool highlighted)
{
    // Copies the picture of one of the two sample images on TabItem_res; a name with no entry
    // changes nothing.
    if (auto *bg = HorzScrollBox_nav->widget()->findChild<TImage *>(QStringLiteral("Image_") + name +
                                                                    QStringLiteral("_bg")))
        bg->setPicture(highlighted ? img_navimage_bg->picture() : img_navimage_kongbg->picture());
}

void TForm_windows_main::Layout_homeClick(QObject *sender)
{
    const QString name = hintOf(sender);
    HideMoreMenu();
    // While busy the click is dropped, though the more-menu has already been hidden.
    if (m_busy->isBusy())
        return;
    // Signed out, only the personal centre passes: a click on home, for example, shows the sign-in
    // tip and stops.
    if (m_session->UserId() == -1 && name != QLatin1String("grzx")) {
        m_web->ShowSignInTip();
        return;
    }
    // With no subject the chooser opens; after the start sequence the click then ends there,
    // except when the personal-centre page must load again for a sign-in. Before the start
    // sequence ends, the page still switches.
    if (m_session->TestAppId() == -1 && isNavName(name)) {
        m_chooser->MenuItem3Click();
        // The personal centre is where one signs in: when its page could not
        // be loaded (the web site was down) or its renderer ended, the click
        // loads it again, or nobody could ever sign in without a restart.
        const bool signInPageDown = name == QLatin1String("grzx") && m_session->UserId() == -1 &&
                                    m_web->chrmfmx_grzx->needsLoadAgain();
        if (isFirst && !signInPageDown)
            return;
    }
    // The highlight moves only from an already marked entry to a different one; while OldNavName
    // is empty it stays unchanged.
    if (!OldNavName.isEmpty() && OldNavName != name) {
        setNavBackground(name, true);
        setNavBackground(OldNavName, false);
        OldNavName = name;
    }
    // The indicator shows before the switch; it is hidden here only for a known page that does not
    // open a web page.
    m_busy->show();
    SwitchPage(name);
    if (const TPage *page = m_pages.value(name); page && !page->opensWebPage())
        m_busy->hide();
}

void TForm_windows_main::SwitchPage(const QString &name)
{
    if (TPage *page = m_pages.value(name)) {
        page->enter();
        // The keyboard goes on in the page just opened; the overlay, a
        // dialog, keeps it while it shows.
        if (page->isCurrent() && !TreeView_pop->isVisible())
            page->focusFirstControl();
    }
}

void TForm_windows_main::Image_homeMouseEnter(QObject *sender)
{
    setNavBackground(hintOf(sender), true);
}

void TForm_windows_main::Image_homeMouseLeave(QObject *sender)
{
    // Leaving the icon that is drawn pressed lifts it back one pixel and clears isDown; the name
    // check leaves out the entry's background picture.
    if (auto *image = qobject_cast<TImage *>(sender); image && isDown &&
                                                      image->objectName() == QStringLiteral("Image_") + hintOf(sender)) {
        image->move(image->x(), image->y() - 1);
        isDown = false;
    }
    const QString name = hintOf(sender);
    // The current entry keeps its highlight when the pointer leaves.
    if (!OldNavName.isEmpty() && OldNavName != name)
        setNavBackground(name, false);
}
