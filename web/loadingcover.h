#pragma once

// The loading page shown over a browser while the browser loads its next
// page.  The cover is a view with a page of its own, so the loading page and
// the real page load side by side, and the real page loads into a fresh page
// of its browser as it would without a loading page.  The cover takes no
// input and no focus.  It serves once: lifted, it goes with its page, its
// surface and the renderer behind them.

#include <QTimer>
#include <QWebEngineView>

class QWebEngineProfile;

class TLoadingCover : public QWebEngineView
{
    Q_OBJECT
public:
    // Covers `browser` with the loading page `html`.
    TLoadingCover(QWebEngineProfile *profile, const QString &html, QWidget *browser);

    // Lifts the cover: the browser's page shows, and the cover is deleted
    // once control returns to the event loop.
    void lift();
    // Lifts the cover after `ms` unless it was lifted before: a page that
    // has arrived but loads on slowly shows as it comes.
    void liftAfter(int ms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer m_liftTimer;
};
