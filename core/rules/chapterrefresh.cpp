/*
 * Keeps the chapter page's rebuild state. openChapter records chapters, and takeSlots places their
 * rows in the shared pool through ChapterSlotRange. Practice and collection events set a pending
 * refresh id, which takeRefresh hands over once. markForRefresh flags the stale records, so the
 * next takeSlots for them reuses the marked range.
 */
#include "core/rules/chapterrefresh.h"

void TChapterRefresh::reset()
{
    RecordsDataArr.clear();
    TestClassMax = 0;
}

bool TChapterRefresh::openChapter(const QString &id, qint32 appId)
{
    OldPresentTestClassId = id;
    // Only an unmarked record counts as built; for a marked chapter a new record is still
    // appended, and its slots come from the earlier marked record.
    for (const TRecordsDataRec &record : std::as_const(RecordsDataArr))
        if (record.id == id && !record.isRefresh)
            return false; // built already
    RecordsDataArr.append({id, 0, appId, true, false});
    return true;
}

SlotRange TChapterRefresh::takeSlots(const QString &chapterId, qint32 n)
{
    const SlotRange range = ChapterSlotRange(RecordsDataArr, chapterId, n);
    // The pool only grows: a reused range that lies below TestClassMax leaves it unchanged.
    if (TestClassMax < range.end)
        TestClassMax = range.end;
    return range;
}

void TChapterRefresh::practiceLaunched(const QString &action)
{
    static const QStringList chapterActions = {QStringLiteral("default"), QStringLiteral("testclassfav"),
                                               QStringLiteral("testclassnote"), QStringLiteral("testclasserrtest"),
                                               QStringLiteral("rand")};
    static const QStringList collectionActions = {QStringLiteral("note"), QStringLiteral("fav"),
                                                  QStringLiteral("errtest")};
    if (chapterActions.contains(action))
        PresentTestClassId = OldPresentTestClassId;
    else if (collectionActions.contains(action))
        collectionChanged();
}

void TChapterRefresh::collectionChanged()
{
    PresentTestClassId = QStringLiteral("-1");
}

QString TChapterRefresh::takeRefresh()
{
    const QString id = PresentTestClassId;
    PresentTestClassId.clear();
    return id;
}

QStringList TChapterRefresh::markForRefresh(const QString &id, qint32 appId)
{
    QStringList ids;
    for (TRecordsDataRec &record : RecordsDataArr) {
        // With "-1", every record of the subject is marked and its id returned, in record order.
        // Otherwise only records with that id are marked, and the id is returned once.
        const bool stale = id == QLatin1String("-1") ? record.testAppId == appId : record.id == id;
        if (!stale)
            continue;
        record.isRefresh = true;
        if (id == QLatin1String("-1"))
            ids.append(record.id);
    }
    if (id != QLatin1String("-1"))
        ids.append(id);
    return ids;
}

void TChapterRefresh::otherUserSignedIn()
{
    for (TRecordsDataRec &record : RecordsDataArr)
        record.isRefresh = true;
}
