#pragma once

// What the pages ask of the web side: a practice page launched at its
// address or through the transfer page, and the loading page over a
// browser a page is about to load.  TWebShell does it with its browsers;
// a test may take the launches instead.

#include <QString>

class TChromium;

class TPracticeLauncher
{
public:
    virtual ~TPracticeLauncher() = default;

    // The practice page at its address.
    virtual void LaunchPracticeByAddress(const QString &testclassid, const QString &action,
                                         const QString &testids) = 0;
    // The practice page through the transfer page (the mock exam).
    virtual void LaunchPracticeByTransferPage(const QString &testclassid, const QString &scores,
                                              const QString &testtypeids, const QString &testnums) = 0;
    // The loading page over a browser while the caller loads its next page.
    virtual void ShowLoadingPage(TChromium *browser) = 0;
};
