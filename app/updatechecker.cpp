#include "app/updatechecker.h"

#include "core/server/session.h"
#include "core/server/tclientmodule1.h"
#include "core/settings/appconfig.h"
#include "core/update/updatecheck.h"
#include "widgets/messagebox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QFutureWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent>

TUpdateChecker::TUpdateChecker(TSession &session, QWidget *window,
                               std::function<std::shared_ptr<TClientModule1>()> module)
    : QObject(window), m_session(session), m_window(window), m_module(std::move(module)),
      tmrUpDate(new QTimer(window)), m_clientFolder(QCoreApplication::applicationDirPath())
{
    // A package goes where the desktop sends a .deb the user opens: its
    // software centre or package installer, which asks for the rights to
    // install and shows what changes.
    m_packageInstaller = [](const QString &package) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(package));
    };
    tmrUpDate->setObjectName(QStringLiteral("tmrUpDate"));
    tmrUpDate->setInterval(10000);
    tmrUpDate->setSingleShot(true);
    connect(tmrUpDate, &QTimer::timeout, this, &TUpdateChecker::tmrUpDateTimer);
    tmrUpDate->start(); // counts from the window's creation
}

void TUpdateChecker::tmrUpDateTimer()
{
    tmrUpDate->stop();
    FileUpdate();
}

void TUpdateChecker::cancel()
{
    if (m_download)
        m_download->cancel();
}

void TUpdateChecker::FileUpdate()
{
    const auto module = m_module();
    if (!module)
        return;
    const QString appData =
        m_appDataFolder.isEmpty()
            ? ClientDataFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            : m_appDataFolder;
    // The watcher lives with the window; the check runs on a pool thread and
    // holds the module, so either may end first.
    auto *watcher = new QFutureWatcher<UpdateCheckResult>(this);
    connect(watcher, &QFutureWatcher<UpdateCheckResult>::finished, this, [this, watcher] {
        const UpdateCheckResult result = watcher->result();
        watcher->deleteLater();
        if (m_session.isClose()) { // cancelled by the close: nothing more to say
            Q_EMIT updateCheckDone();
            return;
        }
        UpdaterFile = result.UpdaterFile;
        UpdateURL = result.UpdateURL;
        UpdaterFileKind = result.kind;
        if (!result.downloadError.isEmpty())
            ShowError(result.downloadError);
        if (result.offer)
            promptForUpdate();
        Q_EMIT updateCheckDone();
    });
    // Closing the window cancels the download, so the program never waits
    // for a slow server to finish.
    m_download = std::make_shared<DownloadControl>();
    watcher->setFuture(QtConcurrent::run([module, appData, control = m_download] {
        module->threadStarted();
        UpdateCheckResult result;
        try {
            result = RunUpdateCheck(*module, appData, control.get());
        } catch (...) {
            // Nothing may reach the future: the window would rethrow it.
        }
        module->threadFinished();
        return result;
    }));
}

void TUpdateChecker::promptForUpdate()
{
    const QString text = QStringLiteral("发现新版本，是否升级到新版本？");
    const bool yes = m_questionHook ? m_questionHook(text)
                                    : ShowClientMessage(m_window, MessageKind::Question, AppConfig::ProductName, text);
    if (!yes)
        return;
    if (UpdaterFileKind == UpdaterKind::DebianPackage) {
        if (!m_packageInstaller(UpdaterFile))
            ShowError(QStringLiteral("无法打开软件安装程序，请手动安装更新包：\n%1").arg(UpdaterFile));
        return;
    }
    // The updater starts in the client's folder; the client stays open.
    if (!QProcess::startDetached(UpdaterFile, {}, m_clientFolder))
        ShowError(QStringLiteral("无法启动更新程序：\n%1").arg(UpdaterFile));
}

void TUpdateChecker::ShowError(const QString &text)
{
    if (m_messageHook) {
        m_messageHook(text);
        return;
    }
    ShowClientMessage(m_window, MessageKind::Error, AppConfig::ProductName, text);
}
