#pragma once

#include <QString>

namespace inkvale {

// A shared library of the program's own, beside libinkvale_app, loaded the first time one of
// its functions is asked for, so the start of the program does not map what it links.
class AppLibraryModule {
public:
    // The folder that holds libinkvale_app.
    static QString folder();
    // "<folder>/lib<name>.so".
    static QString path(const QString &name);
    // The module's exported function, or null when the module or the function cannot be
    // loaded; that is warned about once per module and function, and not tried again.
    static void *resolve(const QString &name, const char *symbol);
};

} // namespace inkvale
