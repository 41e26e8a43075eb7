// Where an updater may come from and what a downloaded body is.

#include "core/update/updaterules.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QUrl>

class TestUpdateRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addresses_data();
    void addresses();
    void bodies_data();
    void bodies();
};

// Only https, or plain http to a loopback host (any 127/8 address, ::1 or localhost in any case),
// is allowed; other http hosts are refused as unencrypted, and other schemes, a missing host or a
// string that is not an absolute address are invalid.
void TestUpdateRules::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("verdict");
    const int allowed = int(UpdateAddressVerdict::Allowed);
    const int unencrypted = int(UpdateAddressVerdict::Unencrypted);
    const int invalid = int(UpdateAddressVerdict::Invalid);
    QTest::newRow("https") << "https://update.example.cn/pc/Quillmoor_update.exe" << allowed;
    QTest::newRow("http, 127.0.0.1") << "http://127.0.0.1:21180/update/Quillmoor_update.exe" << allowed;
    QTest::newRow("http, elsewhere in 127/8") << "http://127.45.6.7/u" << allowed;
    QTest::newRow("http, ::1") << "http://[::1]:8080/u" << allowed;
    QTest::newRow("http, localhost") << "http://LocalHost/u" << allowed;
    QTest::newRow("http, another host") << "http://update.example.cn/u" << unencrypted;
    QTest::newRow("http, private network") << "http://192.168.1.10/u" << unencrypted;
    // These three rows check that the host is compared as a whole: a loopback name used as the
    // start of a longer host, or as the user-info part before @, does not count.
    QTest::newRow("http, loopback name as a prefix") << "http://127.0.0.1.example.cn/u" << unencrypted;
    QTest::newRow("http, localhost as a prefix") << "http://localhost.example.cn/u" << unencrypted;
    QTest::newRow("http, loopback as user name") << "http://127.0.0.1@update.example.cn/u" << unencrypted;
    QTest::newRow("file") << "file:///usr/bin/sh" << invalid;
    QTest::newRow("ftp") << "ftp://127.0.0.1/u" << invalid;
    QTest::newRow("no host") << "https:///u" << invalid;
    QTest::newRow("empty") << "" << invalid;
    QTest::newRow("not an address") << "Quillmoor_update.exe" << invalid;
}

void TestUpdateRules::addresses()
{
    QFETCH(QString, address);
    QFETCH(int, verdict);
    QCOMPARE(int(CheckUpdateAddress(QUrl(address))), verdict);
    // UpdateAddressRefusal takes the raw string and must return an empty message exactly when the
    // address is allowed, so a non-empty result marks every other verdict.
    QCOMPARE(UpdateAddressRefusal(address).isEmpty(), verdict == int(UpdateAddressVerdict::Allowed));
}

namespace {

// The first bytes of this test's own executable: an ELF program for this
// machine.
QByteArray ownHead()
{
    // Reads the first UpdaterHeadBytes bytes of the running test binary, which gives a real ELF
    // header for this machine; if the file cannot be opened the result is empty.
    QFile self(QCoreApplication::applicationFilePath());
    return self.open(QIODevice::ReadOnly) ? self.read(UpdaterHeadBytes) : QByteArray();
}

// Copies that header and overwrites one byte, so each row differs from a valid program in exactly
// one field.
QByteArray patched(int at, char value)
{
    QByteArray head = ownHead();
    head[at] = value;
    return head;
}

} // namespace

void TestUpdateRules::bodies_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("kind");
    QTest::newRow("program for this machine") << ownHead() << int(UpdaterKind::Program);
    // In the ELF header layout, byte 18 is the low byte of the machine field, byte 4 the word-size
    // class and byte 5 the byte order; 3 - b swaps the values 1 and 2, and 1 at byte 16 marks a
    // relocatable object instead of an executable.
    QTest::newRow("program for another processor") << patched(18, char(ownHead()[18] + 1)) << int(UpdaterKind::ForeignProgram);
    QTest::newRow("program of the other word size") << patched(4, char(3 - ownHead()[4])) << int(UpdaterKind::ForeignProgram);
    QTest::newRow("program of the other byte order") << patched(5, char(3 - ownHead()[5])) << int(UpdaterKind::ForeignProgram);
    QTest::newRow("object file, not a program") << patched(16, char(1)) << int(UpdaterKind::ForeignProgram);
    // Twelve bytes hold the identification bytes but not the type or machine fields, so a
    // truncated header must not pass as a program.
    QTest::newRow("ELF cut short") << ownHead().left(12) << int(UpdaterKind::ForeignProgram);
    QTest::newRow("shell script") << QByteArray("#!/bin/sh\nexec ./setup\n") << int(UpdaterKind::Script);
    // Only an ar archive whose first member is debian-binary counts as a Debian package; the next
    // row's archive, with another member, is NotAProgram.
    QTest::newRow("debian package") << QByteArray("!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n")
                                    << int(UpdaterKind::DebianPackage);
    QTest::newRow("other ar archive") << QByteArray("!<arch>\nlibfoo.o/       ") << int(UpdaterKind::NotAProgram);
    QTest::newRow("error page") << QByteArray("<!DOCTYPE html>\n<html><head><title>404") << int(UpdaterKind::NotAProgram);
    QTest::newRow("windows program") << QByteArray("MZ\x90\0\3\0\0\0", 8) << int(UpdaterKind::NotAProgram);
    // A shebang is recognised only at byte zero; one leading blank is enough to make the body not
    // a script.
    QTest::newRow("blank before #!") << QByteArray(" #!/bin/sh\n") << int(UpdaterKind::NotAProgram);
    QTest::newRow("empty") << QByteArray() << int(UpdaterKind::NotAProgram);
}

void TestUpdateRules::bodies()
{
    QFETCH(QByteArray, head);
    QFETCH(int, kind);
    QCOMPARE(int(ClassifyUpdater(head)), kind);
}

QTEST_GUILESS_MAIN(TestUpdateRules)
#include "tst_updaterules.moc"
