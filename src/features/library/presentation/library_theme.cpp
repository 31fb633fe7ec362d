/*
 * Makes `context` the receiver, so Qt drops the stored callback when that object is destroyed.
 */
#include "features/library/presentation/library_theme.h"

#include "app/theme_service.h"

namespace inkvale {

void libraryFollowTheme(QObject *context, std::function<void()> restyle) {
    restyle();
    QObject::connect(ThemeService::instance(), &ThemeService::changed, context, [restyle] { restyle(); });
}

} // namespace inkvale
