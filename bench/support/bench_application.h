#pragma once

#include <functional>
#include <vector>

namespace inkvale::bench {

// Work both benchmark entries run after the benchmarks, while the application still lives: a
// fixture kept in a static and holding widgets or a database is let go here, not after the
// application (a database closing then waits on an event loop that is gone).
inline std::vector<std::function<void()>> &beforeApplicationEnds() {
    static std::vector<std::function<void()>> work;
    return work;
}

} // namespace inkvale::bench
