#pragma once

// Controls that act on a click (pictures, labels, panels, push buttons) made
// usable from the keyboard and by a screen reader.  A clickable control
// takes the focus by Tab, shows a focus frame while it has it and acts on
// Enter and Space exactly as its click does; the accessibility factory
// (accessibility.h) shows it with its role, its name and a press action.

#include <QAccessible>
#include <QObject>

#include <functional>

class QAbstractButton;
class QTreeWidget;
class QWidget;

// `widget` acts by `press` on Enter and Space.  A screen reader sees it as
// `role`, named `name`, or by its own text when `name` is empty.
void MakeClickable(QWidget *widget, QAccessible::Role role, std::function<void()> press,
                   const QString &name = QString());
// A push button that takes the focus by Tab (never by a click, so a click
// leaves the focus where it was), acts on Enter as on Space and shows the
// focus frame.  `name` replaces a glyph as the button's spoken name.
void MakeKeyButton(QAbstractButton *button, const QString &name = QString());
// Enter and Space on a tree's current item act as a click on it, through
// the tree's own itemClicked handler.
void ActivateItemsByKey(QTreeWidget *tree, const QString &name);

// Acts as Enter on a clickable control would; false for other widgets.
bool PressClickable(QWidget *widget);
// The role a clickable control was given; NoRole for others.
QAccessible::Role ClickableRole(const QWidget *widget);
// Forgets the accessible object a screen reader may already hold for the
// widget, so that the next one asked for shows what it has become.
void RenewAccessible(QWidget *widget);
// Enter, Return or Space without a modifier (the keypad's Enter has one).
bool IsActivationKey(const QEvent *event);
