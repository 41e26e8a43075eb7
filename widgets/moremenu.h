#pragma once

// The more-menu `ColorBox5` at the right end of the navigation strip: three
// items that light up under the pointer and act on release.  An item keeps
// its press, so that a click on it never reaches the window's drag area.

#include <QPointer>
#include <QWidget>

class QLabel;

class TMoreMenu : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 129;
    static constexpr int kHeight = 70;

    explicit TMoreMenu(QWidget *strip);

    void ListBoxItem1MouseMove(QLabel *sender);
    void ListBoxItem1MouseLeave(QLabel *sender);
    void ListBoxItem1Click();
    void ListBoxItem2Click();
    void ListBoxItem3Click();
    // Opened from the keyboard: the first item takes the focus, and Escape
    // gives it back to where it was.
    void focusFirstItem();

Q_SIGNALS:
    void chooseSubjectClicked(); // 切换科目
    void shopClicked();          // 淘宝商城
    void aboutClicked();         // 关于软件

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setMenuItemSelected(QLabel *item, bool selected);
    // The arrows walk the items, Escape closes the menu; Enter and Space
    // choose an item (clickable.h).
    bool itemKeyPress(QLabel *item, int key);
    void closeByKeyboard();

    QWidget *ListBox_menu;
    QLabel *ListBoxItem1;
    QLabel *ListBoxItem2;
    QLabel *ListBoxItem3;
    QObject *m_outsideClose; // closes the menu on a press outside it or Escape
    QPointer<QWidget> m_opener; // had the focus before the keyboard opened the menu
};
