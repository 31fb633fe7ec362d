#pragma once

#include "app/modular/app_module.h"

class QWidget;

namespace inkvale {

class AppServiceRegistry;
struct ReaderPageInputs;

// The reader's stored state, its message link resolver and the three reading routes: a
// chapter of a local work, a published revision of one, and (with the online store) a store
// item. It needs the works library: the books and the database its state is kept in.
class ReaderAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 2; }
    QList<AppServiceNeed> requiredServices() const override;
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;

    // The reader page over the registry's services.
    static QWidget *buildReaderPage(AppServiceRegistry &registry, ReaderPageInputs inputs);
};

} // namespace inkvale
