/*
 * Exercises the app-info settings file by writing login details, per-user subject choices and the
 * program path, then reading them back. init runs before every test function, so m_file always
 * names a file in a new, empty temporary directory and no test sees another's data. Data-driven
 * slots pair a _data table with a QFETCH body. Their rows fix which remember texts store
 * credentials, which are refused with RememberTextError, and how a bad TestAppId falls back to -1.
 * Other tests show that user sections, the login section and the Path section live side by side in
 * one file.
 */
#include "core/settings/appinfo.h"
#include "core/settings/inifile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QDir>
#include <QFileInfo>
#include <QTest>

class TestAppInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void saveLoginInfo_data();
    void saveLoginInfo();
    void badRememberTextWritesNothing_data();
    void badRememberTextWritesNothing();
    void userAppRoundTrip();
    void userAppDefaultsAndBadId_data();
    void userAppDefaultsAndBadId();
    void twoUsersTwoSections();
    void settingsFolderFollowsWritability();
    void exePathKeepsOtherSections();
    void refusedWriteNamesTheFile();

private:
    // Replaced in init, which destroys the previous QTemporaryDir and so removes its folder before
    // the next test function starts.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

void TestAppInfo::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The settings file path inside the current temporary directory, recomputed for every test.
    m_file = AppInfoPath(m_dir->path());
}

void TestAppInfo::saveLoginInfo_data()
{
    QTest::addColumn<QString>("remember");
    QTest::addColumn<bool>("stored");
    // Case does not matter for the words, and numbers count as true when nonzero: "-2" stores the
    // login while "0" does not.
    QTest::newRow("false") << "false" << false;
    QTest::newRow("FALSE") << "FALSE" << false;
    QTest::newRow("true") << "true" << true;
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("-2") << "-2" << true;
    QTest::newRow("0") << "0" << false;
}

void TestAppInfo::saveLoginInfo()
{
    QFETCH(QString, remember);
    QFETCH(bool, stored);
    // Quotes, a backslash, a markup tag, '=' and ';' check that the password comes back character
    // for character, even though these characters matter to INI syntax or to scripts.
    const QString password = QStringLiteral("a'b\"c\\d</script>=x;y");
    SaveLoginInfo(m_file, QStringLiteral("张三"), password, remember);
    const LoginInfo info = LoadLoginInfo(m_file);
    // A false remember must leave name and password empty on reading, while isRemembe is expected
    // to be the exact text passed in, case included.
    QCOMPARE(info.userName, stored ? QStringLiteral("张三") : QString());
    QCOMPARE(info.passWord, stored ? password : QString());
    QCOMPARE(info.isRemembe, remember);
}

void TestAppInfo::badRememberTextWritesNothing_data()
{
    QTest::addColumn<QString>("remember");
    QTest::newRow("empty") << "";
    QTest::newRow("yes") << "yes";
    QTest::newRow("nan") << "nan";
}

void TestAppInfo::badRememberTextWritesNothing()
{
    QFETCH(QString, remember);
    // A valid save is made first so the test can show that the refused save changed nothing.
    SaveLoginInfo(m_file, QStringLiteral("kept"), QStringLiteral("pw"), QStringLiteral("true"));
    // The exception must come before anything is written: the earlier name, password and remember
    // text all survive.
    QVERIFY_THROWS_EXCEPTION(RememberTextError,
                             SaveLoginInfo(m_file, QStringLiteral("other"), QString(), remember));
    const LoginInfo info = LoadLoginInfo(m_file);
    QCOMPARE(info.userName, QStringLiteral("kept"));
    QCOMPARE(info.passWord, QStringLiteral("pw"));
    QCOMPARE(info.isRemembe, QStringLiteral("true"));
}

void TestAppInfo::userAppRoundTrip()
{
    SaveUserApp(m_file, QStringLiteral("1234"), QStringLiteral("19851"), QStringLiteral("28057"),
                QStringLiteral("KJZC_01"), QStringLiteral("初级会计实务"));
    // A second save for the same user replaces every field, so the English name is cleared to
    // empty rather than kept.
    SaveUserApp(m_file, QStringLiteral("1234"), QStringLiteral("10218"), QStringLiteral("35646"),
                QString(), QStringLiteral("临床执业医师·医学综合笔试"));
    const UserApp app = LoadUserApp(m_file, QStringLiteral("1234"));
    // The id is written as text "10218" and read back as an int; testNum stays text.
    QCOMPARE(app.testAppId, 10218);
    QCOMPARE(app.testNum, QStringLiteral("35646"));
    QCOMPARE(app.testAppEName, QString());
    QCOMPARE(app.testAppName, QStringLiteral("临床执业医师·医学综合笔试"));
}

void TestAppInfo::userAppDefaultsAndBadId_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expectedId");
    // Each row writes raw INI text, or no file at all, before loading user 1234. Any id that is
    // not a whole number within int range reads as -1, while -5 is kept. The lowercase key in the
    // last row still gives 42, so keys match regardless of case.
    QTest::newRow("no file") << QByteArray() << -1;
    QTest::newRow("no section for the user") << QByteArray("[999]\nTestAppId=5\n") << -1;
    QTest::newRow("abc") << QByteArray("[1234]\nTestAppId=abc\n") << -1;
    QTest::newRow("fraction") << QByteArray("[1234]\nTestAppId=1.5\n") << -1;
    QTest::newRow("too large") << QByteArray("[1234]\nTestAppId=4294967296\n") << -1;
    QTest::newRow("negative") << QByteArray("[1234]\nTestAppId=-5\n") << -5;
    QTest::newRow("plain") << QByteArray("[1234]\ntestappid=42\n") << 42;
}

void TestAppInfo::userAppDefaultsAndBadId()
{
    QFETCH(QByteArray, content);
    QFETCH(int, expectedId);
    // Empty content means no file is created, which covers the missing-file row.
    if (!content.isEmpty()) {
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const UserApp app = LoadUserApp(m_file, QStringLiteral("1234"));
    QCOMPARE(app.testAppId, expectedId);
    QCOMPARE(app.testNum, QStringLiteral("0"));
    QCOMPARE(app.testAppName, QString());
}

void TestAppInfo::twoUsersTwoSections()
{
    SaveUserApp(m_file, QStringLiteral("1"), QStringLiteral("19851"), QStringLiteral("9"),
                QStringLiteral("A"), QStringLiteral("甲"));
    SaveUserApp(m_file, QStringLiteral("2"), QStringLiteral("10218"), QStringLiteral("8"),
                QStringLiteral("B"), QStringLiteral("乙"));
    // Subject sections are keyed by user id, so users 1 and 2 keep their own entries, but the
    // login section holds one entry and the later save wins.
    SaveLoginInfo(m_file, QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("true"));
    SaveLoginInfo(m_file, QStringLiteral("u2"), QStringLiteral("p2"), QStringLiteral("true"));
    QCOMPARE(LoadUserApp(m_file, QStringLiteral("1")).testAppName, QStringLiteral("甲"));
    QCOMPARE(LoadUserApp(m_file, QStringLiteral("2")).testAppName, QStringLiteral("乙"));
    QCOMPARE(LoadLoginInfo(m_file).userName, QStringLiteral("u2"));
}

void TestAppInfo::exePathKeepsOtherSections()
{
    SaveUserApp(m_file, QStringLiteral("7"), QStringLiteral("19851"), QStringLiteral("9"),
                QStringLiteral("A"), QStringLiteral("甲"));
    // Writing the Path section must leave user 7's section readable afterwards.
    SaveExePath(m_file, QStringLiteral("/opt/quillmoor/quillmoor"));
    QCOMPARE(Ini::readString(m_file, QStringLiteral("Path"), QStringLiteral("ExePath"), {}),
             QStringLiteral("/opt/quillmoor/quillmoor"));
    QCOMPARE(LoadUserApp(m_file, QStringLiteral("7")).testAppId, 19851);
}

void TestAppInfo::refusedWriteNamesTheFile()
{
    // The folder handed to AppInfoPath was never created, so saving into it is expected to be
    // refused.
    const QString file = AppInfoPath(m_dir->filePath(QStringLiteral("gone")));
    try {
        SaveUserApp(file, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), {}, {});
        QFAIL("expected a refused write");
    } catch (const IniWriteError &e) {
        // The message must be exactly the fixed prefix followed by the full file path.
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Unable to write to ") + file);
    }
}

// Beside the program when its folder can be written, else the user's
// configuration folder (created); tried with a real file, as root too.
void TestAppInfo::settingsFolderFollowsWritability()
{
    QTemporaryDir program;
    QTemporaryDir home;
    const QString config = QDir(home.path()).filePath(QStringLiteral("config/Quillmoor"));
    // The first argument is the program folder and the second the fallback configuration folder.
    QCOMPARE(SettingsFolder(program.path(), config), program.path());
    QVERIFY(QDir(program.path()).isEmpty()); // the probe is gone
    QCOMPARE(SettingsFolder(QStringLiteral("/proc"), config), config); // read-only even for root
    QVERIFY(QFileInfo(config).isDir());
    // A program folder that does not exist also falls back to the configuration folder.
    QCOMPARE(SettingsFolder(program.filePath(QStringLiteral("no/such")), config), config);
}

QTEST_GUILESS_MAIN(TestAppInfo)
#include "tst_appinfo.moc"
