#pragma once

// What the benchmarks share: timing a step over rounds, and rows of notes
// to make answers of a given size.

#include "core/server/data_structure.h"

#include <QElapsedTimer>

#include <vector>

// The milliseconds of each of `rounds` runs of f.
template <class F> std::vector<double> measure(int rounds, F &&f)
{
    std::vector<double> out;
    out.reserve(size_t(rounds));
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        out.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return out;
}

// Appends `count` rows of realistic notes (ids from 100000 + first on).
inline void AddNoteRows(TUserInfoObject &notes, int first, int count)
{
    const QString text = QStringLiteral("青霉素类药物最常见的不良反应是过敏反应，严重者可发生过敏性休克。");
    for (int i = first; i < first + count; ++i) {
        for (QStringList *c : {&notes.testsid, &notes.usernoteid, &notes.userfavid, &notes.UserTestLogid})
            c->append(QString::number(100000 + i));
        for (QStringList *c : {&notes.note, &notes.title, &notes.analyse, &notes.answercontent})
            c->append(text);
        for (QStringList *c : {&notes.notetime, &notes.favtime, &notes.comefrom, &notes.logtime, &notes.st, &notes.sr,
                               &notes.sb, &notes.cp, &notes.a3title, &notes.btitle, &notes.rightanswer, &notes.testtype})
            c->append(QStringLiteral("A1test"));
    }
}
