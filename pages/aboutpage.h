#pragma once

// The about page `tbtm_gyrj` of the popup: the logo and five lines naming
// the version, the hotline, the support contact and the rights.

#include <QObject>

class QLabel;
class QWidget;

class TAboutPage : public QObject
{
    Q_OBJECT
public:
    // Fills the popup's page `tbtm_gyrj`.
    explicit TAboutPage(QWidget *page);

    // The texts the start sequence sets.
    void showVersionInfo();

private:
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label6;
    QLabel *Label7;
};
