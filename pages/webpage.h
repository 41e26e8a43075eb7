#pragma once

// The pages that show a page of the service: the statistics `tbtm_tjfx` and
// the personal centre `tbtm_grzx` each show their browser, loaded at the
// page's address when entered; random practice `tbtm_sjlx` is never shown
// itself and launches a random practice page instead.

#include "pages/page.h"

#include <functional>

class TChromium;

class TWebPage : public TPage
{
    Q_OBJECT
public:
    TWebPage(const QString &name, const TPageContext &context, TChromium *browser,
             std::function<QString()> address, QWidget *parent);

    void enter() override;
    bool opensWebPage() const override { return true; }

private:
    TChromium *m_browser;
    std::function<QString()> m_address;
};

class TRandomPracticePage : public TPage
{
    Q_OBJECT
public:
    TRandomPracticePage(const TPageContext &context, QWidget *parent);

    void enter() override;
    bool opensWebPage() const override { return true; }
};
