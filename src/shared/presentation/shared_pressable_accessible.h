#pragma once

#include <QAccessible>

#include <functional>

class QWidget;

namespace inkvale {

// Gives a clickable widget that is not a button the role of one and a press action a screen
// reader can take; `press` runs what a click or Enter runs on it. Called again, it replaces the
// action; an empty one leaves the press out.
void sharedExposeAsButton(QWidget *widget, std::function<void()> press);

// What a painted control is to a screen reader beyond a plain button: a theme swatch is a
// radio button that is checked, an outline row a tree item that folds and is selected.
struct SharedAccessibleLook {
    QAccessible::Role role = QAccessible::Button;
    // Adds the control's own states (checked, expanded, selected, focused) to the widget's.
    std::function<void(QAccessible::State &)> state;
    // The toggle action (fold or unfold); none leaves it out.
    std::function<void()> toggle;
};

// As sharedExposeAsButton, with the role, states and toggle of `look`.
void sharedExposeAs(QWidget *widget, std::function<void()> press, SharedAccessibleLook look);

// Whether the widget already offers a screen reader a press, a toggle or a role of its own.
bool sharedIsExposed(const QWidget *widget);

// Tells a screen reader that a painted control's states changed (a row folded, a swatch chosen).
void sharedNotifyAccessibleState(QWidget *widget, QAccessible::State changed);

} // namespace inkvale
