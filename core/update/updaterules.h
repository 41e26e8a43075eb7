#pragma once

// Rules of the updater hand-off that need no window: where an updater may
// come from, what a downloaded body is, and where it is kept.

#include <QByteArrayView>
#include <QString>

class QUrl;

// Whether an updater may be fetched from an address.  The address comes
// from the application server over an unencrypted connection, so only
// https (the server's certificate is verified) is trusted; plain http only
// reaches this computer (127.0.0.0/8, ::1, "localhost").
enum class UpdateAddressVerdict { Allowed, Unencrypted, Invalid };
UpdateAddressVerdict CheckUpdateAddress(const QUrl &url);
bool IsLoopbackHost(const QString &host);

// The message for an address that is refused, empty when it is allowed.
QString UpdateAddressRefusal(const QString &address);
QString UpdateAddressRefusal(const QUrl &url);

// What a downloaded body is, from its first bytes (UpdaterHeadBytes).
enum class UpdaterKind {
    Program,       // an ELF executable for this machine
    Script,        // a script that names its interpreter ("#!")
    DebianPackage, // a .deb: handed to the system's package installer
    ForeignProgram,// an ELF file for another machine, or not an executable
    NotAProgram,   // anything else (an error page, say)
};
constexpr int UpdaterHeadBytes = 64;
UpdaterKind ClassifyUpdater(QByteArrayView head);
bool IsOfferable(UpdaterKind kind);

// The file name an accepted updater is kept under: "Quillmoor_update.exe"
// for a program or script, "Quillmoor_update.deb" for a package (the
// installer the desktop picks goes by the name).
QString UpdaterFileName(UpdaterKind kind);

// The client's own data folder inside the user's data folder
// (~/.local/share/Quillmoor): the updater is downloaded there.
QString ClientDataFolder(const QString &userDataFolder);
