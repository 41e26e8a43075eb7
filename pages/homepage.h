#pragma once

// The home page `tbtm_home`: a banner with the number of users online and
// the picture below it with the button that starts a random practice.

#include "pages/page.h"

class TImage;

class THomePage : public TPage
{
    Q_OBJECT
public:
    THomePage(const TPageContext &context, QWidget *parent);

    void enter() override;
    void layoutPage(int width, int height) override;

    void Image_kscyClick();

private:
    QWidget *Layout1;
    TImage *Image1;
    QWidget *Layout3;
    TImage *Image3;
    QWidget *Layout9;
    QLabel *lbl_OnlineCount;
    TImage *Image_kscy;
    QString OnlineCount; // the last count the server sent
};
