#pragma once

#include <QWidget>

// Makes `page` the current page of the page control it is in, in a time
// that does not grow with what the pages hold.  A focus inside the page
// that goes is let go first: otherwise the page control looks for the next
// focus by walking the window's whole focus chain, past every chapter row
// and card the pages hold.
void SelectStackPage(QWidget *page);
