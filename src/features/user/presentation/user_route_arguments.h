#pragma once

#include "app/modular/app_module.h"
#include "app/navigation/app_route_stand_in_page.h"

#include <QString>

#include <memory>
#include <optional>

namespace inkvale {

class CharacterAvatarRepository;
class InviteRepository;
class StoryWorkspaceRepository;
class UserAuthFeatureConfig;
class UserAuthRepository;

// What an account route hands to its page. The pages of later work read the same values,
// so the addresses are parsed, and the required services fetched, already.
struct UserRouteArguments {
    std::optional<QString> from;
    std::optional<QString> invite;
    std::optional<QString> communityCode;
    std::optional<QString> communityName;
    std::shared_ptr<UserAuthFeatureConfig> config;
    // Only when registered.
    std::shared_ptr<InviteRepository> inviteRepository;
    std::shared_ptr<CharacterAvatarRepository> avatars;
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    std::shared_ptr<UserAuthRepository> auth;
    QList<AccountSecurityContributionItem> securityItems;

    // A place inside the application to return to after sign-in: a path that starts with one
    // "/" and holds no "\" and no scheme. Anything else, an outside address above all, is
    // dropped, so a link cannot send the author elsewhere after signing in.
    static std::optional<QString> inAppReturnPath(const std::optional<QString> &from);
};

// The stand-in page of an account route whose own page is still to come, holding the
// arguments that page will take.
class UserRouteStandInPage final : public AppRouteStandInPage {
    Q_OBJECT
public:
    explicit UserRouteStandInPage(UserRouteArguments arguments, QWidget *parent = nullptr)
        : AppRouteStandInPage(parent), _arguments(std::move(arguments)) {}

    const UserRouteArguments &arguments() const { return _arguments; }

private:
    UserRouteArguments _arguments;
};

} // namespace inkvale
