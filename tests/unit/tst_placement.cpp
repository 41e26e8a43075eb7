/*
 * Checks three layout rules against tables of expected geometry: where the main window goes beside
 * a taskbar, how a taskbar rectangle is worked out from a screen's full and available areas, and
 * how the navigation strip sizes eleven entries to fit its width. Each test slot has a _data twin
 * that fills a QTest table, and the slot then fetches one row at a time. Adding a case means
 * adding a row whose values match the column types in order.
 */
#include "core/rules/navstrip.h"
#include "core/rules/placement.h"

#include <QTest>

class TestPlacement : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void placeBesideTaskbar_data();
    void placeBesideTaskbar();
    void taskbarFromGeometry_data();
    void taskbarFromGeometry();
    void navStripFitsItsWidth_data();
    void navStripFitsItsWidth();
};

void TestPlacement::placeBesideTaskbar_data()
{
    QTest::addColumn<QRect>("taskbar"); // left, top, right, bottom as x1, y1, x2, y2
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("expected");

    const QRect unused;
    // Worked: a 60 px bottom bar leaves 708 px, too little for 720, so the height becomes 708 - 2
    // × 25 = 658 at y 25, while x stays (1366 - 1280) / 2 = 43.
    QTest::newRow("bottom 60 px shrinks the height")
        << QRect(QPoint(0, 708), QPoint(1366, 768)) << QSize(1366, 768) << QRect(43, 25, 1280, 658);
    // Here 728 px remain, so the 720 px window keeps its size and is centred in them: y = (728 -
    // 720) / 2 = 4.
    QTest::newRow("bottom 40 px keeps the size")
        << QRect(QPoint(0, 728), QPoint(1366, 768)) << QSize(1366, 768) << QRect(43, 4, 1280, 720);
    // A left bar moves the free area to start at x 60; its 1220 px width is too narrow, so the
    // width becomes 1220 - 50 = 1170 at x 60 + 25 = 85, and y is (1024 - 720) / 2 = 152.
    QTest::newRow("left 60 px shrinks the width")
        << QRect(QPoint(0, 0), QPoint(60, 1024)) << QSize(1280, 1024) << QRect(85, 152, 1170, 720);
    QTest::newRow("top 40 px")
        << QRect(QPoint(0, 0), QPoint(1920, 40)) << QSize(1920, 1080) << QRect(320, 200, 1280, 720);
    QTest::newRow("right 60 px")
        << QRect(QPoint(1860, 0), QPoint(1920, 1080)) << QSize(1920, 1080)
        << QRect(290, 180, 1280, 720);
    // Both axes shrink to keep the 25 px margin: 1024 - 50 = 974 wide and 570 - 50 = 520 high.
    QTest::newRow("small screen, bottom taskbar: both corrections")
        << QRect(QPoint(0, 570), QPoint(1024, 600)) << QSize(1024, 600) << QRect(25, 25, 974, 520);
    // An all-zero bar means no known taskbar, so the window is centred on the whole screen: (768 -
    // 720) / 2 = 24.
    QTest::newRow("unknown taskbar centres the window")
        << QRect(QPoint(0, 0), QPoint(0, 0)) << QSize(1366, 768) << QRect(43, 24, 1280, 720);
    QTest::newRow("unknown taskbar, small screen: shrunk with margins")
        << QRect(QPoint(0, 0), QPoint(0, 0)) << QSize(800, 800) << QRect(25, 40, 750, 720);
    QTest::newRow("unknown taskbar, screen smaller both ways")
        << QRect(QPoint(0, 0), QPoint(0, 0)) << QSize(1024, 600) << QRect(25, 25, 974, 550);
    // A bar spanning (0,0)-(768,768) lies along no single edge and must be handled like an unknown
    // one, giving the same centred rect as the unknown-taskbar row on the same screen.
    QTest::newRow("taskbar along no edge: centred, not left above the screen")
        << QRect(QPoint(0, 0), QPoint(768, 768)) << QSize(1366, 768) << QRect(43, 24, 1280, 720);
}

void TestPlacement::placeBesideTaskbar()
{
    QFETCH(QRect, taskbar);
    QFETCH(QSize, screen);
    QFETCH(QRect, expected);
    // QRect(QPoint, QPoint).right() and bottom() return the second corner, so the bar's right and
    // bottom are the x2 and y2 written in the table.
    const TaskbarRect bar{taskbar.left(), taskbar.top(), taskbar.right(), taskbar.bottom()};
    // The window comes from its designed place above the screen.
    QCOMPARE(PlaceBesideTaskbar(bar, screen, QRect(0, -1000, 1280, 720)), expected);
}

// Each expected bar is measured from its own screen's origin and lies along the edge where the
// available area falls short; with no panel the bar is all zero.
void TestPlacement::taskbarFromGeometry_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected"); // as QRect(QPoint(L, T), QPoint(R, B))

    QTest::newRow("no panel") << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 768)
                              << QRect(QPoint(0, 0), QPoint(0, 0));
    QTest::newRow("bottom panel") << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 708)
                                  << QRect(QPoint(0, 708), QPoint(1366, 768));
    QTest::newRow("left panel") << QRect(0, 0, 1280, 1024) << QRect(60, 0, 1220, 1024)
                                << QRect(QPoint(0, 0), QPoint(60, 1024));
    QTest::newRow("top panel") << QRect(0, 0, 1920, 1080) << QRect(0, 40, 1920, 1040)
                               << QRect(QPoint(0, 0), QPoint(1920, 40));
    QTest::newRow("right panel") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1860, 1080)
                                 << QRect(QPoint(1860, 0), QPoint(1920, 1080));
    // The screen sits at x 1920, yet the expected bar starts at x 0, so the screen offset must be
    // taken out.
    QTest::newRow("second screen, bottom panel")
        << QRect(1920, 0, 1366, 768) << QRect(1920, 0, 1366, 728)
        << QRect(QPoint(0, 728), QPoint(1366, 768));
}

void TestPlacement::taskbarFromGeometry()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    const TaskbarRect bar = TaskbarFromGeometry(screen, available);
    QCOMPARE(QRect(QPoint(bar.left, bar.top), QPoint(bar.right, bar.bottom)), expected);
}

// The eleven entries keep their look where the strip is as wide as designed
// or wider, and narrow down so that none leaves the strip where it is not.
void TestPlacement::navStripFitsItsWidth_data()
{
    QTest::addColumn<int>("stripWidth");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("width");
    // Design check: 5 + 10 × 85 + 86 + 4 = 945, which is why 945 is the least width that keeps
    // step 85 and width 86, and 944 narrows only the last entry to 85.
    QTest::newRow("design width") << 1278 << 85 << 86;
    QTest::newRow("maximised on 2560") << 2558 << 85 << 86;
    QTest::newRow("just wide enough") << 945 << 85 << 86;
    QTest::newRow("one pixel less") << 944 << 85 << 85;
    // 908 px is met by step 81: 5 + 810 + 81 + 4 = 900.
    QTest::newRow("960 at 200 %") << 908 << 81 << 81;
    QTest::newRow("least window") << 798 << 71 << 71;
    QTest::newRow("narrower than the least entries") << 500 << 60 << 60;
}

void TestPlacement::navStripFitsItsWidth()
{
    QFETCH(int, stripWidth);
    QFETCH(int, step);
    QFETCH(int, width);
    const NavStripLayout layout = LayOutNavStrip(stripWidth, 11);
    QCOMPARE(layout.step, step);
    QCOMPARE(layout.width, width);
    QCOMPARE(layout.first, 5);
    // The content width must equal a 5 px start, ten steps between the eleven entries, the last
    // entry's own width and 4 more px.
    QCOMPARE(layout.contentWidth, 5 + 10 * step + width + 4);
    // Containment is only required while entries are wider than kLeastNavEntryWidth; the 500 px
    // row's content is 5 + 600 + 60 + 4 = 669 px, past its strip.
    if (width > kLeastNavEntryWidth)
        QVERIFY(layout.contentWidth <= stripWidth);
}

QTEST_GUILESS_MAIN(TestPlacement)
#include "tst_placement.moc"
