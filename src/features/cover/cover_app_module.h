#pragma once

#include "app/modular/app_module.h"
#include "features/cover/presentation/collection/cover_collection_page.h"

#include <memory>

namespace inkvale {

class CoverRouteWorkflow;

// The cover designer's routes (the work's designer, the five catalogue collections, the
// display settings) and its entry on the settings page. It registers no services: its pages
// take the works library from the registry.
class CoverAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 2; }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    QList<AppSettingsContribution> buildSettingsContributions(AppServiceRegistry &registry) override;

    // The collection page of the kind for the location's work, or the missing-work page.
    static QWidget *_buildCollectionPage(QWidget *context, AppServiceRegistry &registry, const AppRouterState &state,
                                         CoverCollectionKind kind);
    // The workflow of the query's "workId" (else the path's); none without one, or when it
    // cannot name the work's files.
    static std::shared_ptr<CoverRouteWorkflow> _buildWorkflow(AppServiceRegistry &registry, const AppRouterState &state);
    static QString _collectionTitle(QWidget *context, CoverCollectionKind kind);
};

} // namespace inkvale
