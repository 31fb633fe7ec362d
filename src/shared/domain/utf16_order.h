#pragma once

#include <string_view>

namespace inkvale {

// Whether UTF-8 text `a` sorts before `b` when both are compared as UTF-16 code units, as
// QString compares: the same as byte order except that characters past U+FFFF (surrogate
// pairs) sort before U+E000 to U+FFFF. Keys of stored JSON are sorted this way without being
// converted first.
bool utf8LessInUtf16Order(std::string_view a, std::string_view b);

} // namespace inkvale
