#pragma once

// Covers a browser whose renderer ended unexpectedly (a crash, or killed
// for lack of memory), in place of the blank page it leaves: a title, the
// reason, what happens next and one button.  The button takes the focus
// when the notice shows in a visible browser, so Enter or Space acts at once.

#include <QWidget>

class QLabel;
class QPushButton;

class TStoppedNotice : public QWidget
{
    Q_OBJECT
public:
    // `role` names the controls "pnl_", "lbl_" and "btn_" + role + "_tzxy";
    // the notice covers `browser` whatever its size.
    TStoppedNotice(const QString &role, QWidget *browser);

    void showNotice(const QString &title, const QString &reason, const QString &button);
    // Hides the notice; a focus it held goes back to the browser.
    void dismiss();

Q_SIGNALS:
    void buttonClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_reason;
    QPushButton *m_button;
};
