#pragma once

// Rules of the chapter practice page: the statistics line, the chapter tree
// and the slot ranges of the shared row pool.

#include "core/server/data_structure.h"

#include <QList>
#include <QString>

class TClientModule1;

// The rate of right answers in percent: right / tested computed in binary
// floating point with a 64-bit mantissa (quotient first, each step rounded
// to nearest), times 100, truncated.  53 of 100 gives 52.  0 when nothing
// was answered.
qint64 CorrectRate(qint64 tested, qint64 right);

// "共t题(已答a题，未答(t-a)题，做对r题  正确率p%)".
QString StatisticsLine(const QString &testnum, const QString &testedcount,
                       const QString &rightcount);
// testedcount - rightcount.
QString WrongCount(const QString &testedcount, const QString &rightcount);

struct ChapterTreeNode
{
    qsizetype row;
    qsizetype parent; // plan position of the part, -1 for a part
    bool isPart;
};

struct ChapterTreePlan
{
    QList<ChapterTreeNode> nodes;
    qsizetype firstChapter = -1; // plan position
    QString chapterLevel;        // empty when the levels never deepen
};

// Parts are rows with tree "1" and a pid shorter than 4 characters;
// chapters are rows of the chapter level (the last level deeper than the
// row before it, minus one) under the current part.  When no level is
// deeper than the one before, only the parts are shown.
ChapterTreePlan PlanChapterTree(const TUserTestsClassCountArr &rows);

// The sections of a chapter: rows whose pid is the chapter id, in order.
QList<qsizetype> ChapterSections(const TUserTestsClassCountArr &rows, const QString &chapterId);

struct SlotRange
{
    qint32 start = 0;
    qint32 end = 0;
};

// The slots a chapter's n sections occupy.  When a record of this chapter
// is marked for rebuilding, the first such record keeps its range and loses
// its mark; otherwise the last record (the one just opened) takes n slots
// after all others.
SlotRange ChapterSlotRange(TRecordsDataArr &records, const QString &chapterId, qint32 n);
qint64 EmulatedCorrectRate(qint64 tested, qint64 right);

// The chapter page's requests, on the worker thread.  "zjlx": the chapters
// of the subject with the user's counts.  "RefreshTestClass": the user's
// counts again, merged into the rows shown (`current`).
TUserTestsClassCountArr FetchChapters(TClientModule1 &module, qint32 appId, qint32 userId);
TUserTestsClassCountArr FetchRefreshedCounts(TClientModule1 &module, qint32 appId, qint32 userId,
                                             const TUserTestsClassCountArr &current);
