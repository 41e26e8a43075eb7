// The update check against the stand-in service: the answer, the download,
// the prompt and the hand-off to the updater.

#include "serviceprocess.h"
#include "app/updatechecker.h"
#include "core/server/tclientmodule1.h"
#include "app/tform_windows_main.h"
#include "core/update/updatecheck.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// An HTTP server on a loopback port that answers every request the same
// hostile way: a length that is no number, a body that trickles in one byte
// at a time, a body of a given size, a given body with status 200, or a
// redirect to a given address.
class HostileHttp
{
public:
    enum Mode { BadLength, HugeLength, Trickle, Sized, Body, Redirect };

    HostileHttp(Mode mode, qint64 size = 0, QByteArray payload = {})
        : m_mode(mode), m_size(size), m_payload(std::move(payload))
    {
        m_listen = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~HostileHttp()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/Quillmoor_update.exe").arg(m_port); }
    qint64 sent() const { return m_sent.load(); }

private:
    void serve()
    {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        char request[4096];
        ::recv(fd, request, sizeof request, 0);
        auto put = [&](const QByteArray &b) {
            const bool ok = ::send(fd, b.constData(), size_t(b.size()), MSG_NOSIGNAL) == b.size();
            if (ok)
                m_sent += b.size();
            return ok;
        };
        switch (m_mode) {
        case BadLength:
        case HugeLength:
            put(QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: ") +
                (m_mode == BadLength ? "abc" : "99999999999999999999999") + "\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
            break;
        case Trickle:
            put("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
            while (!m_stop && put("x")) {
                pollfd p{fd, POLLIN, 0}; // a closed client shows as readable
                if (::poll(&p, 1, 200) > 0) {
                    char c;
                    if (::recv(fd, &c, 1, MSG_DONTWAIT) <= 0)
                        break;
                }
            }
            break;
        case Body:
            put("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_payload.size()) + "\r\n\r\n" + m_payload);
            break;
        case Redirect:
            put("HTTP/1.1 302 Found\r\nLocation: " + m_payload + "\r\nContent-Length: 0\r\n\r\n");
            break;
        case Sized: {
            put("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_size) + "\r\n\r\n");
            const QByteArray block(64 * 1024, 'x');
            for (qint64 left = m_size; left > 0 && !m_stop; left -= block.size())
                if (!put(block.left(qsizetype(qMin<qint64>(left, block.size())))))
                    break;
            break;
        }
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }

    Mode m_mode;
    qint64 m_size;
    QByteArray m_payload;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_sent{0};
};

// A window whose update check asks `service` and downloads into a folder of
// its own; messages and questions are collected, every question is No.
struct UpdateRig
{
    explicit UpdateRig(const ServiceProcess &service)
    {
        module->setServer(QStringLiteral("127.0.0.1"), service.appPort());
        module->ConnectAppServer();
        window.setClientModule(module);
        window.updateCheck()->setAppDataFolder(appData.path());
        window.setMessageHook([this](const QString &text) { messages << text; });
        window.updateCheck()->setQuestionHook([this](const QString &) { return ++questions, false; });
    }
    ~UpdateRig() { module->shutdown(); }

    QTemporaryDir appData;
    TForm_windows_main window;
    std::shared_ptr<TClientModule1> module = std::make_shared<TClientModule1>();
    QStringList messages;
    int questions = 0;
};

} // namespace

class TestUpdate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void check_data();
    void check();
    void hostileLengthIsAFailedDownload_data();
    void hostileLengthIsAFailedDownload();
    void closingCancelsTricklingDownload();
    void downloadLimits();
    void refusedAddress_data();
    void refusedAddress();
    void onlyProgramsOffered_data();
    void onlyProgramsOffered();
    void certificateVerified();
    void clientDataFolder();

private:
    QString read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

void TestUpdate::check_data()
{
    QTest::addColumn<QStringList>("serviceArgs");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("existingFile");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<int>("errors");
    QTest::addColumn<bool>("started");
    QTest::newRow("no update") << QStringList{} << true << false << true << false << 0 << false;
    QTest::newRow("download, then No") << QStringList{"--offer-update"} << true << false << false << true << 0 << false;
    QTest::newRow("download, then Yes") << QStringList{"--offer-update"} << true << false << true << true << 0 << true;
    QTest::newRow("existing file offered at once") << QStringList{"--offer-update"} << true << true << false << true << 0 << false;
    QTest::newRow("server unreachable") << QStringList{"--offer-update"} << false << false << true << false << 0 << false;
    QTest::newRow("error page") << QStringList{"--offer-update", "--update-fault", "errorpage"} << true << false << true << false << 1 << false;
    QTest::newRow("truncated body") << QStringList{"--offer-update", "--update-fault", "truncated"} << true << false << true << false << 1 << false;
}

void TestUpdate::check()
{
    QFETCH(QStringList, serviceArgs);
    QFETCH(bool, reachable);
    QFETCH(bool, existingFile);
    QFETCH(bool, answerYes);
    QFETCH(bool, prompt);
    QFETCH(int, errors);
    QFETCH(bool, started);

    ServiceProcess service(serviceArgs);
    QVERIFY(service.isRunning());
    QTemporaryDir appData;
    QTemporaryDir client;
    const QString updater = QDir(appData.path()).filePath(QStringLiteral("Quillmoor_update.exe"));
    if (existingFile) {
        QFile f(updater);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho old > updater-ran.txt\n");
    }

    TForm_windows_main window;
    auto module = std::make_shared<TClientModule1>();
    module->setServer(QStringLiteral("127.0.0.1"), reachable ? service.appPort() : UnusedLoopbackPort());
    module->setConnectTimeout(300);
    module->ConnectAppServer();
    window.setClientModule(module);
    window.updateCheck()->setAppDataFolder(appData.path());
    window.updateCheck()->setClientFolder(client.path());
    QStringList questions;
    QStringList messages;
    window.updateCheck()->setQuestionHook([&](const QString &text) {
        questions << text;
        return answerYes;
    });
    window.setMessageHook([&](const QString &text) { messages << text; });

    QSignalSpy done(window.updateCheck(), &TUpdateChecker::updateCheckDone);
    window.updateCheck()->tmrUpDateTimer();
    QVERIFY(done.wait(20000));
    QCOMPARE(questions.size(), prompt ? 1 : 0);
    if (prompt)
        QCOMPARE(questions.first(), QStringLiteral("发现新版本，是否升级到新版本？"));
    QCOMPARE(messages.size(), errors);
    // Only a whole updater is ever kept under its name.
    if (errors || !reachable || serviceArgs.isEmpty())
        QCOMPARE(QFile::exists(updater), existingFile);
    else
        QVERIFY(QFile::exists(updater));
    if (existingFile)
        QCOMPARE(read(updater), QStringLiteral("#!/bin/sh\necho old > updater-ran.txt\n"));
    QVERIFY(!QFile::exists(updater + QStringLiteral(".part")));
    const QString mark = QDir(client.path()).filePath(QStringLiteral("updater-ran.txt"));
    if (started)
        QTRY_VERIFY(read(mark).contains(client.path()));
    else
        QVERIFY(!QFile::exists(mark));
    QVERIFY(!window.closing()); // the client stays open either way
    // The timer fired once and is off.
    QVERIFY(!window.findChild<QTimer *>(QStringLiteral("tmrUpDate"))->isActive());
    module->shutdown();
}

void TestUpdate::hostileLengthIsAFailedDownload_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("length abc") << int(HostileHttp::BadLength);
    QTest::newRow("length past 64 bits") << int(HostileHttp::HugeLength);
}

// A chunked body whose Content-Length is no number (or too big for one)
// once made the update check raise on its pool thread, and the window abort
// when it read the result.  It is a failed download now, reported once.
void TestUpdate::hostileLengthIsAFailedDownload()
{
    QFETCH(int, mode);
    HostileHttp hostile{HostileHttp::Mode(mode)};
    ServiceProcess service({QStringLiteral("--update-url"), hostile.url()});
    UpdateRig rig(service);
    QSignalSpy done(rig.window.updateCheck(), &TUpdateChecker::updateCheckDone);
    rig.window.updateCheck()->tmrUpDateTimer();
    QVERIFY(done.wait(20000));
    QCOMPARE(rig.messages, QStringList{QStringLiteral("下载更新失败：文件不完整")});
    QCOMPARE(rig.questions, 0);
    QVERIFY(QDir(rig.appData.path()).isEmpty());
}

// Closing the window while the updater trickles in ends the download at
// once; the check ends without a word.
void TestUpdate::closingCancelsTricklingDownload()
{
    HostileHttp trickle(HostileHttp::Trickle);
    ServiceProcess service({QStringLiteral("--update-url"), trickle.url()});
    UpdateRig rig(service);
    rig.window.show();
    QSignalSpy done(rig.window.updateCheck(), &TUpdateChecker::updateCheckDone);
    rig.window.updateCheck()->tmrUpDateTimer();
    QTRY_VERIFY(trickle.sent() > 60); // the headers and some bytes are out
    QElapsedTimer clock;
    clock.start();
    rig.window.close();
    QVERIFY(done.wait(10000));
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(rig.messages.isEmpty());
    QVERIFY(QDir(rig.appData.path()).isEmpty()); // no side file left
}

// The size limit and the deadline end a download with their message; the
// side file goes with it.
void TestUpdate::downloadLimits()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Quillmoor_update.exe"));
    {
        HostileHttp big(HostileHttp::Sized, 5 * 1024 * 1024);
        DownloadControl control;
        control.maxBytes = 1024 * 1024;
        QCOMPARE(DownloadFile(big.url(), target, &control), QStringLiteral("下载更新失败：文件超过 1 MB"));
    }
    {
        HostileHttp trickle(HostileHttp::Trickle);
        DownloadControl control;
        control.deadlineMs = 800;
        QCOMPARE(DownloadFile(trickle.url(), target, &control), QStringLiteral("下载更新失败：下载超时"));
    }
    {
        HostileHttp fine(HostileHttp::Sized, 3 * 1024 * 1024);
        QCOMPARE(DownloadFile(fine.url(), target), QString());
        QCOMPARE(QFileInfo(target).size(), 3 * 1024 * 1024);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Quillmoor_update.exe")});
}

// The first bytes of a program for this machine: this test itself.
QByteArray ownProgram()
{
    QFile self(QCoreApplication::applicationFilePath());
    return self.open(QIODevice::ReadOnly) ? self.read(64 * 1024) : QByteArray();
}

void TestUpdate::refusedAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("redirectTo");
    QTest::addColumn<QString>("message");
    const QString unencrypted = QStringLiteral("已拒绝下载更新：下载地址未加密，更新只能通过 https 下载。\n");
    QTest::newRow("http to another host") << "http://192.0.2.7/Quillmoor_update.exe" << ""
                                          << unencrypted + "http://192.0.2.7/Quillmoor_update.exe";
    QTest::newRow("a loopback name inside another") << "http://127.0.0.1.example.com/u" << ""
                                                    << unencrypted + "http://127.0.0.1.example.com/u";
    QTest::newRow("redirect to http elsewhere") << "" << "http://192.0.2.7/u" << unencrypted + "http://192.0.2.7/u";
    QTest::newRow("a file on this computer") << "file:///bin/sh" << ""
                                             << QStringLiteral("已拒绝下载更新：下载地址无效。\nfile:///bin/sh");
}

// The address comes from the server over an unencrypted connection: one
// that is not https, or plain http to this computer, is refused before
// anything is fetched, also when a redirect leads there.
void TestUpdate::refusedAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, redirectTo);
    QFETCH(QString, message);
    std::unique_ptr<HostileHttp> redirect;
    if (!redirectTo.isEmpty()) {
        redirect = std::make_unique<HostileHttp>(HostileHttp::Redirect, 0, redirectTo.toUtf8());
        address = redirect->url();
    }
    ServiceProcess service({QStringLiteral("--update-url"), address});
    UpdateRig rig(service);
    QSignalSpy done(rig.window.updateCheck(), &TUpdateChecker::updateCheckDone);
    rig.window.updateCheck()->tmrUpDateTimer();
    QVERIFY(done.wait(20000));
    QCOMPARE(rig.messages, QStringList{message});
    QCOMPARE(rig.questions, 0);
    QVERIFY(QDir(rig.appData.path()).isEmpty());
}

void TestUpdate::onlyProgramsOffered_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("executable");
    QByteArray foreign = ownProgram();
    foreign[18] = char(foreign[18] + 1); // e_machine: another processor
    QTest::newRow("error page with status 200")
        << QByteArray("<!DOCTYPE html><html><body>503 服务暂不可用</body></html>")
        << QStringLiteral("下载更新失败：下载的文件不是更新程序（可能是服务器的错误页面）") << "" << false;
    QTest::newRow("program for another processor") << foreign
        << QStringLiteral("下载更新失败：下载的更新程序不适用于这台电脑") << "" << false;
    QTest::newRow("program for this computer") << ownProgram() << "" << "Quillmoor_update.exe" << true;
    QTest::newRow("script") << QByteArray("#!/bin/sh\nexit 0\n") << "" << "Quillmoor_update.exe" << true;
    QTest::newRow("debian package") << QByteArray("!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n2.0\n")
                                    << "" << "Quillmoor_update.deb" << false;
}

// Only a program for this computer, a script or a Debian package is kept
// and offered, under its kind's name; on 是 a package goes to the package
// installer and is not run.  Anything else is a failed download.
void TestUpdate::onlyProgramsOffered()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(QString, kept);
    QFETCH(bool, executable);
    HostileHttp server(HostileHttp::Body, 0, body);
    ServiceProcess service({QStringLiteral("--update-url"), server.url()});
    UpdateRig rig(service);
    const bool package = kept.endsWith(QStringLiteral(".deb"));
    QStringList installed;
    rig.window.updateCheck()->setPackageInstaller([&](const QString &file) { return installed << file, true; });
    // 是 for the package (the installer is this test); No for a program.
    rig.window.updateCheck()->setQuestionHook([&](const QString &) { return ++rig.questions, package; });
    QSignalSpy done(rig.window.updateCheck(), &TUpdateChecker::updateCheckDone);
    rig.window.updateCheck()->tmrUpDateTimer();
    QVERIFY(done.wait(20000));
    QCOMPARE(rig.messages, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(rig.questions, kept.isEmpty() ? 0 : 1);
    const QDir folder(rig.appData.path());
    QCOMPARE(folder.entryList(QDir::Files), kept.isEmpty() ? QStringList{} : QStringList{kept});
    if (kept.isEmpty())
        return;
    QFile file(folder.filePath(kept));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), body);
    QCOMPARE(bool(file.permissions() & QFileDevice::ExeOwner), executable);
    QCOMPARE(bool(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup)), false);
    QCOMPARE(installed, package ? QStringList{folder.filePath(kept)} : QStringList{});
}

// https is fetched only from a server whose certificate the system trusts.
void TestUpdate::certificateVerified()
{
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
    QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
    httplib::SSLServer server(cert.toStdString().c_str(), key.toStdString().c_str());
    server.Get("/Quillmoor_update.exe", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("#!/bin/sh\nexit 0\n", "application/octet-stream");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    const QString address = QStringLiteral("https://127.0.0.1:%1/Quillmoor_update.exe").arg(port);
    const QString target = dir.filePath(QStringLiteral("Quillmoor_update.exe"));

    QCOMPARE(DownloadFile(address, target), QStringLiteral("下载更新失败：无法验证服务器的证书"));
    QVERIFY(!QFile::exists(target));
    qputenv("SSL_CERT_FILE", QFile::encodeName(cert));
    const QString trusted = DownloadFile(address, target);
    qunsetenv("SSL_CERT_FILE");
    QCOMPARE(trusted, QString());
    QCOMPARE(read(target), QStringLiteral("#!/bin/sh\nexit 0\n"));
    server.stop();
    serving.join();
}

// Without a folder given, the updater goes into the client's own data
// folder under the user's data folder, not loose into the latter.
void TestUpdate::clientDataFolder()
{
    QTemporaryDir data;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] { saved.isEmpty() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", saved); });
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    ServiceProcess service({QStringLiteral("--offer-update")});
    UpdateRig rig(service);
    rig.window.updateCheck()->setAppDataFolder(QString()); // the default
    QSignalSpy done(rig.window.updateCheck(), &TUpdateChecker::updateCheckDone);
    rig.window.updateCheck()->tmrUpDateTimer();
    QVERIFY(done.wait(20000));
    QCOMPARE(rig.questions, 1);
    const QDir root(data.path());
    QCOMPARE(rig.window.updateCheck()->UpdaterFile, root.filePath(QStringLiteral("Quillmoor/Quillmoor_update.exe")));
    QVERIFY(QFile::exists(rig.window.updateCheck()->UpdaterFile));
    QCOMPARE(root.entryList(QDir::Files), QStringList{});
}

QTEST_MAIN(TestUpdate)
#include "tst_update.moc"
