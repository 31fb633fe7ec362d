#pragma once

#include <functional>

class QWidget;

namespace inkvale {

// Gives a clickable widget that is not a button the role of one and a press action a screen
// reader can take; `press` runs what a click or Enter runs on it. Called again, it replaces the
// action; an empty one leaves the press out.
void sharedExposeAsButton(QWidget *widget, std::function<void()> press);

} // namespace inkvale
