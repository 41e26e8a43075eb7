#pragma once

// Which chapter rows of the chapter practice page are stale and where each
// chapter's rows sit in the shared row pool.  Practising from a chapter
// makes that chapter's statistics stale; practising or changing a
// collection makes every chapter's stale; entering the page again rebuilds
// what is stale.  Its fields are read and changed through its operations
// only.

#include "core/rules/chapterrules.h"
#include "core/server/data_structure.h"

#include <QString>
#include <QStringList>

class TChapterRefresh
{
public:
    QString presentTestClassId() const { return PresentTestClassId; }
    const TRecordsDataArr &recordsData() const { return RecordsDataArr; }
    int chapterSlots() const { return TestClassMax; }

    // The start of the program: nothing built yet.
    void reset();
    // A chapter was opened: true when its rows must be built (first visit,
    // or a rebuild is owed); it then has a record of its subject.
    bool openChapter(const QString &id, qint32 appId);
    // The pool rows the chapter's n sections occupy; the pool grows to hold them.
    SlotRange takeSlots(const QString &chapterId, qint32 n);
    // A practice page was launched with this action: chapter actions (and
    // random practice) make the last opened chapter stale, collection
    // actions every chapter.
    void practiceLaunched(const QString &action);
    // A card of a collection was deleted: every chapter's counts changed.
    void collectionChanged();
    // What entering the chapter page must refresh; cleared by taking it.
    QString takeRefresh();
    // Marks the chapters a refresh of `id` ("-1": every chapter of the
    // subject) rebuilds and returns their ids in build order.
    QStringList markForRefresh(const QString &id, qint32 appId);
    // Another user signed in: every chapter is built again on its next visit.
    void otherUserSignedIn();

private:
    // Which chapter statistics to refresh when the chapter page is entered
    // again: a chapter id, "-1" for every chapter of the subject, empty for none.
    QString PresentTestClassId;
    // The chapter last opened on the chapter page.
    QString OldPresentTestClassId;
    // The chapters built so far, one record each.
    TRecordsDataArr RecordsDataArr;
    // Rows of the shared pool allocated so far.
    qint32 TestClassMax = 0;
};
