#pragma once

// The subject chooser, the popup's page `tbtm_appList`: the tree of the
// built-in catalogue, categories folding and unfolding, subjects chosen.
// Choosing a subject makes it current, remembers it for the signed-in user
// and takes the user to the home page.  It owns the request "AppList" that
// reads the subject list.

#include <QObject>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class TSession;
class TPopup;
class TRequests;
class TWebShell;

class TSubjectChooser : public QObject
{
    Q_OBJECT
public:
    TSubjectChooser(TSession &session, TRequests &requests, TWebShell &web, TPopup &popup, QObject *parent);

    // "切换科目": the chooser in the popup (a reminder to sign in first).
    void MenuItem3Click();
    void BuildAppTree();
    void ToggleTreeItem(QTreeWidgetItem *item);
    void SelectApp(QTreeWidgetItem *item);

Q_SIGNALS:
    void navigate(const QString &navName);
    // A subject was made current; the pages of the last one are stale.
    void subjectChosen();
    void settingsNotSaved();

private:
    TSession &m_session;
    TRequests &m_requests;
    TWebShell &m_web;
    TPopup &m_popup;
    QTreeWidget *TreeView_app;
    QString Memo_AppList; // the catalogue's text, read once
};
