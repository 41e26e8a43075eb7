#pragma once

// Shown on a data page in place of its empty label when the page's request
// gave up: a server that cannot be reached must not look like an empty list.
// Its button asks for the page's request to run again.

#include <QWidget>

class TUnreachableNotice : public QWidget
{
    Q_OBJECT
public:
    // `navName` is the page's navigation name ("wdbj", "stcz", ...); the
    // controls are named "pnl_", "lbl_" and "btn_" + navName + "_ljsb".
    TUnreachableNotice(const QString &navName, QWidget *page);

    // Centres the notice in its page.
    void placeInPage();

Q_SIGNALS:
    void retryClicked(const QString &navName);

private:
    QString m_navName;
};
