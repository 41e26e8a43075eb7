// The window at the sizes and scales users run it at: signed in as demo,
// every page of the strip is visited and looked over.  No text is cut
// (it fits, or is elided with "…" and its whole text in the tooltip), the
// navigation strip fits without scrolling, the backgrounds cover the window
// and the more-menu closes when the window changes.  Run once per screen
// (tests/screens, QT_SCALE_FACTOR), normal and maximised.
// QUILLMOOR_GRAB_DIR=DIR keeps a picture of every page for a look.

#include "clientsession.h"
#include "serviceprocess.h"
#include "core/server/session.h"
#include "core/server/tclientmodule1.h"
#include "app/tform_pc_start.h"
#include "app/tform_windows_main.h"
#include "widgets/timage.h"
#include "core/web/weburls.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char *const kPages[] = {"home", "zjlx", "mnkc", "kszn", "wdbj", "wdsc", "ctcz", "stcz"};

// A visible label whose text does not fit (its own room, or what its
// parents show of it) and is not shown elided with its whole text in the
// tooltip; empty when it is fine.
QString cutText(const QLabel *label)
{
    const QString text = label->text();
    if (text.isEmpty() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(text))
        return {};
    const QRect room = label->contentsRect();
    const QFontMetrics metrics(label->font());
    if (text.endsWith(QChar(0x2026)) && !label->toolTip().isEmpty() && label->toolTip().startsWith(text.chopped(1)))
        return {};
    if (label->wordWrap()) {
        const QRect needed = metrics.boundingRect(room, Qt::TextWordWrap | int(label->alignment()), text);
        return needed.height() <= room.height() + 1 ? QString() : text;
    }
    const int advance = metrics.horizontalAdvance(text);
    if (advance > room.width() + 1)
        return text;
    // Where the text stands, and whether every parent shows it across.
    const QRect drawn = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                           QSize(advance, qMin(metrics.height(), room.height())), room);
    QRect inParent = drawn;
    for (const QWidget *w = label; w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        inParent.translate(w->pos());
        const QWidget *parent = w->parentWidget();
        if (inParent.left() < -1 || inParent.right() > parent->width())
            return text;
    }
    return {};
}

bool reallyVisible(const QWidget *widget, const QWidget *window)
{
    if (!widget->isVisibleTo(window) || widget->width() <= 0 || widget->height() <= 0)
        return false;
    // Inside what the window shows (rows far from the view wait off it).
    const QRect inWindow(widget->mapTo(window, QPoint()), widget->size());
    return inWindow.intersects(window->rect());
}

} // namespace

class TestWindowSizes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pagesFitTheWindow_data();
    void pagesFitTheWindow();
    void moreMenuClosesWhenTheWindowChanges();

private:
    void visit(const QString &name);
    QWidget *control(const QString &name) { return m_main->findChild<QWidget *>(name); }
    QString currentPage()
    {
        return m_main->findChild<QStackedWidget *>(QStringLiteral("tbc_Client"))->currentWidget()->objectName();
    }
    void checkFrame();
    void checkLabels(const QString &page);

    std::unique_ptr<ServiceProcess> m_service;
    QTemporaryDir m_settings;
    std::unique_ptr<TForm_pc_start> m_splash;
    std::unique_ptr<TForm_windows_main> m_main;
};

void TestWindowSizes::initTestCase()
{
    m_service = std::make_unique<ServiceProcess>();
    QVERIFY(m_service->isRunning());
    SetWebBaseUrl(m_service->webBase());
    QVERIFY(StartClient(*m_service, m_settings.path(), m_splash, m_main));
    QVERIFY(WaitForSignInPage(*m_main));
    QVERIFY(SubmitSignIn(*m_main, QStringLiteral("demo"), QStringLiteral("demo123"), false));
    QTRY_COMPARE_WITH_TIMEOUT(m_main->session().UserId(), 1234, 20000);
    QTRY_COMPARE(currentPage(), QStringLiteral("tbtm_home"));
    qInfo("screen %dx%d logical, scale %.2f, window %dx%d", m_main->screen()->geometry().width(),
          m_main->screen()->geometry().height(), m_main->devicePixelRatioF(), m_main->width(), m_main->height());
}

void TestWindowSizes::cleanupTestCase()
{
    if (m_main)
        m_main->clientModule()->shutdown();
    m_main.reset();
    m_splash.reset();
}

void TestWindowSizes::visit(const QString &name)
{
    TImage *icon = m_main->navIcon(name);
    QVERIFY(icon);
    QTest::mouseClick(icon, Qt::LeftButton, {}, icon->rect().center());
    QTRY_COMPARE(currentPage(), QStringLiteral("tbtm_") + name);
    QTRY_VERIFY_WITH_TIMEOUT(!control(QStringLiteral("AniIndicator1"))->isVisible(), 15000);
}

void TestWindowSizes::checkFrame()
{
    // The strip: no scrollbar, every entry inside the window.
    auto *strip = m_main->findChild<QScrollArea *>(QStringLiteral("HorzScrollBox_nav"));
    QVERIFY(!strip->horizontalScrollBar()->isVisible());
    for (const char *name : {"home", "zjlx", "mnkc", "sjlx", "kszn", "wdbj", "wdsc", "ctcz", "tjfx", "stcz", "grzx"}) {
        QWidget *entry = control(QStringLiteral("Layout_") + QLatin1String(name));
        const QRect inWindow(entry->mapTo(m_main.get(), QPoint()), entry->size());
        QVERIFY2(m_main->rect().contains(inWindow), name);
    }
    // The backgrounds fill the window and the page area.
    QCOMPARE(control(QStringLiteral("Image_bg"))->geometry(), m_main->rect().adjusted(1, 1, -1, -1));
    QCOMPARE(control(QStringLiteral("Image2"))->geometry(), control(QStringLiteral("tbc_Client"))->geometry());
    QCOMPARE(control(QStringLiteral("Image_Nav_Bg"))->width(), control(QStringLiteral("Image_bg"))->width());
    // Painted, the band covers its whole width: its last column is not the
    // window's own colour.
    const QImage band = control(QStringLiteral("Image_Nav_Bg"))->grab().toImage();
    QVERIFY(band.pixelColor(band.width() - 1, 2) != QColor(0x46, 0x82, 0xB4));
    QVERIFY(band.pixelColor(band.width() / 2, 0) != QColor(0x32, 0x8B, 0xE5));
}

void TestWindowSizes::checkLabels(const QString &page)
{
    QStringList cut;
    for (const QLabel *label : m_main->findChildren<QLabel *>()) {
        if (!reallyVisible(label, m_main.get()))
            continue;
        const QString text = cutText(label);
        if (!text.isEmpty())
            cut << QStringLiteral("%1 \"%2\" in %3x%4").arg(label->objectName(), text.left(30))
                       .arg(label->contentsRect().width()).arg(label->contentsRect().height());
    }
    const QString grabs = qEnvironmentVariable("QUILLMOOR_GRAB_DIR");
    if (!grabs.isEmpty()) {
        QDir().mkpath(grabs);
        m_main->grab().save(QDir(grabs).filePath(page + QStringLiteral(".png")));
    }
    QVERIFY2(cut.isEmpty(), qPrintable(page + QStringLiteral(": ") + cut.join(QStringLiteral("; "))));
}

void TestWindowSizes::pagesFitTheWindow_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("as placed") << false;
    QTest::newRow("maximised") << true;
}

void TestWindowSizes::pagesFitTheWindow()
{
    QFETCH(bool, maximised);
    if (maximised)
        m_main->showMaximized();
    else
        m_main->showNormal();
    QTRY_COMPARE(m_main->isMaximized(), maximised);
    for (const char *name : kPages) {
        visit(QLatin1String(name));
        checkFrame();
        checkLabels(QLatin1String(name) + (maximised ? QStringLiteral("-max") : QString()));
    }
}

void TestWindowSizes::moreMenuClosesWhenTheWindowChanges()
{
    QWidget *menu = control(QStringLiteral("ColorBox5"));
    TImage *more = m_main->findChild<TImage *>(QStringLiteral("Image_More"));
    QTest::mouseClick(more, Qt::LeftButton);
    QVERIFY(menu->isVisible());
    // Anchored under its button.
    const QRect button(more->mapTo(m_main.get(), QPoint()), more->size());
    const QRect shown(menu->mapTo(m_main.get(), QPoint()), menu->size());
    QVERIFY(shown.left() < button.right() && shown.right() > button.left());
    m_main->resize(m_main->width() - 10, m_main->height());
    QTRY_VERIFY(!menu->isVisible());
    QTest::mouseClick(more, Qt::LeftButton);
    QVERIFY(menu->isVisible());
    m_main->move(m_main->pos() + QPoint(5, 5));
    QTRY_VERIFY(!menu->isVisible());
    // Opened with the pointer, it closes on Escape and on a press elsewhere
    // (a button of the page that takes the press itself).
    QTest::mouseClick(more, Qt::LeftButton);
    QVERIFY(menu->isVisible());
    QTest::keyClick(m_main.get(), Qt::Key_Escape);
    QVERIFY(!menu->isVisible());
    QTest::mouseClick(more, Qt::LeftButton);
    QVERIFY(menu->isVisible());
    visit(QStringLiteral("wdbj"));
    QTest::mouseClick(more, Qt::LeftButton);
    auto *remove = m_main->findChild<QAbstractButton *>(QStringLiteral("Button_UserNote0"));
    QVERIFY(remove && remove->isVisible());
    QTest::mousePress(remove, Qt::LeftButton, {}, remove->rect().center());
    QVERIFY(!menu->isVisible());
    QTest::mouseRelease(remove, Qt::LeftButton, {}, QPoint(-5, -5)); // released off it: no deletion
}

QTEST_MAIN(TestWindowSizes)
#include "tst_window_sizes.moc"
