#pragma once

// A small INI profile reader and writer with the behaviour of the Windows
// profile functions: section and key names compare without letter case, a
// missing file, section or key reads as the default, a write creates what is
// missing and keeps every other line (comments, other sections, key case).
//
// Every call goes to the file at once.  A write replaces the file atomically
// (side file, fsync, rename) while holding an advisory lock on "<file>.lock",
// so a crash never leaves a half-written file and two writers never lose each
// other's sections.  The file and its side files are created with mode 0600
// (it holds a password); side files a killed writer left behind are removed
// by the next write.  A value that the profile rules would change on the way
// back (blanks at its ends, a pair of quotes around it) is written in one
// more pair of quotes, which the reading drops again.

#include <QList>
#include <QPair>
#include <QString>

#include <stdexcept>

// A write the operating system refused.  what() is "Unable to write to <path>".
class IniWriteError : public std::runtime_error
{
public:
    explicit IniWriteError(const QString &path);
};

namespace Ini {

using KeyValues = QList<QPair<QString, QString>>;

// How a profile file is stored.  Files written here are UTF-8; a file that is
// not valid UTF-8 (the Windows client writes GBK) is read as GB18030 and
// written back in it, so no caption of another user is re-encoded.
enum class Encoding { Utf8, Gb18030 };

// The text of a profile file's bytes, and the encoding they are in.
QString decodeProfile(const QByteArray &bytes, Encoding *encoding);
// The bytes of a profile text in an encoding.
QByteArray encodeProfile(const QString &text, Encoding encoding);

QString readString(const QString &path, const QString &section, const QString &key,
                   const QString &defaultValue);

// Several keys of one section from one read of the file, so that a write
// by another process between them cannot mix two versions.  The values
// come in the order of `keys`; a missing one reads as its default.
QStringList readStrings(const QString &path, const QString &section, const KeyValues &keysAndDefaults);

// Writes one key.  Throws IniWriteError.
void writeString(const QString &path, const QString &section, const QString &key,
                 const QString &value);

// Writes several keys of one section in one replace of the file, in order.
void writeStrings(const QString &path, const QString &section, const KeyValues &values);

// The pure edit behind the writes: the text with the keys set.
QString applyWrites(const QString &text, const QString &section, const KeyValues &values);

// The pure lookup behind readString.
QString lookup(const QString &text, const QString &section, const QString &key,
               const QString &defaultValue);

} // namespace Ini
