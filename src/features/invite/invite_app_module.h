#pragma once

#include "app/modular/app_module.h"
#include "app/navigation/app_route_stand_in_page.h"

#include <memory>
#include <optional>

namespace inkvale {

class AppClipboardService;
class AppShareService;
class InviteRepository;
class InviteSession;

// The invitation side: the invite repository over the account configuration, the invite
// session over the account session, the binder of pending personal invites, the invite
// routes and their guard.
class InviteAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 4; }

    QCoro::Task<> registerServices(AppServiceRegistry &registry) override;
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &registry) override;
    QList<AppSettingsContribution> buildSettingsContributions(AppServiceRegistry &registry) override;
    QList<std::shared_ptr<AppRouteGuard>> buildRouteGuards() override;
};

// What an invite route hands to its page; the pages still to come read the same values.
struct InviteRouteArguments {
    std::shared_ptr<InviteRepository> repository;
    std::shared_ptr<InviteSession> session;
    std::shared_ptr<AppClipboardService> clipboard;
    std::shared_ptr<AppShareService> share;
    std::optional<QString> communityId;
    std::optional<QString> communityInviteCode;
    std::optional<QString> communityName;
    QString title;
    QString path;
    std::optional<QString> subtitle;
};

// The stand-in page of an invite route whose own page is still to come.
class InviteRouteStandInPage final : public AppRouteStandInPage {
    Q_OBJECT
public:
    explicit InviteRouteStandInPage(InviteRouteArguments arguments, QWidget *parent = nullptr)
        : AppRouteStandInPage(parent), _arguments(std::move(arguments)) {}

    const InviteRouteArguments &arguments() const { return _arguments; }

private:
    InviteRouteArguments _arguments;
};

} // namespace inkvale
