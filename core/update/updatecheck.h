#pragma once

// The once-per-run update check: ask the application server for an updater
// address, download the updater into the application-data folder unless it
// is there already, and tell the caller whether to offer it.

#include "core/update/updaterules.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class TClientModule1;
namespace httplib {
class Client;
}

// Lets another thread end a download at once (the window closing: the
// program must not wait for a slow server) and carries its limits.
class DownloadControl
{
public:
    qint64 maxBytes = 100 * 1024 * 1024; // an updater is a few megabytes
    int deadlineMs = 5 * 60 * 1000;      // the whole download
    int connectMs = 10 * 1000;
    int readMs = 30 * 1000;              // one read without a byte

    // Ends the download under way, and any later one, at once.
    void cancel();
    bool cancelled() const { return m_cancelled.load(); }

    // The download's client while it runs (DownloadFile's business).
    void attach(httplib::Client *client);
    void detach();

private:
    std::mutex m_mutex;
    httplib::Client *m_client = nullptr;
    std::atomic<bool> m_cancelled{false};
};

// Fetches `address` and saves the body as `filePath`.  The address, and
// every address a redirect leads to, must be https (the certificate is
// verified) or plain http to this computer; any other is refused with its
// message before anything is fetched.  The body streams into a side file, which is renamed to
// `filePath` only when the server answered 200 and the whole body arrived,
// so an error page or a partial body is never saved under the updater's
// name.  A body over the size limit, a download past its deadline or one
// cancelled ends with its message, and the side file is removed.  Returns
// an empty text on success, otherwise the error's message; never raises.
QString DownloadFile(const QString &address, const QString &filePath, DownloadControl *control = nullptr);

struct UpdaterDownload
{
    QString file;  // the accepted updater; empty when there is none
    UpdaterKind kind = UpdaterKind::NotAProgram;
    QString error; // a failed download's message
};

// Downloads the updater from `address` into `folder` and keeps it only when
// it is a program for this machine or a Debian package, under the name its
// kind goes by (UpdaterFileName).  Anything else is removed and reported.
UpdaterDownload FetchUpdater(const QString &address, const QString &folder, DownloadControl *control = nullptr);

// An updater an earlier run downloaded into `folder` and that is still
// what its name says; a file that is not is removed.
UpdaterDownload FindUpdater(const QString &folder);

// The message for a body that is not offered, empty for one that is.
QString UpdaterRefusal(UpdaterKind kind);

struct UpdateCheckResult
{
    QString UpdateURL;     // empty: no update (or the server could not be asked)
    QString UpdaterFile;   // where the updater is
    UpdaterKind kind = UpdaterKind::NotAProgram;
    QString downloadError; // a failed download's message
    bool offer = false;    // the prompt is due
};

// GetUpdate(AppVersion, "pc") on the shared proxy, then the download.
// Runs on a background thread; never raises.
UpdateCheckResult RunUpdateCheck(TClientModule1 &module, const QString &appDataFolder,
                                 DownloadControl *control = nullptr);
