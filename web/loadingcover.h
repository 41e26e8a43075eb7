#pragma once

// The loading page shown over a browser while the browser loads its next
// page.  The cover has a page of its own, so the loading page and the real
// page load side by side, and the real page loads into a fresh page of its
// browser as it would without a loading page.  The cover takes no input and
// no focus; its page, and the renderer behind it, go when it is lifted.

#include <QTimer>
#include <QWebEngineView>

class QWebEnginePage;
class QWebEngineProfile;

class TLoadingCover : public QWebEngineView
{
    Q_OBJECT
public:
    TLoadingCover(QWebEngineProfile *profile, QWidget *browser);

    // Covers the browser with the loading page `html`.
    void cover(const QString &html);
    // Lifts the cover: the browser's page shows.
    void lift();
    // Lifts the cover after `ms` unless it was lifted or laid again: a page
    // that has arrived but loads on slowly shows as it comes.
    void liftAfter(int ms);
    bool isCovering() const { return !isHidden(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dropPage();

    QWebEngineProfile *m_profile;
    QWebEnginePage *m_page = nullptr;
    QTimer m_liftTimer;
};
