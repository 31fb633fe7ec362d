/*
 * Lets a requested return address through unchanged after a chain of checks; "//host/x" starts
 * with a slash too, but URL rules read a host there, so it fails.
 */
#include "features/user/presentation/user_route_arguments.h"

#include <QUrl>

namespace inkvale {

std::optional<QString> UserRouteArguments::inAppReturnPath(const std::optional<QString> &from) {
    if (!from) return std::nullopt;
    const QString &path = *from;
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//"))) return std::nullopt;
    if (path.contains(QLatin1Char('\\'))) return std::nullopt;
    if (!QUrl(path).scheme().isEmpty()) return std::nullopt;
    return path;
}

} // namespace inkvale
