#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace inkvale {

// Where the keyboard goes back when an overlay (a sheet, a panel, a drawer) closes: to the
// control that had it, or, when that control is gone or hidden (a page that built its rows
// again), to the window's keyboard home: the text the author writes in, else the nearest
// surviving part of the page the control was on. The layer on top of the window, if one is
// still open, bounds the search.

// A widget that takes the keyboard when its opener is gone (a chapter's editor). Its focus
// proxy, if it has one, gets it.
void markKeyboardHome(QWidget *widget);
// True when focus given to the widget lands: shown, enabled and focusable, or the focus proxy
// of what holds it.
bool canTakeKeyboard(const QWidget *widget);
// The widget and its ancestors, nearest first, as what the keyboard falls back along.
QList<QPointer<QWidget>> keyboardPathOf(QWidget *widget);
// Gives the keyboard to `opener` or, failing that, to the home found along `path` in `window`.
// While the opener then holds it, its loss to deletion or hiding sends the keyboard home again.
// Returns the widget that got it (null when none could).
QWidget *giveKeyboardBack(QWidget *window, QWidget *opener, const QList<QPointer<QWidget>> &path);

} // namespace inkvale
