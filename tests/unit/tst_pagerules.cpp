// Pure rules of the study pages: the online count display and the guide tree.

#include "core/rules/chapterrefresh.h"
#include "core/rules/chapterrules.h"
#include "core/rules/guidetree.h"
#include "core/rules/mockexamrules.h"
#include "core/rules/onlinecount.h"

#include <QTest>

#include <limits>

// Table-driven tests of the study-page rules: score and number entry, correct rates, statistics
// text, the chapter, guide and app trees, slot ranges and chapter refresh.
class TestPageRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onlineCount_data();
    void onlineCount();
    void guideTree_data();
    void guideTree();
    void correctRate_data();
    void correctRate();
    void emulatedRateMatchesExtendedPrecision();
    void statisticsLine();
    void chapterTree();
    void slotRanges();
    void chapterRefresh_data();
    void chapterRefresh();
    void scoreText_data();
    void scoreText();
    void typingSequences_data();
    void typingSequences();
    void exitRules();
    void mockExamLists();
};

// Valid score text is empty, or one digit optionally followed by a dot and at most one digit; 2.
// passes while typing, but 10, 1.55, .5 and 00. do not.
void TestPageRules::scoreText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // Each row is named after its own text.
    for (const char *ok : {"5", "0", "0.5", "1.5", "2.", "9.9", ""})
        QTest::newRow(ok) << ok << true;
    for (const char *bad : {"10", "1.55", ".5", "1..", "a", "1.a", "-1", "0.0.", "00."})
        QTest::newRow(bad) << bad << false;
}

void TestPageRules::scoreText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsValidScoreText(text), valid);
}

// Keys typed at the end of an edit, one after another; refused keys leave
// the text as it was.
void TestPageRules::typingSequences_data()
{
    QTest::addColumn<bool>("score");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("result");
    QTest::newRow("number 1 2") << false << "" << "12" << "12";
    // A 0 typed into 0 leaves a single 0.
    QTest::newRow("number 0 into 0") << false << "0" << "0" << "0";
    // Letters are refused, so only the digit reaches the text.
    QTest::newRow("number letters refused") << false << "" << "a1b" << "1";
    // For numbers, a leading 0 is dropped once another digit follows.
    QTest::newRow("number 05 becomes 5") << false << "0" << "5" << "5";
    QTest::newRow("score 1 . 5") << true << "" << "1.5" << "1.5";
    // A key that would make the score invalid is refused, so 1.55 stops at 1.5 and 10 stops at 1.
    QTest::newRow("score 1 . 5 5") << true << "" << "1.55" << "1.5";
    QTest::newRow("score 1 0") << true << "" << "10" << "1";
    // A leading dot is refused, so only the later digit is kept.
    QTest::newRow("score leading dot") << true << "" << ".5" << "5";
}

void TestPageRules::typingSequences()
{
    QFETCH(bool, score);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, result);
    QString text = start;
    for (const QChar ch : keys) {
        const bool allowed = score ? ScoreKeyAllowed(text, ch) : NumberKeyAllowed(text, ch);
        // Number text is capped at two characters by the test itself, not by NumberKeyAllowed.
        if (allowed && (score || text.size() < 2))
            text += ch;
        // After each number key NumberAfterKeyUp normalises the text, which is how 05 becomes 5.
        if (!score)
            text = NumberAfterKeyUp(text);
    }
    QCOMPARE(text, result);
    // Character 8, backspace, is allowed in both fields even when the text is full.
    QVERIFY(NumberKeyAllowed("12", QChar(8)) && ScoreKeyAllowed("1.5", QChar(8)));
}

void TestPageRules::exitRules()
{
    // Leaving an empty number field gives 0; an empty or zero score becomes 1, and a trailing dot
    // is completed with 0.
    QCOMPARE(NumberOnExit(""), QStringLiteral("0"));
    QCOMPARE(NumberOnExit("7"), QStringLiteral("7"));
    QCOMPARE(ScoreOnExit(""), QStringLiteral("1"));
    QCOMPARE(ScoreOnExit("0"), QStringLiteral("1"));
    QCOMPARE(ScoreOnExit("3."), QStringLiteral("3.0"));
    QCOMPARE(ScoreOnExit("0.5"), QStringLiteral("0.5"));
}

void TestPageRules::mockExamLists()
{
    TTestClassArr classes;
    // Each class row holds an id, a parent id and a tree level.
    auto add = [&](const char *id, const char *pid, const char *tree) {
        classes.testclassid << id;
        classes.pid << pid;
        classes.tree << tree;
    };
    add("100", "0", "1");
    add("200", "100", "2");
    add("101", "200", "3");
    add("102", "200", "3");
    add("300", "100", "2");
    add("301", "300", "3");
    // Selecting 200 picks the level-3 classes under it, 101 and 102. Of the four type rows (id,
    // count, score), 13 with count 0 and 14 with an empty count are left out of all three lists.
    const MockExamLists lists = BuildMockExamLists(
        classes, {"200"}, {{"11", "5", "1"}, {"12", "10", "0.5"}, {"13", "0", "2"}, {"14", "", "1"}});
    QCOMPARE(lists.testclassid, QStringLiteral("101,102"));
    QCOMPARE(lists.testtypeids, QStringLiteral("11,12"));
    QCOMPARE(lists.testnums, QStringLiteral("5,10"));
    QCOMPARE(lists.scores, QStringLiteral("1,0.5"));
    // No selected class gives an empty class list, and a type with count 0 gives no type at all.
    QVERIFY(BuildMockExamLists(classes, {}, {{"11", "5", "1"}}).testclassid.isEmpty());
    QVERIFY(BuildMockExamLists(classes, {"300"}, {{"11", "0", "1"}}).testtypeids.isEmpty());
}

void TestPageRules::correctRate_data()
{
    QTest::addColumn<int>("tested");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("rate");
    // Nothing answered gives 0, without dividing by zero.
    QTest::newRow("nothing answered") << 0 << 0 << 0;
    QTest::newRow("7/5") << 7 << 5 << 71;
    QTest::newRow("3/2") << 3 << 2 << 66;
    // 52 and 58, not 53 and 59, are what dividing first in binary floating point and truncating
    // gives: 53/100 is stored just below 0.53, and times 100 it lies just below 53.
    QTest::newRow("100/53") << 100 << 53 << 52;
    QTest::newRow("100/59") << 100 << 59 << 58;
    QTest::newRow("all right") << 9 << 9 << 100;
    QTest::newRow("none right") << 9 << 0 << 0;
    QTest::newRow("100/57") << 100 << 57 << 57;
}

void TestPageRules::correctRate()
{
    QFETCH(int, tested);
    QFETCH(int, right);
    QFETCH(int, rate);
    QCOMPARE(CorrectRate(tested, right), rate);
    // The integer emulation must give the same result on every row.
    QCOMPARE(EmulatedCorrectRate(tested, right), rate);
}

// The integer emulation gives what 80-bit extended precision gives.
void TestPageRules::emulatedRateMatchesExtendedPrecision()
{
    // Every pair with up to 400 answered is compared; the first pair that differs is named in the
    // failure.
    for (int a = 1; a <= 400; ++a)
        for (int r = 0; r <= a; ++r)
            if (CorrectRate(a, r) != EmulatedCorrectRate(a, r))
                QFAIL(qPrintable(QStringLiteral("%1 of %2").arg(r).arg(a)));
}

void TestPageRules::statisticsLine()
{
    // Unanswered is total minus answered, 20-5=15, and the rate is 3 of 5, 60%.
    QCOMPARE(StatisticsLine("20", "5", "3"), QStringLiteral("共20题(已答5题，未答15题，做对3题  正确率60%)"));
    QCOMPARE(WrongCount("5", "3"), QStringLiteral("2"));
    QCOMPARE(StatisticsLine("0", "0", "0"), QStringLiteral("共0题(已答0题，未答0题，做对0题  正确率0%)"));
    // Counts at the ends of 32 bits are shown as what they are.
    QCOMPARE(StatisticsLine("-2147483648", "2147483647", "2147483647"),
             QStringLiteral("共-2147483648题(已答2147483647题，未答-4294967295题，做对2147483647题  正确率100%)"));
    // The difference is taken in 64 bits: 2147483647 - (-2147483648) = 4294967295, with no wrap.
    QCOMPARE(WrongCount("2147483647", "-2147483648"), QStringLiteral("4294967295"));
    // CorrectRate returns a 64-bit value: 2147483647 right out of 1 answered gives 214748364700.
    QCOMPARE(CorrectRate(1, 2147483647), Q_INT64_C(214748364700));
    // At the 64-bit maximum, the result is the maximum itself, not a wrapped value.
    QCOMPARE(CorrectRate(1, std::numeric_limits<qint64>::max()), std::numeric_limits<qint64>::max());
}

void TestPageRules::chapterTree()
{
    TUserTestsClassCountArr rows;
    auto add = [&](const char *id, const char *pid, const char *tree) {
        rows.testclassid << id;
        rows.pid << pid;
        rows.tree << tree;
        rows.caption << id;
    };
    add("1001", "0", "1");    // part
    add("1002", "1001", "2"); // chapter
    add("1003", "1002", "3"); // section
    add("1004", "1001", "2"); // chapter
    add("1005", "1004", "3");
    add("1006", "12345", "1"); // tree 1 but a long pid: not a part
    add("1007", "0", "1");     // part
    add("1008", "1001", "2");  // a chapter of another part: not shown
    add("1009", "1007", "2");
    add("1010", "1009", "3");
    // A level-2 row is placed only when its pid is the part most recently placed in row order, so
    // 1008 is dropped because 1007 came after 1001. Level-3 rows are not nodes.
    const ChapterTreePlan plan = PlanChapterTree(rows);
    QCOMPARE(plan.chapterLevel, QStringLiteral("2"));
    QStringList shape;
    for (const ChapterTreeNode &n : plan.nodes)
        shape << rows.testclassid[n.row] + (n.isPart ? QString() : ">" + rows.testclassid[plan.nodes[n.parent].row]);
    QCOMPARE(shape.join(' '), QStringLiteral("1001 1002>1001 1004>1001 1007 1009>1007"));
    // firstChapter is an index into nodes, here the node of 1002.
    QCOMPARE(rows.testclassid[plan.nodes[plan.firstChapter].row], QStringLiteral("1002"));
    // Sections of 1002 come back as row indexes into rows; 1003 is row 2.
    QCOMPARE(ChapterSections(rows, "1002"), (QList<qsizetype>{2}));
    // Levels that never deepen: the parts are shown, nothing else.
    TUserTestsClassCountArr flat;
    // All three rows are level 1. Rows 0 and 1 have pid 0 and become parts, while row 2 has
    // another pid and is dropped; with no chapter, firstChapter is -1.
    flat.testclassid << "1" << "2" << "3";
    flat.pid << "0" << "0" << "1001";
    flat.tree << "1" << "1" << "1";
    ChapterTreePlan flatPlan = PlanChapterTree(flat);
    QCOMPARE(flatPlan.nodes.size(), 2);
    QVERIFY(flatPlan.nodes[0].isPart && flatPlan.nodes[1].isPart);
    QCOMPARE(flatPlan.firstChapter, -1);
    // A single row is a part on its own.
    TUserTestsClassCountArr one;
    one.testclassid << "7";
    one.pid << "0";
    one.tree << "1";
    flatPlan = PlanChapterTree(one);
    QCOMPARE(flatPlan.nodes.size(), 1);
    QVERIFY(flatPlan.nodes[0].isPart);
}

void TestPageRules::slotRanges()
{
    TRecordsDataArr records;
    records.append({"a", 0, 1, true, false});
    // The first chapter takes slots from 0; end is start plus count, so 4 slots end at 4.
    SlotRange r = ChapterSlotRange(records, "a", 4);
    QCOMPARE(r.start, 0);
    QCOMPARE(r.end, 4);
    records.append({"b", 0, 1, true, false});
    // The next chapter starts where the last ended: 4 to 4+300=304.
    r = ChapterSlotRange(records, "b", 300);
    QCOMPARE(r.start, 4);
    QCOMPARE(r.end, 304);
    // A refresh of "a" keeps its slots and clears its mark.
    records[0].isRefresh = true;
    // With its mark set, the count passed (99) is ignored: the old range 0 to 4 comes back and the
    // stored count stays 4.
    r = ChapterSlotRange(records, "a", 99);
    QCOMPARE(r.start, 0);
    QCOMPARE(r.end, 4);
    QVERIFY(!records[0].isRefresh);
    QCOMPARE(records[0].testClassCount, 4);
    // Marks on other chapters (another user signed in) do not lend their
    // slots: a newly opened chapter takes fresh slots after all others, and
    // a marked chapter opened again gets back its own.
    records[0].isRefresh = true;
    records[1].isRefresh = true;
    records.append({"c", 0, 2, true, false});
    // c starts at 304, after every existing range, even though a and b are marked.
    r = ChapterSlotRange(records, "c", 7);
    QCOMPARE(r.start, 304);
    QCOMPARE(r.end, 311);
    QVERIFY(records[0].isRefresh && records[1].isRefresh);
    records.append({"b", 0, 1, true, false});
    // A second b record gets back the earlier b range, 4 to 304, and only b's mark is cleared.
    r = ChapterSlotRange(records, "b", 300);
    QCOMPARE(r.start, 4);
    QCOMPARE(r.end, 304);
    QVERIFY(!records[1].isRefresh && records[0].isRefresh);
}

void TestPageRules::onlineCount_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("display");
    const QString gap(QChar(0x3000));
    // Below 1000, seven zero-padded digits are shown with plain blanks.
    QTest::newRow("0") << "0" << "0 0 0 0 0 0 0";
    QTest::newRow("5") << "5" << "0 0 0 0 0 0 5";
    QTest::newRow("123") << "123" << "0 0 0 0 1 2 3";
    // From 1234 on, the rows show six or more digits with U+3000 between groups of three, for
    // example 0 0 1, gap, 2 3 4.
    QTest::newRow("1234") << "1234" << "0 0 1" + gap + "2 3 4";
    QTest::newRow("18234") << "18234" << "0 1 8" + gap + "2 3 4";
    QTest::newRow("999999") << "999999" << "9 9 9" + gap + "9 9 9";
    QTest::newRow("1234567") << "1234567" << "1" + gap + "2 3 4" + gap + "5 6 7";
    // Text that is not a number, or is empty, shows as zero.
    QTest::newRow("not a number") << "many" << "0 0 0 0 0 0 0";
    QTest::newRow("empty") << "" << "0 0 0 0 0 0 0";
    // A fraction is rounded: 1234.5 shows as 1235.
    QTest::newRow("fraction rounds") << "1234.5" << "0 0 1" + gap + "2 3 5";
}

void TestPageRules::onlineCount()
{
    QFETCH(QString, count);
    QFETCH(QString, display);
    QCOMPARE(FormatOnlineCount(count), display);
}

void TestPageRules::guideTree_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<int>("leaf");
    QTest::addColumn<QString>("shape"); // per node: code, ">" parent code, "*" page
    QTest::addColumn<QString>("first");
    QTest::newRow("two levels")
        << QStringList{"x01", "x01y01", "x01y02", "x02", "x02y01"} << 6
        << "x01 x01y01>x01* x01y02>x01* x02 x02y01>x02*" << "x01y01";
    QTest::newRow("third level not shown")
        << QStringList{"x01", "x01y01", "x01y01z01", "x02", "x02y01"} << 6
        << "x01 x01y01>x01* x02 x02y01>x02*" << "x01y01";
    QTest::newRow("page that is a parent")
        << QStringList{"x01", "x01y01", "x01y01z01", "x01y01z02"} << 9
        << "x01 x01y01>x01* x01y01z01>x01y01* x01y01z02>x01y01*" << "x01y01";
    // With only three-character codes there are no pages: leafLength is 0 and there is no first
    // page.
    QTest::newRow("all of length 3") << QStringList{"001", "002", "003"} << 0 << "001 002 003" << "";
    // 001001 comes before its parent 001 and is left out, so the first page is 001002.
    QTest::newRow("topic before any top-level") << QStringList{"001001", "001", "001002"} << 6
        << "001 001002>001*" << "001002";
    QTest::newRow("empty") << QStringList{} << 0 << "" << "";
}

void TestPageRules::guideTree()
{
    QFETCH(QStringList, codes);
    QFETCH(int, leaf);
    QFETCH(QString, shape);
    QFETCH(QString, first);
    // topic indexes codes; parent and firstPage index plan.nodes, and are negative for a top node
    // or no page.
    const GuideTreePlan plan = PlanGuideTree(codes);
    QCOMPARE(plan.leafLength, leaf);
    QStringList got;
    for (const GuideTreeNode &n : plan.nodes) {
        QString s = codes[n.topic];
        if (n.parent >= 0)
            s += ">" + codes[plan.nodes[n.parent].topic];
        if (n.isPage)
            s += "*";
        got << s;
    }
    QCOMPARE(got.join(' '), shape);
    QCOMPARE(plan.firstPage >= 0 ? codes[plan.nodes[plan.firstPage].topic] : QString(), first);
}

// What entering the chapter page again rebuilds, after what the user did.
void TestPageRules::chapterRefresh_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("rebuilt");
    QTest::newRow("nothing done") << QStringList{} << QStringList{};
    // Practising a section, chapter favourites or random questions marks only the last chapter
    // opened, b.
    QTest::newRow("section practised") << QStringList{"launch default"} << QStringList{"b"};
    QTest::newRow("chapter favourites practised") << QStringList{"launch testclassfav"} << QStringList{"b"};
    QTest::newRow("random practice") << QStringList{"launch rand"} << QStringList{"b"};
    // Notes practice or a deleted favourite rebuilds every chapter of the current subject 7, a and
    // b, but not c of subject 8.
    QTest::newRow("notes practised") << QStringList{"launch note"} << QStringList{"a", "b"};
    QTest::newRow("favourite deleted") << QStringList{"delete"} << QStringList{"a", "b"};
    // Search practice and mock exams rebuild nothing.
    QTest::newRow("search practised") << QStringList{"launch search"} << QStringList{};
    QTest::newRow("mock exam") << QStringList{"launch practice"} << QStringList{};
    // A later section launch replaces the wider mark left by the delete.
    QTest::newRow("deleted, then a section") << QStringList{"delete", "launch default"} << QStringList{"b"};
    // takeRefresh consumes the mark, so the final take below finds nothing.
    QTest::newRow("taken once") << QStringList{"launch default", "take"} << QStringList{};
}

void TestPageRules::chapterRefresh()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, rebuilt);
    TChapterRefresh refresh;
    refresh.reset();
    // openChapter returns true while the chapter still needs building; its second argument is the
    // subject.
    QVERIFY(refresh.openChapter("a", 7));
    // One pool serves every subject: a gets 0-4, c gets 4-6 and b gets 6-9.
    QCOMPARE(refresh.takeSlots("a", 4).end, 4);
    QVERIFY(refresh.openChapter("c", 8)); // another subject's chapter
    QCOMPARE(refresh.takeSlots("c", 2).end, 6);
    QVERIFY(refresh.openChapter("b", 7));
    QCOMPARE(refresh.takeSlots("b", 3).start, 6);
    QVERIFY(!refresh.openChapter("b", 7)); // built already
    for (const QString &step : steps) {
        if (step.startsWith("launch "))
            refresh.practiceLaunched(step.mid(7));
        else if (step == "delete")
            refresh.collectionChanged();
        else
            refresh.takeRefresh();
    }
    // The final takeRefresh gives the chapter to rebuild, or an empty id, and leaves no present
    // chapter.
    const QString id = refresh.takeRefresh();
    QVERIFY(refresh.presentTestClassId().isEmpty());
    const QStringList ids = id.isEmpty() ? QStringList{} : refresh.markForRefresh(id, 7);
    QCOMPARE(ids, rebuilt);
    // Each rebuilt chapter keeps its rows; the pool does not grow.
    for (const QString &chapter : ids) {
        // Each marked chapter gets back its own start whatever count is passed, so the pool stays
        // at 4+2+3=9.
        const SlotRange range = refresh.takeSlots(chapter, 99);
        QCOMPARE(range.start, chapter == "a" ? 0 : 6);
    }
    QCOMPARE(refresh.chapterSlots(), 9);
    // After its slots are taken again, no record is left marked.
    for (const TRecordsDataRec &record : refresh.recordsData())
        QVERIFY(!record.isRefresh);
}

QTEST_GUILESS_MAIN(TestPageRules)
#include "tst_pagerules.moc"
