/*
 * Gives the list pages their services, two small buttons and their ways out to other routes. The
 * frame callbacks run through one helper, which looks up the router from the page at the moment of
 * the press, so they depend on the page still existing and sitting under a router. Opening a work
 * looks the router up in the same way, and the view-mode toggle writes to the settings without
 * touching a widget.
 */
#include "features/library/presentation/library_list_page_support.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "shared/domain/library_open_work_closer.h"
#include "features/library/presentation/library_page_frame.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_view_mode_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace inkvale {

namespace {

// A route that is not registered (a runtime without that feature) leaves the page as it is.
void libraryListPageNavigate(QWidget *page, const QString &name, bool push) {
    // A null page counts as a page without a router: nothing happens.
    AppRouter *router = page ? AppRouter::of(page) : nullptr;
    if (!router) return;
    try {
        if (push) {
            // A push lays the new route over this page, while going to a route does not stack it
            // on top.
            router->pushNamed(name);
        } else {
            router->goNamed(name);
        }
    } catch (const std::exception &error) {
        // The failure ends here as a console line holding the route name and the error text.
        AppDiagnostics::debugConsole(QStringLiteral("[library_list_page] ") + name + QStringLiteral(": ") +
                                     describeException(error));
    }
}

} // namespace

LibraryListPageServices LibraryListPageServices::fromRegistry(AppServiceRegistry &registry) {
    LibraryListPageServices services;
    // Fetched without asking first, so the registry has to hold it; the other two stay null when
    // absent.
    services.repository = registry.get<StoryWorkspaceRepository>();
    if (registry.contains<AppSettingsNotifier>()) services.settings = registry.get<AppSettingsNotifier>();
    if (registry.contains<LibraryOpenWorkCloser>()) services.closer = registry.get<LibraryOpenWorkCloser>();
    return services;
}

LibraryViewModeButton::LibraryViewModeButton(bool grid, QWidget *parent)
    : SharedViewModeButton(grid,
                           {[this](bool shownGrid) {
                                // Looked up when the text is asked for, with an empty text while
                                // there are no localizations. With the grid shown the text is the
                                // one for the list, the mode a press leads to.
                                const auto l10n = AppLocalizations::of(this);
                                if (!l10n) return QString();
                                return shownGrid ? l10n->toggleListView() : l10n->toggleGridView();
                            },
                            true},
                           parent) {
    setObjectName(QStringLiteral("library-view-toggle"));
}

QToolButton *libraryPageIconButton(const QString &key, const QString &icon, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(36, 36);
    button->setIconSize(QSize(20, 20));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    sharedBindLineIcon(button, icon, [] { return SharedSchemeColors::current().onSurfaceVariant; }, 20);
    return button;
}

void libraryFillListPageFrame(LibraryPageFrameConfig &config, QWidget *page) {
    // The callbacks may outlive the page. The guarded pointer turns null with it, and a late press
    // then does nothing.
    const QPointer<QWidget> self(page);
    config.showHomeAction = true;
    config.showMenuAction = true;
    config.onBack = [self] {
        AppRouter *router = self ? AppRouter::of(self) : nullptr;
        if (!router) return;
        // A page opened as the first of its stack has nothing to pop, so back leads to the library
        // instead.
        if (router->canPop()) {
            router->pop();
        } else {
            libraryListPageNavigate(self, QStringLiteral("library"), false);
        }
    };
    config.onHome = [self] { libraryListPageNavigate(self, QStringLiteral("library"), false); };
    config.onMenu = [] {};
    config.onSearch = [self] { libraryListPageNavigate(self, QStringLiteral("library-search"), true); };
    config.onOpenUser = [self] { libraryListPageNavigate(self, QStringLiteral("user-profile"), true); };
    config.onOpenSettings = [self] { libraryListPageNavigate(self, QStringLiteral("settings"), true); };
}

void libraryOpenWorkPage(QWidget *page, const QString &workId) {
    AppRouter *router = page ? AppRouter::of(page) : nullptr;
    if (!router) return;
    router->pushNamed(QStringLiteral("library-work"), {{QStringLiteral("workId"), workId}});
}

void libraryToggleViewMode(const std::shared_ptr<AppSettingsNotifier> &settings, bool grid) {
    // The flag is the mode now shown: true stores false. Without settings nothing is stored.
    if (settings) detachTask(settings->updatePreferGridView(!grid), QStringLiteral("library_list_page"));
}

} // namespace inkvale
