#pragma once

#include <QLoggingCategory>

namespace inkvale {

// "inkvale.ai.prompt", off by default: the one place where request contents (the author's
// text) may be written, one line per request, for a developer who switches it on.
const QLoggingCategory &aiPromptLog();

} // namespace inkvale
