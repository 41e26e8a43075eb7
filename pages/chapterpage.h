#pragma once

// The chapter practice page `tbtm_zjlx`: parts and chapters on the left,
// one tab of section rows per chapter on the right.  The rows come from one
// pool shared by all chapters (each chapter keeps its range of it, see
// TChapterRefresh) and are refreshed in place when the page is entered
// again after a practice.

#include "pages/page.h"

#include "core/server/data_structure.h"

class QFrame;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TImage;

class TChapterPage : public TPage
{
    Q_OBJECT
public:
    TChapterPage(const TPageContext &context, QWidget *parent);

    void enter() override;
    void layoutPage(int width, int height) override;
    void forgetSubject() override;
    QWidget *firstControl() const override;

    void BuildChapterTree(const TUserTestsClassCountArr &rows);
    void OpenChapter(QTreeWidgetItem *item);
    void BuildChapterRows(const QString &chapterId);
    void RefreshChapterRows(const QString &id);
    void PractiseSection(QObject *sender);
    void PractiseSectionCollection(QLabel *sender);
    // Places the controls of one section row in its panel.
    void layoutRow(QWidget *panel);

    // The chapters of the subject with the user's counts.
    TUserTestsClassCountArr UserTestsClassCountArr;

private:
    void addRequests();
    void showRequestOutcome(const QString &request, bool completed);
    QWidget *makeChapterTab(const QString &id);
    void createRowSlot(qint32 k, int position, QWidget *content);

    QTreeWidget *tv_zjlx;
    QStackedWidget *tbc_zjlx;
    QObject *m_rowClicks;
    // The row pool, one entry per slot.
    QList<QWidget *> Panel_TestClass, Layout_Left_TestClass, Layout_Right_TestClass;
    QList<TImage *> Image_TestClass;
    QList<QLabel *> Label_TestCaption_TestClass, Label_info_TestClass, Label_ct_TestClass,
        Label_sc_TestClass, Label_bj_TestClass;
    QList<QFrame *> Line_TestClass;
};
