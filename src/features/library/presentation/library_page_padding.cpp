/*
 * Turns the window's width and the shell's bottom overlap into page margins: a window 899 wide
 * gets 16 at the sides, as does a null context.
 */
#include "features/library/presentation/library_page_padding.h"

#include "app/shell/shell_chrome_scope.h"

#include <QWidget>

#include <cmath>

namespace inkvale {

QMargins libraryPageBodyPadding(const QWidget *context, int bottom, int top) {
    const QWidget *window = context ? context->window() : nullptr;
    const int side = window && window->width() >= 900 ? 24 : 16;
    const int overlap = int(std::lround(ShellChromeScope::bottomOverlapOf(context)));
    return {side, top, side, bottom + overlap};
}

} // namespace inkvale
