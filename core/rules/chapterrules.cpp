#include "core/rules/chapterrules.h"

#include "core/server/requestrunner.h"
#include "core/server/tclientmodule1.h"

#include <cfloat>
#include <limits>

namespace {

// A 128-bit unsigned integer (a compiler extension; enough for a 64-bit
// mantissa times 100).
__extension__ typedef unsigned __int128 u128;

// a / b rounded to nearest (ties to even) into a 64-bit mantissa; returns
// the mantissa and sets exp so that value = mantissa * 2^exp.
u128 roundShift(u128 value, int shift)
{
    if (shift <= 0)
        return value << -shift;
    const u128 half = u128(1) << (shift - 1);
    const u128 rest = value & ((u128(1) << shift) - 1);
    u128 out = value >> shift;
    if (rest > half || (rest == half && (out & 1)))
        ++out;
    return out;
}

int bitLength(u128 v)
{
    int n = 0;
    while (v) {
        v >>= 1;
        ++n;
    }
    return n;
}

// The same computation in integers, for machines whose long double is not
// the 80-bit format.
qint64 emulatedRate(qint64 tested, qint64 right)
{
    if (right <= 0)
        return 0;
    // Quotient: mantissa m with 64 significant bits, value = m * 2^-k.
    int k = 64 - bitLength(u128(right)) + bitLength(u128(tested)) + 1;
    u128 scaled = (u128(right) << k);
    u128 m = scaled / u128(tested);
    u128 remainder = scaled % u128(tested);
    // Keep exactly 64 bits, rounding with the remainder as sticky bits.
    int extra = bitLength(m) - 64;
    if (extra > 0) {
        const bool sticky = remainder != 0;
        const u128 low = m & ((u128(1) << extra) - 1);
        const u128 half = u128(1) << (extra - 1);
        m >>= extra;
        k -= extra;
        if (low > half || (low == half && (sticky || (m & 1))))
            ++m;
    } else {
        // Exact enough: round on the remainder.
        const u128 twice = remainder * 2;
        if (twice > u128(tested) ||
            (twice == u128(tested) && (m & 1)))
            ++m;
    }
    // Times 100, rounded to 64 bits again.
    u128 product = m * 100;
    const int over = bitLength(product) - 64;
    if (over > 0) {
        product = roundShift(product, over);
        k -= over;
    }
    const u128 value = k >= 0 ? product >> k : (bitLength(product) - k > 63 ? u128(-1) : product << -k);
    return value > u128(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(value);
}

// Counts as the server sends them, in 64 bits: the differences and the rate
// of two 32-bit counts (INT_MAX answered, INT_MIN right) do not fit 32 bits.
qint64 toCount(const QString &text)
{
    return text.toLongLong();
}

} // namespace

qint64 CorrectRate(qint64 tested, qint64 right)
{
    if (tested <= 0)
        return 0;
#if LDBL_MANT_DIG == 64
    const long double quotient = static_cast<long double>(right) / static_cast<long double>(tested);
    const long double percent = quotient * 100.0L;
    // Counts a server should never send still show as what they are, up
    // to what 64 bits hold.
    constexpr long double limit = 9.2e18L;
    if (percent >= limit)
        return std::numeric_limits<qint64>::max();
    if (percent <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(percent);
#else
    return emulatedRate(tested, right);
#endif
}

// Kept callable on every platform so that tests can compare both paths.
qint64 EmulatedCorrectRate(qint64 tested, qint64 right)
{
    return tested <= 0 ? 0 : emulatedRate(tested, right);
}

QString StatisticsLine(const QString &testnum, const QString &testedcount,
                       const QString &rightcount)
{
    const qint64 t = toCount(testnum);
    const qint64 a = toCount(testedcount);
    const qint64 r = toCount(rightcount);
    const qint64 p = testedcount == QLatin1String("0") ? 0 : CorrectRate(a, r);
    return QStringLiteral("共%1题(已答%2题，未答%3题，做对%4题  正确率%5%)")
        .arg(t).arg(a).arg(t - a).arg(r).arg(p);
}

QString WrongCount(const QString &testedcount, const QString &rightcount)
{
    return QString::number(toCount(testedcount) - toCount(rightcount));
}

ChapterTreePlan PlanChapterTree(const TUserTestsClassCountArr &rows)
{
    ChapterTreePlan plan;
    const qsizetype n = rows.testclassid.size();
    QString sectionLevel;
    for (qsizetype i = 1; i < n; ++i)
        if (rows.tree.value(i).toInt() > rows.tree.value(i - 1).toInt())
            sectionLevel = rows.tree.value(i);
    // Levels that never deepen leave no chapter level: the parts are shown
    // and every other row is not.
    if (!sectionLevel.isEmpty())
        plan.chapterLevel = QString::number(sectionLevel.toInt() - 1);
    qsizetype part = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const QString &tree = rows.tree.value(i);
        const QString &pid = rows.pid.value(i);
        if (tree == QLatin1String("1") && pid.size() < 4) {
            plan.nodes.append({i, -1, true});
            part = plan.nodes.size() - 1;
        } else if (part >= 0 && !plan.chapterLevel.isEmpty() && tree == plan.chapterLevel &&
                   pid == rows.testclassid.value(plan.nodes.at(part).row)) {
            plan.nodes.append({i, part, false});
            if (plan.firstChapter < 0)
                plan.firstChapter = plan.nodes.size() - 1;
        }
    }
    return plan;
}

QList<qsizetype> ChapterSections(const TUserTestsClassCountArr &rows, const QString &chapterId)
{
    QList<qsizetype> sections;
    for (qsizetype i = 0; i < rows.pid.size(); ++i)
        if (rows.pid.at(i) == chapterId)
            sections.append(i);
    return sections;
}

SlotRange ChapterSlotRange(TRecordsDataArr &records, const QString &chapterId, qint32 n)
{
    SlotRange range;
    // Only this chapter's own mark counts: records of other chapters may be
    // marked too (a sign-in by another user marks them all), and their slots
    // hold rows in other chapters' scroll boxes.
    qsizetype marked = -1;
    for (qsizetype i = 0; i < records.size(); ++i)
        if (records[i].isRefresh && records[i].id == chapterId) {
            marked = i;
            break;
        }
    if (marked < 0) {
        if (records.isEmpty())
            return range;
        records.last().testClassCount = n;
        for (qsizetype i = 0; i + 1 < records.size(); ++i)
            range.start += records[i].testClassCount;
        range.end = range.start + n;
        return range;
    }
    for (qsizetype i = 0; i < marked; ++i)
        range.start += records[i].testClassCount;
    range.end = range.start + records[marked].testClassCount;
    records[marked].isRefresh = false;
    return range;
}

TUserTestsClassCountArr FetchChapters(TClientModule1 &module, qint32 appId, qint32 userId)
{
    const auto chapters = RequireProxy(module)->GetTestsClass(appId);
    const TTestClassObject &chapterObject = RequireObject(chapters);
    const auto counts = RequireProxy(module)->GetUserTestsClassCount(appId, userId);
    return MergeClassCount(&chapterObject, counts.get());
}

TUserTestsClassCountArr FetchRefreshedCounts(TClientModule1 &module, qint32 appId, qint32 userId,
                                             const TUserTestsClassCountArr &current)
{
    const auto counts = RequireProxy(module)->GetUserTestsClassCount(appId, userId);
    return RefreshClassCount(current, counts.get());
}
