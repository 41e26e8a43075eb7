#pragma once

// Lets the user-interface thread handle pending events during a long build
// on the same thread: at most every few milliseconds rather than after every
// row, so that a build of a thousand rows stays responsive without paying
// for a thousand turns of event handling.

#include <QCoreApplication>
#include <QElapsedTimer>

class EventPump
{
public:
    static constexpr qint64 kBudgetNs = 4'000'000;

    EventPump() { m_since.start(); }

    // Handles pending events when the budget since the last turn is spent.
    void operator()()
    {
        if (m_since.nsecsElapsed() > kBudgetNs)
            turn();
    }

    // Handles pending events now: between the steps of a build, so that
    // each step's work stands alone.
    void turn()
    {
        QCoreApplication::processEvents();
        m_since.restart();
    }

private:
    QElapsedTimer m_since;
};
