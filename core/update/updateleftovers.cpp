/*
 * Deletes an earlier update's remains from up to three places. The result of each removal is
 * dropped, and an empty folder argument skips the places under it.
 */
#include "core/update/updateleftovers.h"

#include "core/settings/appconfig.h"
#include "core/update/updaterules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void removeFolder(const QString &parent, const QString &name)
{
    // An empty parent would make QDir resolve the name against the working directory, so nothing
    // is removed then.
    if (parent.isEmpty())
        return;
    QDir leftover(QDir(parent).filePath(name));
    if (leftover.exists())
        leftover.removeRecursively();
}

} // namespace

void RemoveUpdateLeftovers(const QString &userDataFolder, const QString &clientFolder)
{
    removeFolder(userDataFolder, AppConfig::UpdateFolderName);
    removeFolder(clientFolder, AppConfig::UpdateFolderName);
    // Without the user's folder, ClientDataFolder would give a relative path, so the rest is
    // skipped.
    if (userDataFolder.isEmpty())
        return;
    QFile::remove(QDir(userDataFolder).filePath(AppConfig::UpdaterFileName));
    // The client's own folder also holds its web profile: only the update's
    // names go.
    const QDir own(ClientDataFolder(userDataFolder));
    const QStringList names = own.entryList({AppConfig::UpdateFolderName + QLatin1Char('*')},
                                            QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System |
                                                QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = own.filePath(name);
        // A symbolic link to a folder is removed as a file, so the folder it points to is left in
        // place.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}
