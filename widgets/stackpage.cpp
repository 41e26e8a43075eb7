#include "widgets/stackpage.h"

#include <QApplication>
#include <QStackedWidget>

void SelectStackPage(QWidget *page)
{
    auto *pages = qobject_cast<QStackedWidget *>(page->parentWidget());
    if (!pages || pages->currentWidget() == page)
        return;
    QWidget *focus = QApplication::focusWidget();
    if (focus && pages->currentWidget() && pages->currentWidget()->isAncestorOf(focus))
        focus->clearFocus();
    // The page control turns its updates off and on around the change, and
    // each turn walks every widget of every page it holds, shown or not.
    // Marked as off already, it leaves them alone; nothing paints during
    // the change anyway, since painting waits for the next turn of event
    // handling.
    const bool updates = pages->updatesEnabled();
    pages->setAttribute(Qt::WA_UpdatesDisabled, true);
    pages->setCurrentWidget(page);
    pages->setAttribute(Qt::WA_UpdatesDisabled, !updates);
    if (updates)
        pages->update();
}
