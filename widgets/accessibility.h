#pragma once

// What a screen reader sees of the client beyond Qt's own controls: the
// clickable pictures, labels and panels (clickable.h) with their role, name
// and press action; containers whose every child belongs in the tree; the
// status changes a user must hear; and the web pages' content.

#include <QAccessible>

class QWidget;

// Installs the accessibility factory; once per program, before any
// accessible object is asked for.
void InstallAccessibility();

// The widget is shown to a screen reader with this role and with all its
// child widgets, whatever Qt's own interface for its class would list (a
// scroll area lists only its view).
void SetAccessibleContainer(QWidget *widget, QAccessible::Role role);

// A status a user must know (a busy sign, a failure notice, an empty list's
// label): a screen reader announces it each time it shows.
void AnnounceWhenShown(QWidget *status);

// On Linux the web engine builds no accessibility tree for its pages unless
// told to: the pages then read as empty documents.  It is told to when the
// desktop's accessibility bus says assistive technology is on, and only
// then, since the tree costs time on every page change.  Must run before
// the web engine starts (the first browser or profile).
void EnableWebAccessibilityWhenBusActive();
