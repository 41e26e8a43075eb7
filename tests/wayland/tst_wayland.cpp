// The client on a Wayland compositor (a headless weston of the test's own):
// it starts, the sign-in page loads, the main window is shown only once the
// start sequence has ended, and dragging the title band asks the compositor
// to move the window (a Wayland client cannot place its window itself).

#include "clientsession.h"
#include "serviceprocess.h"
#include "app/tform_pc_start.h"
#include "app/tform_windows_main.h"
#include "web/tchromium.h"
#include "widgets/timage.h"
#include "web/webshell.h"
#include "core/web/weburls.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// A headless weston on a socket of its own in the runtime folder.
class Weston
{
public:
    bool start()
    {
        QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !QFileInfo(runtime).isWritable()) {
            runtime = m_runtime.path();
            qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        }
        m_socket = QStringLiteral("quillmoor-test-%1").arg(QCoreApplication::applicationPid());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("weston"), {QStringLiteral("--backend=headless-backend.so"),
                                                   QStringLiteral("--socket=") + m_socket,
                                                   QStringLiteral("--width=1366"), QStringLiteral("--height=768"),
                                                   QStringLiteral("--idle-time=0")});
        if (!m_process.waitForStarted(5000))
            return false;
        const QString socketPath = QDir(runtime).filePath(m_socket);
        for (int i = 0; i < 100 && !QFileInfo::exists(socketPath); ++i)
            m_process.waitForReadyRead(100);
        return QFileInfo::exists(socketPath);
    }
    ~Weston()
    {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    QString socket() const { return m_socket; }
    QByteArray output() { return m_process.readAll(); }

private:
    QTemporaryDir m_runtime;
    QProcess m_process;
    QString m_socket;
};

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void startsAndSignInPageLoads();
    void dragAsksTheCompositorToMove();
    void cleanupTestCase();

private:
    std::unique_ptr<ServiceProcess> m_service;
    QTemporaryDir m_settings;
    std::unique_ptr<TForm_pc_start> m_splash;
    std::unique_ptr<TForm_windows_main> m_main;
    bool m_shownBeforeStartEnded = false;
};

void TestWayland::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    m_service = std::make_unique<ServiceProcess>();
    QVERIFY(m_service->isRunning());
    SetWebBaseUrl(m_service->webBase());
}

void TestWayland::startsAndSignInPageLoads()
{
    // Watches, while the start runs, whether the window shows before the
    // sequence has ended (isFirst is set at its end).
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [this] {
        if (m_main && m_main->isVisible() && !m_main->startFinished())
            m_shownBeforeStartEnded = true;
    });
    watch.start(1);
    QVERIFY(StartClient(*m_service, m_settings.path(), m_splash, m_main));
    watch.stop();
    QVERIFY(!m_shownBeforeStartEnded);
    QVERIFY(m_main->startFinished());
    // The placement's size applies; the position is the compositor's.
    QVERIFY(m_main->width() >= 800 && m_main->height() >= 500);
    QVERIFY2(WaitForSignInPage(*m_main), qPrintable(m_main->web()->chrmfmx_grzx->mainFrameUrl().toString()));
}

void TestWayland::dragAsksTheCompositorToMove()
{
    QWidget *band = m_main->findChild<QWidget *>(QStringLiteral("Image_Nav_Bg"));
    QVERIFY(band);
    const QPoint grab(600, 10); // the empty middle of the title bar
    QTest::mousePress(band, Qt::LeftButton, {}, grab);
    QCOMPARE(m_main->systemMoveRequests(), 0);
    QTest::mouseMove(band, grab + QPoint(40, 30));
    QCOMPARE(m_main->systemMoveRequests(), 1);
    QTest::mouseRelease(band, Qt::LeftButton, {}, grab + QPoint(40, 30));
    // A double-click still maximises.
    QTest::mouseDClick(band, Qt::LeftButton, {}, grab);
    QTRY_VERIFY(m_main->isMaximized());
    QCOMPARE(m_main->systemMoveRequests(), 1);
}

void TestWayland::cleanupTestCase()
{
    m_main.reset();
    m_splash.reset();
}

int main(int argc, char **argv)
{
    // The compositor comes first: the platform connects to it when the
    // application is made.
    Weston weston;
    if (!weston.start()) {
        std::fprintf(stderr, "weston did not start: %s\n", weston.output().constData());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "wayland");
    qputenv("WAYLAND_DISPLAY", weston.socket().toLocal8Bit());
    QApplication app(argc, argv);
    TestWayland test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland.moc"
