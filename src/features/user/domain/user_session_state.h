/*
 * Holds the session as a value: a status, an optional identity and an optional token. The members
 * are set independently, so a status of authenticated does not by itself prove a usable token;
 * isAuthenticated looks at the other two.
 */
#pragma once

#include <QString>

#include <optional>

namespace inkvale {

enum class UserIdentityKind { anonymous, authenticated };

struct UserIdentity {
    UserIdentityKind kind = UserIdentityKind::anonymous;
    QString id;
    std::optional<QString> displayName;

    bool operator==(const UserIdentity &) const = default;
};

enum class UserSessionStatus { bootstrapping, anonymous, authenticated, busy, failure };

struct UserSessionState {
    UserSessionStatus status = UserSessionStatus::bootstrapping;
    std::optional<UserIdentity> identity;
    std::optional<QString> jwt;

    // An authenticated identity with a token that is not blank.
    bool isAuthenticated() const;

    bool operator==(const UserSessionState &) const = default;
};

} // namespace inkvale
