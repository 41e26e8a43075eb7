/*
 * Finds and fetches the updater in the background. RunUpdateCheck asks the server proxy for an
 * update address and, when one comes back and no updater file exists yet, calls DownloadFile to
 * fetch it into the app-data folder. DownloadFile writes the body into a ".part" file beside the
 * target and renames it only after every check passes, so an incomplete file never takes the
 * target name. DownloadControl is shared with the thread that runs the check: cancel() stops the
 * HTTP client of a download in progress, or one not yet attached, and the limits it holds bound
 * size, time and timeouts.
 */
#include "updatecheck.h"

#include "appconfig.h"
#include "tclientmodule1.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <string>

#include <httplib.h>

void DownloadControl::cancel()
{
    // The flag is set before the lock is taken. A cancel that races attach() is then seen on one
    // side or the other: either here through m_client, or in attach() through the flag.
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

QString download(const QString &address, const QString &filePath, DownloadControl &control)
{
    const QUrl url(address);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return QStringLiteral("下载地址无效：%1").arg(address);
    QString origin = url.scheme() + QStringLiteral("://") + url.host();
    if (url.port() > 0)
        origin += QLatin1Char(':') + QString::number(url.port());
    httplib::Client client(origin.toStdString());
    client.set_follow_location(true);
    // The milliseconds are split into seconds and microseconds; for example, 2500 ms gives 2 s and
    // 500000 µs.
    client.set_connection_timeout(control.connectMs / 1000, (control.connectMs % 1000) * 1000);
    client.set_read_timeout(control.readMs / 1000, (control.readMs % 1000) * 1000);
    // An empty path becomes "/". Otherwise, scheme and authority are stripped, and the encoded
    // path and query are kept.
    const std::string path = url.path(QUrl::FullyEncoded).isEmpty()
                                 ? std::string("/")
                                 : url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded).toStdString();

    // RunUpdateCheck skips the download when the target exists, so only a complete file may ever
    // carry that name.
    const QString side = filePath + QStringLiteral(".part");
    QFile file(side);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failed(QStringLiteral("无法写入 %1").arg(filePath));
    QElapsedTimer clock;
    clock.start();
    qint64 received = 0;
    int status = 0;
    QString stopped; // why the body was broken off
    control.attach(&client);
    auto result = client.Get(
        path,
        [&](const httplib::Response &response) {
            status = response.status;
            // Returning false here aborts before the body is read. The status is kept for the
            // check further down.
            return status == 200; // an error page is not read
        },
        [&](const char *data, size_t length) {
            received += qint64(length);
            // The count is raised before the write, so the chunk that crosses the limit is never
            // written.
            if (received > control.maxBytes) {
                // Integer division: a 50 MiB limit reads as 50.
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
    // Detached before the client goes out of scope, so a later cancel() never reaches a destroyed
    // client.
    control.detach();
    const bool flushed = file.flush();
    file.close();
    auto discard = [&](const QString &why) {
        QFile::remove(side);
        return why;
    };
    // Checked first, because a cancelled Get also fails, and the cancel is the reason to report.
    if (control.cancelled())
        return discard(failed(QStringLiteral("已取消")));
    if (!stopped.isEmpty())
        return discard(stopped);
    // A status of 0 means the header callback never ran, so the transport error below is reported
    // instead.
    if (status != 0 && status != 200)
        return discard(failed(QStringLiteral("服务器返回 %1").arg(status)));
    if (!result)
        return discard(failed(QString::fromStdString(httplib::to_string(result.error()))));
    if (!flushed)
        return discard(failed(QStringLiteral("无法写入 %1").arg(filePath)));
    // A length the server announced must match what arrived; one that is no
    // number at all cannot be checked, and the body is not trusted.
    if (result->has_header("Content-Length")) {
        bool ok = false;
        const qulonglong announced =
            QByteArray::fromStdString(result->get_header_value("Content-Length")).trimmed().toULongLong(&ok);
        // The value is trimmed before parsing; for example, " 1024 " must match exactly 1024 bytes
        // received.
        if (!ok || announced != qulonglong(received))
            return discard(failed(QStringLiteral("文件不完整")));
    }
    QFile::setPermissions(side, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The old target is removed first, since QFile::rename does not overwrite an existing file.
    QFile::remove(filePath);
    if (!QFile::rename(side, filePath))
        return discard(failed(QStringLiteral("无法写入 %1").arg(filePath)));
    return {};
}

} // namespace

QString DownloadFile(const QString &address, const QString &filePath, DownloadControl *control)
{
    // Used only when the caller passes no control, with DownloadControl's default limits.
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

UpdateCheckResult RunUpdateCheck(TClientModule1 &module, const QString &appDataFolder, DownloadControl *control)
{
    UpdateCheckResult result;
    try {
        // Only std::exception is caught here. Any other exception leaves this function.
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
    result.UpdaterFile = QDir(appDataFolder).filePath(AppConfig::UpdaterFileName);
    // An updater already on disk is reused without a download, so the offer follows.
    if (!QFileInfo::exists(result.UpdaterFile))
        result.downloadError = DownloadFile(result.UpdateURL, result.UpdaterFile, control);
    // A failed download is reported and no prompt follows: the client never
    // offers a file that is missing or incomplete.
    result.offer = result.downloadError.isEmpty();
    return result;
}
