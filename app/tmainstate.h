#pragma once

// The main window's state: what the window, its pages and the web shell
// read and write.  No controls live here (each page owns its own), so the
// state can be read by any part of the client without the window's header.

#include "chapterrefresh.h"
#include "data_structure.h"

#include <QString>

class TMainState : public TChapterRefresh
{
public:
    // The pointer position inside the drag area when a window drag began.
    float yX = 0;
    float yY = 0;
    // The navigation entry marked as the current page.
    QString OldNavName;
    // The last address whose load start was handled.
    QString OldURL;
    // A pressable picture is drawn pressed.
    bool isDown = false;
    // A user signed in without a remembered subject and must choose one.
    bool isNowUser = false;
    // The window is closing: every wait for a request ends.
    bool isClose = false;
    // The start sequence has finished.
    bool isFirst = false;

    qint32 TestAppId = -1;
    qint32 UserId = -1;
    QString TestAppName;
    QString TestAppEName;
    QString TestNum;
    TAppListArr AppListArr;
    TTestClassArr TestClassArr;
    TUserTestsClassCountArr UserTestsClassCountArr;
    TTestHelpArr TestHelpArr;
    TTestTypeArr TestTypeArr;
    TUserInfoArr UserFavArr;
    TUserInfoArr UserNoteArr;
    TUserInfoArr FindTestArr;
    TUserInfoArr UserErrorArr;

    // Hidden text holders: the loading page and the embedded subject list.
    QString Memo_loading_html;
    QString Memo_AppList;

    // Where AppInfo.ini lives.
    QString SettingsFolder;
    QString appInfoFile() const { return SettingsFolder + QStringLiteral("/AppInfo.ini"); }

    bool closing() const { return isClose; }
    bool startFinished() const { return isFirst; }
    QString oldNavName() const { return OldNavName; }
    bool pictureDown() const { return isDown; }
};
