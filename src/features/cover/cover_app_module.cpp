/*
 * Maps the cover paths to pages and adds the module's entry to the settings page. The route
 * builders use the registry and location handed to them on each call and capture neither. Work
 * routes check the id before a page gets it, so an unusable one ends at a placeholder or
 * missing-work page. Collection routes do this through _buildWorkflow(), whose null result stands
 * for "no usable work".
 */
#include "features/cover/cover_app_module.h"

#include "app/modular/app_service_registry.h"
#include "features/cover/presentation/cover_action_coordinator.h"
#include "features/cover/presentation/collection/cover_missing_work_page.h"
#include "features/cover/presentation/cover_route_workflow.h"
#include "features/cover/presentation/cover_work_page.h"
#include "features/cover/presentation/settings/cover_settings_page.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "shared/data/path_segment.h"

namespace inkvale {

namespace {

// Pages receive this function and not its result, so the title is looked up when the page calls
// it.
QString coverModuleHomeTitle() { return appText(QStringLiteral("coverRouteHomeTitle")); }

// The designer of the path's work; a work id that cannot name the work's files reads nothing.
QWidget *coverModuleWorkPage(AppServiceRegistry &registry, const QString &workId) {
    if (!isValidPathSegment(workId)) return new CoverMissingWorkPage(coverModuleHomeTitle);
    return new CoverWorkPage(CoverActionServices::fromRegistry(registry), workId);
}

} // namespace

AppManifest CoverAppModule::manifest() const {
    // The path here is the one the "cover-settings" route registers below; the two have to change
    // together.
    return {QStringLiteral("cover"), QStringLiteral("Cover"), QStringLiteral("/cover-settings"),
            QStringLiteral("Legacy cover routes, settings entry and work cover flow.")};
}

QList<AppRouteSpec> CoverAppModule::buildRoutes(AppServiceRegistry &) {
    QList<AppRouteSpec> routes;
    routes << AppRouteSpec{QStringLiteral("cover-home"), QStringLiteral("/cover/:workId"),
                           [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                               const QString workId = state.pathParameters.value(QStringLiteral("workId"));
                               // Only an empty id gets the placeholder, which is given the visited
                               // path; any other id goes through the same check as on the designer
                               // route.
                               if (workId.isEmpty()) return new CoverPlaceholderPage(coverModuleHomeTitle, state.path);
                               return coverModuleWorkPage(registry, workId);
                           }};
    routes << AppRouteSpec{QStringLiteral("cover-designer"), QStringLiteral("/cover/:workId/designer"),
                           [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                               return coverModuleWorkPage(registry, state.pathParameters.value(QStringLiteral("workId")));
                           }};
    // The paths are written out here, but the route names come from coverCollectionKindName(), so
    // changing that function's texts renames the routes.
    const struct {
        CoverCollectionKind kind;
        const char *path;
    } collections[] = {{CoverCollectionKind::picture, "/collection-picture"},
                       {CoverCollectionKind::color, "/collection-color"},
                       {CoverCollectionKind::font, "/collection-font"},
                       {CoverCollectionKind::icon, "/collection-icon"},
                       {CoverCollectionKind::layout, "/collection-layout"}};
    for (const auto &collection : collections) {
        // The builder outlives this loop and its table, so it captures a copy of the kind; a
        // reference would dangle after the return.
        const CoverCollectionKind kind = collection.kind;
        routes << AppRouteSpec{QStringLiteral("cover-collection-") + coverCollectionKindName(kind),
                               QString::fromLatin1(collection.path),
                               [kind](QWidget *context, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                                   return _buildCollectionPage(context, registry, state, kind);
                               }};
    }
    const auto settingsPage = [](QWidget *, AppServiceRegistry &, const AppRouterState &) -> QWidget * {
        return new CoverSettingsPage();
    };
    // The settings entry refers to this route by name, so a rename must be repeated in
    // buildSettingsContributions().
    routes << AppRouteSpec{QStringLiteral("cover-settings"), QStringLiteral("/cover-settings"), settingsPage};
    routes << AppRouteSpec{QStringLiteral("cover-settings-simple"), QStringLiteral("/cover-settings-simple"), settingsPage};
    return routes;
}

QWidget *CoverAppModule::_buildCollectionPage(QWidget *, AppServiceRegistry &registry,
                                              const AppRouterState &state, CoverCollectionKind kind) {
    std::shared_ptr<CoverRouteWorkflow> workflow = _buildWorkflow(registry, state);
    if (!workflow) {
        // The builder captures only the kind and can pass a null context, because
        // _collectionTitle() does not use it.
        return new CoverMissingWorkPage([kind] { return _collectionTitle(nullptr, kind); });
    }
    return new CoverCollectionPage(kind, std::move(workflow), CoverLegacyCatalog());
}

std::shared_ptr<CoverRouteWorkflow> CoverAppModule::_buildWorkflow(AppServiceRegistry &registry,
                                                                   const AppRouterState &state) {
    // The query wins over the path. The collection paths have no ":workId" part, so their id comes
    // from the query, as in "/collection-font?workId=w1".
    QString workId = state.queryParameters.value(QStringLiteral("workId"));
    if (workId.isEmpty()) workId = state.pathParameters.value(QStringLiteral("workId"));
    if (workId.isEmpty() || !isValidPathSegment(workId)) return nullptr;
    std::shared_ptr<StoryWorkspaceRepository> repository;
    // A missing repository does not stop the workflow: it is then built with a null pointer, and
    // only the id decides whether the result is null.
    if (registry.contains<StoryWorkspaceRepository>()) repository = registry.get<StoryWorkspaceRepository>();
    return std::make_shared<CoverRouteWorkflow>(std::move(repository), workId);
}

QString CoverAppModule::_collectionTitle(QWidget *, CoverCollectionKind kind) { return coverCollectionTitle(kind); }

QList<AppSettingsContribution> CoverAppModule::buildSettingsContributions(AppServiceRegistry &) {
    AppSettingsContributionItem item;
    item.id = QStringLiteral("cover.settings");
    // The texts are builders that take the localizations, so they follow the language passed at
    // each call instead of being fixed when the routes are set up.
    item.titleBuilder = [](const AppLocalizations &l10n) { return l10n.settingsModuleCoverTitle(); };
    item.subtitleBuilder = [](const AppLocalizations &l10n) { return l10n.settingsModuleCoverDescription(); };
    item.icon = QStringLiteral("style_outlined");
    item.routeName = QStringLiteral("cover-settings");

    AppSettingsContribution section;
    section.id = QStringLiteral("cover.module");
    section.titleBuilder = [](const AppLocalizations &l10n) { return l10n.settingsModuleSection(); };
    section.group = AppSettingsGroup::modules;
    section.order = 110;
    section.items = {item};
    return {section};
}

} // namespace inkvale
