#pragma once

// The mock exam setup `tbtm_mnkc`: the chapters to draw from and, per
// question type, the number of questions and the points per question; the
// start button posts the choice to the practice page through the transfer
// page.

#include "pages/page.h"

#include "core/server/data_structure.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollArea;

class TMockExamPage : public TPage
{
    Q_OBJECT
public:
    TMockExamPage(const TPageContext &context, QWidget *parent);

    void enter() override;
    QWidget *firstControl() const override;
    void layoutPage(int width, int height) override;
    void forgetSubject() override;

    void BuildMockExamSetup();
    void checkAllChange();
    void NumberEditKeyDown(QLineEdit *sender, QChar &key);
    void NumberEditKeyUp(QLineEdit *sender);
    void NumberEditExit(QLineEdit *sender);
    void ScoreEditKeyDown(QLineEdit *sender, QChar &key);
    void ScoreEditExit(QLineEdit *sender);
    void Button1Click();

    // The chapters and the question types of the subject.
    TTestClassArr TestClassArr;
    TTestTypeArr TestTypeArr;

protected:
    void showUnreachable() override;

private:
    void showRequestOutcome(bool completed);
    void followShownOrder();
    // The chapter boxes and type rows shown; the number of each.
    qint32 showChapterBoxes(double windowWidth);
    qint32 showTypeRows(double windowWidth);
    void createTypeRows(qint32 count);

    QWidget *TreeView4;
    QWidget *lyt_mnkc;
    QCheckBox *checkAll;
    QWidget *lyt_Client;
    QWidget *lyt_Bottom;
    QScrollArea *vrtscrlbx_Client;
    QScrollArea *vrtscrlbx_Bottom;
    QPushButton *Button1;
    QObject *m_editKeys;
    // The reusable rows: chapter check boxes and question type rows.
    QList<QCheckBox *> chk_mnkc_TestClass;
    QList<QLabel *> lblTypeCaption, lblProblem, lblScore;
    QList<QLineEdit *> edtNumber, edtScore;
    qint32 TestClassMaxLength = 0;
    qint32 TestTypeMaxLength = 0;
};
