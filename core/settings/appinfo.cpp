/*
 * Reads and writes AppInfo.ini through Ini helpers: each user's last subject, the remembered
 * sign-in fields and the executable path. It also chooses the folder that holds the file and turns
 * the remember text into a Boolean, which SaveLoginInfo checks before it writes anything.
 */
#include "core/settings/appinfo.h"

#include "core/settings/inifile.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace {

const QString kUserSection = QStringLiteral("User");

} // namespace

RememberTextError::RememberTextError(const QString &text)
    : std::invalid_argument(
          QStringLiteral("'%1' is not a valid boolean value").arg(text).toStdString())
{
}

QString AppInfoPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("AppInfo.ini"));
}

QString SettingsFolder(const QString &programFolder, const QString &configFolder)
{
    // Tried with a real file: access() says yes to root everywhere, and a
    // read-only mount says yes to nobody.
    QFile probe(QDir(programFolder).filePath(QStringLiteral(".quillmoor-write-probe")));
    // Opening for writing creates the probe file, which is removed at once; when the open fails,
    // for example on a read-only mount, the settings go to configFolder, which is created if
    // missing.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        return programFolder;
    }
    QDir().mkpath(configFolder);
    return configFolder;
}

void SaveUserApp(const QString &file, const QString &section, const QString &testAppId,
                 const QString &testNum, const QString &testAppEName, const QString &testAppName)
{
    Ini::writeStrings(file, section,
                      {{QStringLiteral("TestAppId"), testAppId},
                       {QStringLiteral("TestAppName"), testAppName},
                       {QStringLiteral("TestAppEName"), testAppEName},
                       {QStringLiteral("TestNum"), testNum}});
}

UserApp LoadUserApp(const QString &file, const QString &section)
{
    // One read: the four keys belong to one write.
    const QStringList v = Ini::readStrings(file, section,
                                           {{QStringLiteral("TestAppId"), QString()},
                                            {QStringLiteral("TestAppName"), QString()},
                                            {QStringLiteral("TestAppEName"), QString()},
                                            {QStringLiteral("TestNum"), QStringLiteral("0")}});
    UserApp app;
    bool ok = false;
    // A missing, empty or non-numeric TestAppId gives -1, the same value as an unset UserApp; "12"
    // gives 12.
    const qint32 id = v[0].toInt(&ok, 10);
    app.testAppId = ok ? id : -1;
    app.testAppName = v[1];
    app.testAppEName = v[2];
    app.testNum = v[3];
    return app;
}

bool RememberTextToBool(const QString &text, bool *ok)
{
    *ok = true;
    // Only the true/false words are compared untrimmed; numbers are trimmed, so " 1 " is true and
    // "0.0" is false.
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    const double number = text.trimmed().toDouble(ok);
    if (*ok && std::isnan(number))
        *ok = false;
    return *ok && number != 0.0;
}

void SaveLoginInfo(const QString &file, const QString &userName, const QString &passWord,
                   const QString &rememberText)
{
    bool ok = false;
    // "1" or "TRUE" stores the name and password; "0" stores empty strings, clearing any earlier
    // ones; "yes" throws before the file is touched.
    const bool remember = RememberTextToBool(rememberText, &ok);
    if (!ok)
        throw RememberTextError(rememberText);
    Ini::writeStrings(file, kUserSection,
                      {{QStringLiteral("UserName"), remember ? userName : QString()},
                       {QStringLiteral("PassWord"), remember ? passWord : QString()},
                       {QStringLiteral("isRemembe"), rememberText}});
}

LoginInfo LoadLoginInfo(const QString &file)
{
    const QStringList v = Ini::readStrings(file, kUserSection,
                                           {{QStringLiteral("UserName"), QString()},
                                            {QStringLiteral("PassWord"), QString()},
                                            {QStringLiteral("isRemembe"), QStringLiteral("false")}});
    LoginInfo info;
    info.userName = v[0];
    info.passWord = v[1];
    info.isRemembe = v[2];
    return info;
}

void SaveExePath(const QString &file, const QString &exePath)
{
    Ini::writeString(file, QStringLiteral("Path"), QStringLiteral("ExePath"), exePath);
}
