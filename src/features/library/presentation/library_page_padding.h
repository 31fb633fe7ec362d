#pragma once

#include <QMargins>

class QWidget;

namespace inkvale {

// The body padding of a library page: 24 at the sides in a window at least 900 wide, else 16;
// the bottom grows by what the shell's chrome covers there.
QMargins libraryPageBodyPadding(const QWidget *context, int bottom = 24, int top = 12);

} // namespace inkvale
