#pragma once

#include <QString>

// Removes what an earlier update left behind: in the client's own data
// folder (ClientDataFolder of `userDataFolder`) everything named
// "Quillmoor_update…" (the updater, a package, a download broken off, the
// updater's folder); the folder "Quillmoor_update" in `userDataFolder`
// itself and in the client's folder, and the updater file
// "Quillmoor_update.exe" that older versions downloaded into
// `userDataFolder`.  Failures are ignored.
void RemoveUpdateLeftovers(const QString &userDataFolder, const QString &clientFolder);
