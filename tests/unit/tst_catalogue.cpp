// The built-in subject catalogue, counted from the resource itself.

#include "core/server/catalogue.h"
#include "core/server/data_structure.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

class TestCatalogue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void storedAsLines();
    void rowsAndKinds();
    void treeLevels();
    void valueForms();

private:
    // Filled once in initTestCase and only read by the tests; its columns are parallel lists
    // indexed by row.
    TAppListArr m_list;
};

void TestCatalogue::initTestCase()
{
    // Parses the embedded catalogue text and requires a TAppListObject; a failure here stops every
    // test in the class.
    auto object = ExpectObject<TAppListObject>(JsonToObject(EmbeddedAppListText()));
    QVERIFY(object);
    m_list = AppListObjectToArr(object.get());
}

void TestCatalogue::storedAsLines()
{
    const QString text = EmbeddedAppListText();
    // The text is CRLF-joined lines with no trailing break, so the split gives exactly 58 lines,
    // none over 1024 characters and none holding a stray CR or LF.
    QVERIFY(!text.endsWith(QStringLiteral("\r\n")));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 58);
    for (const QString &line : lines) {
        QVERIFY(line.size() <= 1024);
        QVERIFY(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')));
    }
}

void TestCatalogue::rowsAndKinds()
{
    QCOMPARE(m_list.appid.size(), 1060);
    QCOMPARE(m_list.msg, QStringLiteral("ok"));
    int categories = 0;
    int subjects = 0;
    int maxCount = 0;
    for (qsizetype i = 0; i < m_list.appid.size(); ++i) {
        // Rows with isapp "False" are categories, with a test count of "0" and no app name; every
        // other row must be exactly "True".
        if (m_list.isapp[i] == QLatin1String("False")) {
            ++categories;
            QCOMPARE(m_list.testnum[i], QStringLiteral("0"));
            QVERIFY(m_list.appname[i].isEmpty());
        } else {
            QCOMPARE(m_list.isapp[i], QStringLiteral("True"));
            ++subjects;
            maxCount = qMax(maxCount, m_list.testnum[i].toInt());
        }
    }
    // 57 + 1003 = 1060, so every row is one of the two kinds.
    QCOMPARE(categories, 57);
    QCOMPARE(subjects, 1003);
    QCOMPARE(maxCount, 35646);
}

void TestCatalogue::treeLevels()
{
    QHash<QString, int> level; // reachable rows by id
    QStringList tops;
    QHash<QPair<int, bool>, int> perLevel;
    for (qsizetype i = 0; i < m_list.appid.size(); ++i) {
        const QString &id = m_list.appid[i];
        const QString &pid = m_list.pid[i];
        const bool isApp = m_list.isapp[i] == QLatin1String("True");
        int l = 0;
        // Roots are category rows whose parent id is "1"; a subject row with that parent is not
        // taken as a root.
        if (pid == QLatin1String("1") && !isApp) {
            l = 1;
            tops.append(m_list.caption[i]);
        } else if (level.contains(pid)) {
            l = level.value(pid) + 1;
        }
        if (l == 0)
            continue; // parents come first, so an unknown parent is unreachable
        level.insert(id, l);
        ++perLevel[{l, isApp}];
    }
    QCOMPARE(tops, (QStringList{QStringLiteral("医药卫生"), QStringLiteral("建筑工程"),
                                QStringLiteral("财会经济")}));
    // Categories sit at levels 1 to 3 (3, 12 and 31 rows) and subjects at levels 3 and 4 (229 and
    // 670); there is no category at level 4 and no subject above level 3.
    QCOMPARE(perLevel.value({1, false}), 3);
    QCOMPARE(perLevel.value({2, false}), 12);
    QCOMPARE(perLevel.value({3, false}), 31);
    QCOMPARE(perLevel.value({3, true}), 229);
    QCOMPARE(perLevel.value({4, true}), 670);
    QCOMPARE(perLevel.value({4, false}) + perLevel.value({2, true}) + perLevel.value({1, true}), 0);
    // 3 + 12 + 31 + 229 + 670 = 945 reachable rows, which leaves 1060 − 945 = 115 rows whose
    // parents are never reached.
    QCOMPARE(int(m_list.appid.size()) - int(level.size()), 115);
}

void TestCatalogue::valueForms()
{
    // Ids must be one to six digits and unique across rows, every caption must hold at least one
    // Han character, and subject codes may use only capitals, digits and underscores.
    static const QRegularExpression id(QStringLiteral("^[0-9]{1,6}$"));
    static const QRegularExpression code(QStringLiteral("^[A-Z0-9_]+$"));
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    QSet<QString> ids;
    for (qsizetype i = 0; i < m_list.appid.size(); ++i) {
        QVERIFY2(id.match(m_list.appid[i]).hasMatch(), qPrintable(m_list.appid[i]));
        QVERIFY(!ids.contains(m_list.appid[i]));
        ids.insert(m_list.appid[i]);
        QVERIFY(han.match(m_list.caption[i]).hasMatch());
        if (m_list.isapp[i] == QLatin1String("True"))
            QVERIFY2(code.match(m_list.appname[i]).hasMatch(), qPrintable(m_list.appname[i]));
    }
    // The subject the practice pages are first tried with is in the list.
    QVERIFY(ids.contains(QStringLiteral("19851")));
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
