#pragma once

// What the window, its pages, the web shell and the update check share: the
// signed-in user, the current subject with its question count, the subject
// list, where AppInfo.ini lives, the connection module, the chapter refresh
// rule and whether the window is closing.  Changes are announced by signal.
// A page's own records live in that page.

#include "core/rules/chapterrefresh.h"
#include "core/server/data_structure.h"

#include <QObject>
#include <QString>

#include <memory>

class TClientModule1;

class TSession : public QObject
{
    Q_OBJECT
public:
    explicit TSession(QObject *parent = nullptr);
    ~TSession() override;

    // The signed-in user; -1 for none.
    qint32 UserId() const { return m_userId; }
    void setUserId(qint32 id);
    // The current subject: its id (-1 for none), its name and English name
    // and its number of questions.
    qint32 TestAppId() const { return m_testAppId; }
    QString TestAppName() const { return m_testAppName; }
    QString TestAppEName() const { return m_testAppEName; }
    QString TestNum() const { return m_testNum; }
    void setTestAppId(qint32 id);
    void setTestAppName(const QString &name);
    void setTestAppEName(const QString &name);
    void setTestNum(const QString &count);
    // A user signed in without a remembered subject and must choose one.
    bool isNowUser() const { return m_isNowUser; }
    void setNowUser(bool nowUser) { m_isNowUser = nowUser; }
    // The window is closing: every wait for a request or a save ends.
    bool isClose() const { return m_isClose; }
    void setClose(bool close);

    // The subject list of the built-in catalogue.
    const TAppListArr &AppListArr() const { return m_appList; }
    void setAppListArr(TAppListArr list);

    // Where AppInfo.ini lives.
    QString SettingsFolder() const { return m_settingsFolder; }
    void setSettingsFolder(const QString &folder) { m_settingsFolder = folder; }
    QString appInfoFile() const { return m_settingsFolder + QStringLiteral("/AppInfo.ini"); }

    // The connection to the application server every request and save uses.
    std::shared_ptr<TClientModule1> clientModule() const { return m_module; }
    void setClientModule(std::shared_ptr<TClientModule1> module) { m_module = std::move(module); }
    // The module, created on first use when none was given.
    std::shared_ptr<TClientModule1> ensureModule();

    // Which chapter rows are stale: practices and collection changes mark
    // them, the chapter page rebuilds them.
    TChapterRefresh &chapterRefresh() { return m_chapterRefresh; }

Q_SIGNALS:
    void userChanged(qint32 userId);
    void subjectChanged(qint32 testAppId);
    void testNumChanged(const QString &testNum);
    void appListChanged();
    // The window is closing.
    void closing();

private:
    qint32 m_userId = -1;
    qint32 m_testAppId = -1;
    QString m_testAppName;
    QString m_testAppEName;
    QString m_testNum;
    bool m_isNowUser = false;
    bool m_isClose = false;
    TAppListArr m_appList;
    QString m_settingsFolder;
    std::shared_ptr<TClientModule1> m_module;
    TChapterRefresh m_chapterRefresh;
};
