/*
 * Exercises the Ini settings helpers at two levels: the pure text functions lookup and applyWrites
 * through data-driven rows on in-memory strings, and readString, readStrings and writeString on
 * real files in the temporary directory m_dir. The file tests check owner-only permissions,
 * byte-for-byte preservation of text written by other programs, the encoding kept on append,
 * failure reported by throwing IniWriteError, and exact round trips of values. The last three
 * tests start the INI_WRITER helper process. They check that a killed writer leaves a whole file,
 * that paired keys are read from one write, and that two concurrent writers each keep their own
 * section.
 */
#include "core/settings/inifile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Returns the file as UTF-8 text, or an empty string when it cannot be opened, so a missing file
// compares as empty instead of failing here.
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Writes exact bytes with no encoding step, so a test can seed a file as another program would
// have left it. QVERIFY returns from this helper alone, so the calling test keeps running after a
// failed open.
void writeRaw(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lookup_data();
    void lookup();
    void applyWrites_data();
    void applyWrites();
    void missingFileReadsDefaults();
    void writeCreatesPrivateFile();
    void foreignFileKeepsEverything();
    void windowsAnsiFileKeepsItsEncoding();
    void valuesReadBackExactly_data();
    void valuesReadBackExactly();
    void readsSeeOneWrite();
    void refusedWrite();
    void lineBreaksCannotPlantKeys();
    void killDuringWriteLeavesWholeFile();
    void concurrentWritersKeepBothSections();

private:
    // One temporary directory for the whole test object; each test uses its own file name in it,
    // except the rows of valuesReadBackExactly, which all rewrite the same key of exact.ini.
    QTemporaryDir m_dir;
};

void TestIniFile::lookup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // The sample holds a comment line, blanks around a value, a quoted value, and a second section
    // user that differs from User only in case. The case-insensitive row expects 张三 rather than
    // second, so the first matching section is the one read.
    const QString text = QStringLiteral("; comment=1\n[User]\nUserName = 张三 \nPassWord=\"p w\"\n"
                                        "[1234]\nTestAppId=19851\n[user]\nUserName=second\n");
    QTest::newRow("plain") << text << "1234" << "TestAppId" << "19851";
    QTest::newRow("case of section and key") << text << "USER" << "username" << "张三";
    QTest::newRow("quotes dropped") << text << "User" << "PassWord" << "p w";
    QTest::newRow("missing key") << text << "User" << "isRemembe" << "<default>";
    QTest::newRow("missing section") << text << "9" << "TestAppId" << "<default>";
    QTest::newRow("key of another section") << text << "1234" << "UserName" << "<default>";
    // The comment line sits before any section header, which is what an empty section name asks
    // for; a line starting with a semicolon must give no key, even when looked up by the text
    // before its equals sign.
    QTest::newRow("comment is no key") << text << "" << "; comment" << "<default>";
    // Passes only if the byte order mark is skipped before the first header and the CR is stripped
    // from the line end; otherwise the section is not found, or the value ends in a CR.
    QTest::newRow("CR LF and BOM")
        << QStringLiteral("\uFEFF[Path]\r\nExePath=C:\\a b\\q.exe\r\n") << "path" << "exepath"
        << "C:\\a b\\q.exe";
    // A bare LF inside a CR LF file still ends a line, so k and j are read as two keys.
    const QString mixed = QStringLiteral("[A]\r\nk=1\nj=2\r\n");
    QTest::newRow("LF alone in a CR LF file, first") << mixed << "A" << "k" << "1";
    QTest::newRow("LF alone in a CR LF file, second") << mixed << "A" << "j" << "2";
}

void TestIniFile::lookup()
{
    QFETCH(QString, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // Every missing case must return the fourth argument unchanged, which the <default> text makes
    // visible.
    QCOMPARE(Ini::lookup(text, section, key, QStringLiteral("<default>")), expected);
}

void TestIniFile::applyWrites_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("after");
    // An empty before stands for a file that does not exist yet: the header and key are written
    // with LF line ends.
    QTest::newRow("new file") << "" << "User" << "UserName" << "a" << "[User]\nUserName=a\n";
    // Section and key match ignoring case; the key line is rewritten with the spelling passed in
    // (USERNAME), while the section header keeps its own spelling.
    QTest::newRow("replace keeps neighbours")
        << "[User]\nUserName=a\nPassWord=b\n" << "user" << "USERNAME" << "z"
        << "[User]\nUSERNAME=z\nPassWord=b\n";
    // A new key goes after the last key of its section, before the blank lines that separate it
    // from the next section.
    QTest::newRow("add key before blank lines")
        << "[User]\nUserName=a\n\n[Path]\nExePath=x\n" << "User" << "PassWord" << "p"
        << "[User]\nUserName=a\nPassWord=p\n\n[Path]\nExePath=x\n";
    // An unknown section is appended after every existing line, comments included.
    QTest::newRow("add section at end keeps comments")
        << "; written by hand\n[Path]\nExePath=x\n" << "1234" << "TestAppId" << "7"
        << "; written by hand\n[Path]\nExePath=x\n[1234]\nTestAppId=7\n";
    QTest::newRow("CR LF kept") << "[A]\r\nk=1\r\n" << "A" << "k" << "2" << "[A]\r\nk=2\r\n";
    // Lines are written back with the file's CR LF ending, so the bare LF after k=1 becomes CR LF
    // as well.
    QTest::newRow("LF alone in a CR LF file stays a line of its own")
        << "[A]\r\nk=1\nj=2\r\n" << "A" << "j" << "3" << "[A]\r\nk=1\r\nj=3\r\n";
    // A last line without a line break gets one before the new key is appended.
    QTest::newRow("file without final line break")
        << "[A]\nk=1" << "A" << "j" << "2" << "[A]\nk=1\nj=2\n";
}

void TestIniFile::applyWrites()
{
    QFETCH(QString, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, after);
    // applyWrites takes a list of key-value pairs for one section; each row passes a single pair.
    QCOMPARE(Ini::applyWrites(before, section, {{key, value}}), after);
}

void TestIniFile::missingFileReadsDefaults()
{
    const QString path = m_dir.filePath(QStringLiteral("missing.ini"));
    // Reading a missing file returns the default, and it must not create the file, as the next
    // check shows.
    QCOMPARE(Ini::readString(path, QStringLiteral("User"), QStringLiteral("UserName"),
                             QStringLiteral("d")),
             QStringLiteral("d"));
    QVERIFY(!QFile::exists(path));
}

void TestIniFile::writeCreatesPrivateFile()
{
    const QString path = m_dir.filePath(QStringLiteral("new.ini"));
    // The first write creates the file. The value is non-ASCII, so the round trip also covers the
    // encoding of a new file.
    Ini::writeString(path, QStringLiteral("101"), QStringLiteral("TestAppName"),
                     QStringLiteral("临床执业医师·医学综合笔试"));
    QCOMPARE(Ini::readString(path, QStringLiteral("101"), QStringLiteral("TestAppName"), {}),
             QStringLiteral("临床执业医师·医学综合笔试"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the permission bits are compared: the new file must be readable and writable by its
    // owner alone, 0600.
    QCOMPARE(st.st_mode & 0777, 0600u);
}

void TestIniFile::foreignFileKeepsEverything()
{
    const QString path = m_dir.filePath(QStringLiteral("foreign.ini"));
    // Text as another program writes it: CR LF ends, a leading comment, upper-case [PATH],
    // lower-case [user], and a value holding a semicolon.
    const QByteArray original = "; AppInfo written by another program\r\n"
                                "[PATH]\r\nexepath=C:\\Quillmoor\\quillmoor.exe\r\n"
                                "\r\n[Other]\r\nKeep=yes ; not a comment\r\n"
                                "[user]\r\nusername=old\r\n";
    writeRaw(path, original);
    Ini::writeString(path, QStringLiteral("User"), QStringLiteral("UserName"), QStringLiteral("new"));
    Ini::writeString(path, QStringLiteral("Path"), QStringLiteral("ExePath"), QStringLiteral("/opt/q"));
    // Only the two values change, and their keys take the spelling passed in. The headers, the
    // comment, the blank line, the CR LF ends and the semicolon text inside Keep stay as written.
    QCOMPARE(readAll(path), QStringLiteral("; AppInfo written by another program\r\n"
                                           "[PATH]\r\nExePath=/opt/q\r\n"
                                           "\r\n[Other]\r\nKeep=yes ; not a comment\r\n"
                                           "[user]\r\nUserName=new\r\n"));
}

// The Windows client writes AppInfo.ini in the ANSI code page (GBK): its
// captions read as Chinese, and a write keeps every other byte as it was.
void TestIniFile::windowsAnsiFileKeepsItsEncoding()
{
    const QString path = m_dir.filePath(QStringLiteral("gbk.ini"));
    // "[1234]\r\nTestAppName=经济法基础\r\n[1235]\r\nTestAppName=初级会计实务\r\n" in GBK.
    const QByteArray law = QByteArray::fromHex("beadbcc3b7a8bbf9b4a1");
    const QByteArray accounting = QByteArray::fromHex("b3f5bcb6bbe1bcc6cab5cef1");
    // Built from raw bytes, so the file holds exactly the non-UTF-8 encoding; both sections must
    // first read back as Chinese text.
    const QByteArray original = "[1234]\r\nTestAppName=" + law + "\r\n[1235]\r\nTestAppName=" + accounting + "\r\n";
    writeRaw(path, original);
    QCOMPARE(Ini::readString(path, QStringLiteral("1234"), QStringLiteral("TestAppName"), {}),
             QStringLiteral("经济法基础"));
    QCOMPARE(Ini::readString(path, QStringLiteral("1235"), QStringLiteral("TestAppName"), {}),
             QStringLiteral("初级会计实务"));
    Ini::writeString(path, QStringLiteral("Path"), QStringLiteral("ExePath"), QStringLiteral("/opt/岚舟/quillmoor"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    // The original bytes must remain as the file's prefix: the write appends the Path section and
    // re-encodes nothing before it.
    QVERIFY(after.startsWith(original));
    // The appended value holds Chinese text and must read back through the same encoding as the
    // rest of the file, as must the untouched section after it.
    QCOMPARE(Ini::readString(path, QStringLiteral("Path"), QStringLiteral("ExePath"), {}),
             QStringLiteral("/opt/岚舟/quillmoor"));
    QCOMPARE(Ini::readString(path, QStringLiteral("1235"), QStringLiteral("TestAppName"), {}),
             QStringLiteral("初级会计实务"));

    // A UTF-8 file stays UTF-8.
    const QString utf8Path = m_dir.filePath(QStringLiteral("utf8.ini"));
    writeRaw(utf8Path, QStringLiteral("[1234]\nTestAppName=经济法基础\n").toUtf8());
    Ini::writeString(utf8Path, QStringLiteral("Path"), QStringLiteral("ExePath"), QStringLiteral("/opt/q"));
    // A file that is valid UTF-8 is appended to in UTF-8, with its LF line ends kept.
    QCOMPARE(readAll(utf8Path), QStringLiteral("[1234]\nTestAppName=经济法基础\n[Path]\nExePath=/opt/q\n"));
}

void TestIniFile::refusedWrite()
{
    // The parent folder does not exist, so the file cannot be created.
    const QString path = m_dir.filePath(QStringLiteral("no-such-folder/AppInfo.ini"));
    try {
        Ini::writeString(path, QStringLiteral("Path"), QStringLiteral("ExePath"), QStringLiteral("x"));
        QFAIL("the write should have been refused");
    } catch (const IniWriteError &error) {
        // Failure is reported by throwing IniWriteError, not by a return value, and the message
        // names the exact path given.
        QCOMPARE(QString::fromStdString(error.what()), QStringLiteral("Unable to write to ") + path);
    }
}

void TestIniFile::lineBreaksCannotPlantKeys()
{
    const QString path = m_dir.filePath(QStringLiteral("planted.ini"));
    // The value holds a CR LF, a bare LF and a section header. The read below must find no
    // PassWord key, and the file must hold just two line breaks: after [User] and after the
    // UserName line.
    Ini::writeString(path, QStringLiteral("User"), QStringLiteral("UserName"),
                     QStringLiteral("x\r\nPassWord=stolen\n[Path]"));
    QCOMPARE(Ini::readString(path, QStringLiteral("User"), QStringLiteral("PassWord"),
                             QStringLiteral("<none>")),
             QStringLiteral("<none>"));
    QCOMPARE(readAll(path).count(QLatin1Char('\n')), 2);
}

// A writer killed at any moment leaves the file as it was before or after a
// whole write: every value is complete and the hand-written line survives.
void TestIniFile::killDuringWriteLeavesWholeFile()
{
    const QString path = m_dir.filePath(QStringLiteral("killed.ini"));
    writeRaw(path, "; keep me\n[Other]\nKeep=1\n");
    // Twelve rounds, each killing a fresh writer a little later; the file carries over from one
    // round to the next.
    for (int round = 0; round < 12; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(INI_WRITER), {path, QStringLiteral("W"), QStringLiteral("100000"),
                                                  QStringLiteral("200000")});
        QVERIFY(writer.waitForStarted());
        QVERIFY(writer.waitForReadyRead(10000)); // "ready" after its first whole write
        // Let it get a little further on later rounds, then kill it mid-loop.
        for (int k = 0; k < round; ++k)
            writer.waitForReadyRead(5);
        writer.kill();
        QVERIFY(writer.waitForFinished());

        const QString text = readAll(path);
        // The hand-written lines before section W must survive every rewrite.
        QVERIFY(text.startsWith(QStringLiteral("; keep me\n[Other]\nKeep=1\n")));
        bool ok = false;
        // Value and Pad must agree: Pad is 200000 copies of the last digit of Value, so Value 37
        // needs 200000 sevens. A file cut off mid-write, or mixing parts of two writes, fails this
        // comparison.
        const int n = Ini::lookup(text, QStringLiteral("W"), QStringLiteral("Value"), {}).toInt(&ok);
        QVERIFY(ok && n >= 0);
        const QString pad = Ini::lookup(text, QStringLiteral("W"), QStringLiteral("Pad"), {});
        QCOMPARE(pad, QString(200000, QLatin1Char('0' + n % 10)));
    }
    // Side files the killed writers left (each a copy with the password)
    // are gone after the next write.
    Ini::writeString(path, QStringLiteral("W"), QStringLiteral("After"), QStringLiteral("1"));
    // Files named killed.ini.tmp followed by anything, left behind by killed writers, must have
    // been removed by the write above.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("killed.ini.tmp*")}, QDir::Files), QStringList());
}

void TestIniFile::valuesReadBackExactly_data()
{
    QTest::addColumn<QString>("value");
    // The rows hold values that lookup would alter if they were stored as plain text: quotes at
    // both ends, blanks at the ends, lone quotes and an empty value.
    QTest::newRow("plain") << "secret";
    QTest::newRow("in double quotes") << "\"secret\"";
    QTest::newRow("in single quotes") << "'secret'";
    QTest::newRow("blanks around") << "  secret  ";
    QTest::newRow("blank, then quotes") << " \"x\"";
    QTest::newRow("one quote") << "\"";
    QTest::newRow("two quotes") << "\"\"";
    QTest::newRow("quote inside") << "a\"b";
    QTest::newRow("empty") << "";
}

// A password with quotes or blanks at its ends comes back as it was typed.
void TestIniFile::valuesReadBackExactly()
{
    QFETCH(QString, value);
    const QString path = m_dir.filePath(QStringLiteral("exact.ini"));
    Ini::writeString(path, QStringLiteral("User"), QStringLiteral("PassWord"), value);
    // writeString must store the value so that readString returns it exactly, even though lookup
    // trims blanks and drops quotes on plain text, as the lookup rows show.
    QCOMPARE(Ini::readString(path, QStringLiteral("User"), QStringLiteral("PassWord"), QStringLiteral("<none>")), value);
}

// Keys read together come from one write, even while another process
// writes the section over and over.
void TestIniFile::readsSeeOneWrite()
{
    const QString path = m_dir.filePath(QStringLiteral("together.ini"));
    QProcess writer;
    // Pad is 2000 characters here, short enough for many rewrites to happen during the 300 reads.
    writer.start(QStringLiteral(INI_WRITER), {path, QStringLiteral("W"), QStringLiteral("100000"), QStringLiteral("2000")});
    QVERIFY(writer.waitForStarted());
    QVERIFY(writer.waitForReadyRead(10000));
    for (int i = 0; i < 300; ++i) {
        // readStrings reads both keys in one call and returns the values in the order of the
        // pairs; each pair's second member is that key's default.
        const QStringList v = Ini::readStrings(path, QStringLiteral("W"),
                                               {{QStringLiteral("Value"), QString()}, {QStringLiteral("Pad"), QString()}});
        bool ok = false;
        const int n = v[0].toInt(&ok);
        QVERIFY(ok);
        // A Value from one write paired with a Pad from another shows up as a different digit.
        QCOMPARE(v[1], QString(2000, QLatin1Char('0' + n % 10)));
    }
    writer.kill();
    writer.waitForFinished();
}

void TestIniFile::concurrentWritersKeepBothSections()
{
    const QString path = m_dir.filePath(QStringLiteral("shared.ini"));
    QProcess a;
    QProcess b;
    // Both writers start at once on the same file, each writing 150 times to its own section.
    a.start(QStringLiteral(INI_WRITER), {path, QStringLiteral("1001"), QStringLiteral("150"),
                                         QStringLiteral("10")});
    b.start(QStringLiteral(INI_WRITER), {path, QStringLiteral("1002"), QStringLiteral("150"),
                                         QStringLiteral("10")});
    QVERIFY(a.waitForFinished(60000) && b.waitForFinished(60000));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    // The expected final Value is one less than the count given to the writer; finding it in both
    // sections shows that neither writer's last write dropped the other's section.
    QCOMPARE(Ini::readString(path, QStringLiteral("1001"), QStringLiteral("Value"), {}),
             QStringLiteral("149"));
    QCOMPARE(Ini::readString(path, QStringLiteral("1002"), QStringLiteral("Value"), {}),
             QStringLiteral("149"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
