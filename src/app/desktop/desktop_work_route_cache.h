#pragma once

#include <QString>

class QWidget;

namespace inkvale {

// The built pages of open works, one list per work, shown by the desktop workspace in
// place of the router's own page. Registered on desktop platforms by the workspace.
class DesktopWorkRouteCache {
public:
    virtual ~DesktopWorkRouteCache() = default;
    // Takes a built work page; true when the cache changed.
    virtual bool update(const QString &fullLocation, QWidget *page, const QString &path, const QString &workId) = 0;
};

} // namespace inkvale
