#pragma once

#include <functional>

class QWidget;

namespace inkvale {

class AppServiceRegistry;

// The Mine tab's pages belong to other features; each registers how to build its page, so
// the Mine routes open them without including them. A builder answers nullptr when what its
// page needs is not in the application; the route then stands in.
using MinePageBuild = std::function<QWidget *(AppServiceRegistry &registry)>;

struct LibraryMinePageBuilder {
    MinePageBuild build;
};

struct MineSubmissionsPageBuilder {
    MinePageBuild build;
};

struct MineReadingPageBuilder {
    MinePageBuild build;
};

struct MineCallsPageBuilder {
    MinePageBuild build;
};

} // namespace inkvale
