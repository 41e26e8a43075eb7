/*
 * Decides whether an update address may be fetched, builds the refusal text when it may not, and
 * sorts a downloaded body by its first bytes. CheckUpdateAddress feeds refusal through the two
 * UpdateAddressRefusal overloads. ClassifyUpdater hands ELF bodies to classifyElf, which compares
 * their header with this build's class, byte order and machine.
 */
#include "core/update/updaterules.h"

#include "core/settings/appconfig.h"

#include <QDir>
#include <QHostAddress>
#include <QUrl>
#include <QtEndian>

#include <elf.h>

namespace {

// The ELF machine this client is built for; 0 where it is not known, and
// then only the class and byte order are compared.
constexpr quint16 kThisMachine =
#if defined(__x86_64__)
    EM_X86_64;
#elif defined(__aarch64__)
    EM_AARCH64;
#elif defined(__i386__)
    EM_386;
#elif defined(__arm__)
    EM_ARM;
#elif defined(__riscv)
    EM_RISCV;
#elif defined(__powerpc64__)
    EM_PPC64;
#elif defined(__s390x__)
    EM_S390;
#else
    0;
#endif

constexpr char kThisClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr char kThisByteOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB;

// Reads a 16-bit header field at byte offset `at` in this build's byte order. classifyElf calls it
// only after checking that the file uses the same order, so this is the file's own encoding.
quint16 half(QByteArrayView head, int at)
{
    const auto *p = reinterpret_cast<const uchar *>(head.data()) + at;
    return kThisByteOrder == ELFDATA2LSB ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
}

UpdaterKind classifyElf(QByteArrayView head)
{
    // e_ident, then e_type and e_machine at the same offsets in both classes.
    if (head.size() < 20 || head[EI_CLASS] != kThisClass || head[EI_DATA] != kThisByteOrder)
        return UpdaterKind::ForeignProgram;
    // Offsets 16 and 18 hold e_type and e_machine; the 20-byte size check keeps both reads inside
    // the head.
    const quint16 type = half(head, 16);
    const quint16 machine = half(head, 18);
    if (type != ET_EXEC && type != ET_DYN) // ET_DYN: a position-independent program
        return UpdaterKind::ForeignProgram;
    if (kThisMachine != 0 && machine != kThisMachine)
        return UpdaterKind::ForeignProgram;
    return UpdaterKind::Program;
}

QString shortened(const QString &address)
{
    // For example, a 200-character address shows its first 160 characters followed by an ellipsis.
    constexpr int kMost = 160; // the server chooses the text: keep the box readable
    return address.size() > kMost ? address.left(kMost) + QStringLiteral("…") : address;
}

QString refusal(UpdateAddressVerdict verdict, const QString &address)
{
    switch (verdict) {
    case UpdateAddressVerdict::Allowed:
        return {};
    case UpdateAddressVerdict::Unencrypted:
        return QStringLiteral("已拒绝下载更新：下载地址未加密，更新只能通过 https 下载。\n%1").arg(shortened(address));
    case UpdateAddressVerdict::Invalid:
        // Invalid, and any value the switch does not list, falls through to the invalid-address
        // text below.
        break;
    }
    return QStringLiteral("已拒绝下载更新：下载地址无效。\n%1").arg(shortened(address));
}

} // namespace

bool IsLoopbackHost(const QString &host)
{
    // Only the name localhost counts, in any letter case; other names are never resolved. A text
    // that is not an IP address gives a null QHostAddress and so false.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

UpdateAddressVerdict CheckUpdateAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return UpdateAddressVerdict::Invalid;
    if (url.scheme() == QLatin1String("https"))
        return UpdateAddressVerdict::Allowed;
    // Plain http is allowed only to a loopback host; any other scheme, such as ftp or file, is
    // Invalid.
    if (url.scheme() == QLatin1String("http"))
        return IsLoopbackHost(url.host()) ? UpdateAddressVerdict::Allowed : UpdateAddressVerdict::Unencrypted;
    return UpdateAddressVerdict::Invalid;
}

QString UpdateAddressRefusal(const QString &address)
{
    return refusal(CheckUpdateAddress(QUrl(address)), address);
}

QString UpdateAddressRefusal(const QUrl &url)
{
    return refusal(CheckUpdateAddress(url), url.toDisplayString());
}

UpdaterKind ClassifyUpdater(QByteArrayView head)
{
    if (head.startsWith(QByteArrayView(ELFMAG, SELFMAG)))
        return classifyElf(head);
    if (head.startsWith(QByteArrayView("#!")))
        return UpdaterKind::Script;
    // A .deb is an ar archive whose first member is debian-binary, so its head starts with the ar
    // magic followed by that member name.
    if (head.startsWith(QByteArrayView("!<arch>\ndebian-binary")))
        return UpdaterKind::DebianPackage;
    return UpdaterKind::NotAProgram;
}

bool IsOfferable(UpdaterKind kind)
{
    return kind == UpdaterKind::Program || kind == UpdaterKind::Script || kind == UpdaterKind::DebianPackage;
}

QString UpdaterFileName(UpdaterKind kind)
{
    return kind == UpdaterKind::DebianPackage ? AppConfig::UpdatePackageName : AppConfig::UpdaterFileName;
}

QString ClientDataFolder(const QString &userDataFolder)
{
    return QDir(userDataFolder).filePath(QStringLiteral("Quillmoor"));
}
