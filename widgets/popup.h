#pragma once

// The popup overlay `TreeView_pop`: a dimmed layer over the whole window with
// a box in its middle that shows one page of `tbc_pop` under a title.  It
// is the client's dialog: it takes the focus when it shows, Tab stays in
// it and Escape closes it.  The pages that live in it (the subject chooser,
// the about page, the note editor) fill the page widgets it creates.

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

class TPopup : public QWidget
{
    Q_OBJECT
public:
    explicit TPopup(QWidget *window);

    // The page of `tbc_pop` by name: "tbtm_appList", "tbtm_AniIndicator",
    // "tbtm_gyrj", "tbtm_UpdateNote", "tbtm_pop_Web".
    QWidget *page(const char *name) const;
    void setCurrentPage(const char *name);
    void setTitle(const QString &title);
    // Shows the overlay when hidden and hides it when shown, above all else.
    void toggle();
    // A control that takes the focus when the overlay shows with its page
    // current; the close button takes it otherwise.
    void addFocusTarget(QWidget *target);
    // Covers a window of this size, the box in its middle.
    void place(int windowWidth, int windowHeight);
    // Tab and Shift+Tab go round the overlay's own controls.
    bool cycleFocus(bool next);

    void Button_close_popClick();
    // Where the focus goes when the overlay closes and the control that had
    // it before has gone: the current page's first control.
    void setFocusFallback(std::function<void()> fallback) { m_focusFallback = std::move(fallback); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *popBox;
    QLabel *lbl_pop_title;
    QPushButton *Button_close_pop;
    QStackedWidget *tbc_pop;
    QList<QWidget *> m_focusTargets;
    QPointer<QWidget> m_opener; // had the focus when the overlay showed
    std::function<void()> m_focusFallback;
};
