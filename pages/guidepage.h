#pragma once

// The exam guide page `tbtm_kszn`: the topic tree and, beside it, the guide
// article of the chosen topic in the guide browser.

#include "pages/page.h"

#include "core/server/data_structure.h"

class QTreeWidget;
class QTreeWidgetItem;
class TChromium;

class TGuidePage : public TPage
{
    Q_OBJECT
public:
    TGuidePage(const TPageContext &context, TChromium *browser, QWidget *parent);

    void enter() override;
    void layoutPage(int width, int height) override;
    void forgetSubject() override;

    void ShowTestHelpTree();
    void TestHelpNodeClick(QTreeWidgetItem *sender);

    // The guide topics of the subject.
    TTestHelpArr TestHelpArr;

private:
    QTreeWidget *tv_kszn;
    TChromium *chrmfmx_Help;
};
