#pragma once

// The busy indicator of the main window and the rule built on it: while it
// shows with the hint "等待", the navigation refuses to change pages.  A web
// page that never finishes loading would keep it for good, so a launch
// starts a time limit after which the navigation is given back; a server
// request or note save under way keeps it (the page change it belongs to is
// not over) and the limit is checked again one interval later.

#include <QObject>

class QTimer;
class QWidget;
class TAniIndicator;

class TBusyIndicator : public QObject
{
    Q_OBJECT
public:
    // Creates the indicator `AniIndicator1` over `window`.
    explicit TBusyIndicator(QWidget *window);

    void show(); // shown above everything, the note editor included
    void hide();
    bool isShown() const;
    // The navigation is blocked: the indicator shows with its wait hint.
    bool isBusy() const;
    // From the end of the start sequence the indicator carries the wait hint.
    void setWaitHint();
    // Centres the indicator in a window of this size.
    void place(int windowWidth, int windowHeight);

    // Requests and note saves under way count as waits.
    void beginWait() { ++m_waits; }
    void endWait() { --m_waits; }

    void startPageLoadLimit();
    // A page finished loading: its limit is over.
    void pageLoaded();
    // 30 s; tests shorten it.
    void setPageLoadLimit(int ms);

private:
    void pageLoadLimitReached();

    TAniIndicator *m_indicator;
    QTimer *m_pageLoadLimit;
    int m_waits = 0;
};
