#include "core/update/updatecheck.h"

#include "core/server/tclientmodule1.h"
#include "core/settings/appconfig.h"
#include "core/update/updaterules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <string>

#include <httplib.h>

void DownloadControl::cancel()
{
    m_cancelled.store(true);
    std::lock_guard lock(m_mutex);
    if (m_client)
        m_client->stop(); // shuts the socket of a read in progress
}

void DownloadControl::attach(httplib::Client *client)
{
    std::lock_guard lock(m_mutex);
    m_client = client;
    if (m_cancelled.load())
        client->stop();
}

void DownloadControl::detach()
{
    std::lock_guard lock(m_mutex);
    m_client = nullptr;
}

namespace {

QString failed(const QString &why)
{
    return QStringLiteral("下载更新失败：") + why;
}

QString errorText(httplib::Error error)
{
    switch (error) {
    case httplib::Error::SSLServerVerification:
        return failed(QStringLiteral("无法验证服务器的证书"));
    case httplib::Error::SSLConnection:
        return failed(QStringLiteral("无法建立加密连接"));
    case httplib::Error::ConnectionTimeout:
    case httplib::Error::Read:
        return failed(QStringLiteral("连接超时"));
    default:
        return failed(QString::fromStdString(httplib::to_string(error)));
    }
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One GET of `url`.  A 200 body goes into `file`; for a redirect only its
// target is read.
struct Hop
{
    int status = 0;
    QString location;
    QString error; // empty: a whole 200 body is in the file
};

Hop fetch(const QUrl &url, QFile &file, DownloadControl &control, const QElapsedTimer &clock,
          const QString &filePath)
{
    Hop hop;
    QString origin = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    if (url.host().contains(QLatin1Char(':')))
        origin = url.scheme() + QStringLiteral("://[") + url.host() + QLatin1Char(']');
    if (url.port() > 0)
        origin += QLatin1Char(':') + QString::number(url.port());
    httplib::Client client(origin.toStdString());
    // Redirects are followed here, each target checked like the first
    // address, so none can lead to an unencrypted host.
    client.set_follow_location(false);
    client.enable_server_certificate_verification(true);
    client.set_connection_timeout(control.connectMs / 1000, (control.connectMs % 1000) * 1000);
    client.set_read_timeout(control.readMs / 1000, (control.readMs % 1000) * 1000);
    const std::string path = url.path(QUrl::FullyEncoded).isEmpty()
                                 ? std::string("/")
                                 : url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment |
                                                QUrl::FullyEncoded)
                                       .toStdString();
    qint64 received = 0;
    QString stopped; // why the body was broken off
    control.attach(&client);
    auto result = client.Get(
        path,
        [&](const httplib::Response &response) {
            hop.status = response.status;
            if (isRedirect(response.status))
                hop.location = QString::fromStdString(response.get_header_value("Location"));
            return hop.status == 200; // an error page or a redirect is not read
        },
        [&](const char *data, size_t length) {
            received += qint64(length);
            if (received > control.maxBytes) {
                stopped = failed(QStringLiteral("文件超过 %1 MB").arg(control.maxBytes / (1024 * 1024)));
                return false;
            }
            if (clock.elapsed() > control.deadlineMs) {
                stopped = failed(QStringLiteral("下载超时"));
                return false;
            }
            if (file.write(data, qint64(length)) != qint64(length)) {
                stopped = failed(QStringLiteral("无法写入 %1").arg(filePath));
                return false;
            }
            return true;
        });
    control.detach();
    if (control.cancelled())
        hop.error = failed(QStringLiteral("已取消"));
    else if (!stopped.isEmpty())
        hop.error = stopped;
    else if (isRedirect(hop.status))
        hop.error = hop.location.isEmpty() ? failed(QStringLiteral("服务器返回 %1").arg(hop.status)) : QString();
    else if (hop.status != 0 && hop.status != 200)
        hop.error = failed(QStringLiteral("服务器返回 %1").arg(hop.status));
    else if (!result)
        hop.error = errorText(result.error());
    // A length the server announced must match what arrived; one that is no
    // number at all cannot be checked, and the body is not trusted.
    else if (result->has_header("Content-Length")) {
        bool ok = false;
        const qulonglong announced =
            QByteArray::fromStdString(result->get_header_value("Content-Length")).trimmed().toULongLong(&ok);
        if (!ok || announced != qulonglong(received))
            hop.error = failed(QStringLiteral("文件不完整"));
    }
    return hop;
}

QString download(const QString &address, const QString &filePath, DownloadControl &control)
{
    constexpr int kMostRedirects = 5;
    QUrl url(address);
    if (const QString refused = UpdateAddressRefusal(address); !refused.isEmpty())
        return refused;

    const QString side = filePath + QStringLiteral(".part");
    QFile file(side);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failed(QStringLiteral("无法写入 %1").arg(filePath));
    auto discard = [&](const QString &why) {
        file.close();
        QFile::remove(side);
        return why;
    };
    QElapsedTimer clock; // one deadline for every hop
    clock.start();
    for (int hops = 0;; ++hops) {
        const Hop hop = fetch(url, file, control, clock, filePath);
        if (!hop.error.isEmpty())
            return discard(hop.error);
        if (hop.status == 200)
            break;
        if (hops == kMostRedirects)
            return discard(failed(QStringLiteral("重定向次数过多")));
        url = url.resolved(QUrl(hop.location));
        if (const QString refused = UpdateAddressRefusal(url); !refused.isEmpty())
            return discard(refused);
    }
    if (!file.flush())
        return discard(failed(QStringLiteral("无法写入 %1").arg(filePath)));
    file.close();
    QFile::remove(filePath);
    if (!QFile::rename(side, filePath))
        return discard(failed(QStringLiteral("无法写入 %1").arg(filePath)));
    return {};
}

} // namespace

QString DownloadFile(const QString &address, const QString &filePath, DownloadControl *control)
{
    DownloadControl own;
    try {
        return download(address, filePath, control ? *control : own);
    } catch (const std::exception &error) {
        // Whatever a hostile answer makes the HTTP code or the file system
        // raise ends as a failed download, never as an exception on a
        // thread whose result the window reads.
        QFile::remove(filePath + QStringLiteral(".part"));
        return failed(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        QFile::remove(filePath + QStringLiteral(".part"));
        return failed(QStringLiteral("未知错误"));
    }
}

namespace {

UpdaterKind classifyFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return UpdaterKind::NotAProgram;
    return ClassifyUpdater(file.read(UpdaterHeadBytes));
}

// Only the owner may read it, and run it when it is a program.
void keepPrivate(const QString &path, UpdaterKind kind)
{
    QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (kind != UpdaterKind::DebianPackage)
        mode |= QFileDevice::ExeOwner;
    QFile::setPermissions(path, mode);
}

} // namespace

QString UpdaterRefusal(UpdaterKind kind)
{
    switch (kind) {
    case UpdaterKind::NotAProgram:
        return failed(QStringLiteral("下载的文件不是更新程序（可能是服务器的错误页面）"));
    case UpdaterKind::ForeignProgram:
        return failed(QStringLiteral("下载的更新程序不适用于这台电脑"));
    default:
        return {};
    }
}

UpdaterDownload FetchUpdater(const QString &address, const QString &folder, DownloadControl *control)
{
    UpdaterDownload result;
    const QString fetched = QDir(folder).filePath(AppConfig::UpdateFolderName + QStringLiteral(".download"));
    result.error = DownloadFile(address, fetched, control);
    if (!result.error.isEmpty())
        return result;
    result.kind = classifyFile(fetched);
    result.error = UpdaterRefusal(result.kind);
    if (!result.error.isEmpty()) {
        QFile::remove(fetched); // never kept where a program could be run from
        return result;
    }
    result.file = QDir(folder).filePath(UpdaterFileName(result.kind));
    keepPrivate(fetched, result.kind);
    QFile::remove(result.file);
    if (!QFile::rename(fetched, result.file)) {
        QFile::remove(fetched);
        result.error = failed(QStringLiteral("无法写入 %1").arg(result.file));
        result.file.clear();
    }
    return result;
}

UpdaterDownload FindUpdater(const QString &folder)
{
    UpdaterDownload found;
    for (const UpdaterKind kind : {UpdaterKind::Program, UpdaterKind::DebianPackage}) {
        const QString path = QDir(folder).filePath(UpdaterFileName(kind));
        if (!QFileInfo::exists(path))
            continue;
        const UpdaterKind actual = classifyFile(path);
        // A file that is not what its name says (an error page an older
        // version saved, say) is not offered; it goes, and is fetched anew.
        if (UpdaterFileName(actual) != UpdaterFileName(kind) || !IsOfferable(actual)) {
            QFile::remove(path);
            continue;
        }
        found.file = path;
        found.kind = actual;
        return found;
    }
    return found;
}

UpdateCheckResult RunUpdateCheck(TClientModule1 &module, const QString &appDataFolder, DownloadControl *control)
{
    UpdateCheckResult result;
    try {
        const auto proxy = module.ServerProxy();
        if (!proxy)
            return result;
        result.UpdateURL = proxy->GetUpdate(AppConfig::AppVersion, QStringLiteral("pc"));
    } catch (const std::exception &) {
        return result; // unreachable server: nothing is shown
    }
    if (result.UpdateURL.isEmpty())
        return result;
    QDir().mkpath(appDataFolder);
    UpdaterDownload updater = FindUpdater(appDataFolder);
    if (updater.file.isEmpty())
        updater = FetchUpdater(result.UpdateURL, appDataFolder, control);
    result.UpdaterFile = updater.file;
    result.kind = updater.kind;
    result.downloadError = updater.error;
    // A failed download is reported and no prompt follows: the client never
    // offers a file that is missing, incomplete or not a program.
    result.offer = result.downloadError.isEmpty() && !result.UpdaterFile.isEmpty();
    return result;
}
