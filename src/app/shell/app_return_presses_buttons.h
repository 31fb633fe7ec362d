#pragma once

namespace inkvale {

// Return and Enter press the focused push or tool button, as Space does, wherever a button
// leaves the key to its parents (a button that answers Return itself, a dialog's default
// button, keeps its own meaning). Installed once for the application; later calls do nothing.
void installReturnPressesButtons();

} // namespace inkvale
