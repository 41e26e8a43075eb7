#pragma once

// The once-per-run update check: ten seconds after the window is created
// (`tmrUpDate`) the server is asked for the newest version on a pool
// thread; a newer one is downloaded into the client's data folder and, when
// the user agrees, its updater is started in the client's folder, or a
// Debian package is opened with the desktop's package installer.  Closing
// the window cancels a download under way.

#include "core/update/updaterules.h"

#include <QObject>

#include <functional>
#include <memory>

class DownloadControl;
class QTimer;
class QWidget;
class TClientModule1;
class TSession;

class TUpdateChecker : public QObject
{
    Q_OBJECT
public:
    TUpdateChecker(TSession &session, QWidget *window, std::function<std::shared_ptr<TClientModule1>()> module);

    void tmrUpDateTimer();
    void FileUpdate();
    void ShowError(const QString &text);
    // The window closes: a download under way ends now.
    void cancel();

    // Tests take the question and the error texts instead of message boxes.
    void setQuestionHook(std::function<bool(const QString &)> hook) { m_questionHook = std::move(hook); }
    void setMessageHook(std::function<void(const QString &)> hook) { m_messageHook = std::move(hook); }
    // Hands a Debian package to the package installer; true when one took it.
    // Tests see the hand-off here instead of an installer opening.
    void setPackageInstaller(std::function<bool(const QString &)> installer) { m_packageInstaller = std::move(installer); }
    // Where the updater is downloaded and where it starts (tests set both).
    void setAppDataFolder(const QString &folder) { m_appDataFolder = folder; }
    void setClientFolder(const QString &folder) { m_clientFolder = folder; }

    QString UpdateURL;
    QString UpdaterFile;
    UpdaterKind UpdaterFileKind = UpdaterKind::NotAProgram;

Q_SIGNALS:
    // The check has finished (prompt and messages included).
    void updateCheckDone();

private:
    void promptForUpdate();

    TSession &m_session;
    QWidget *m_window;
    std::function<std::shared_ptr<TClientModule1>()> m_module;
    QTimer *tmrUpDate;
    std::shared_ptr<DownloadControl> m_download;
    std::function<bool(const QString &)> m_questionHook;
    std::function<void(const QString &)> m_messageHook;
    std::function<bool(const QString &)> m_packageInstaller;
    QString m_appDataFolder;
    QString m_clientFolder;
};
