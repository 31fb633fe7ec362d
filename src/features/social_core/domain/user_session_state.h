#pragma once

#include <QString>

#include <optional>

namespace inkvale {

enum class UserIdentityKind { anonymous, authenticated };

// Who uses the application: a signed-in account, or the local guest.
struct UserIdentity {
    UserIdentityKind kind = UserIdentityKind::anonymous;
    // The account id; for a guest the anonymous identifier; empty when the server sent none.
    QString id;
    QString displayName;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> avatarUrl;
    // The account's short public id.
    std::optional<QString> shortId;
    std::optional<QString> inkvaleNumericId;
    std::optional<QString> bio;
    // True only when the server said so; never for a guest or an identity from the snapshot.
    bool cashWalletEligible = false;

    bool operator==(const UserIdentity &) const = default;
};

enum class UserSessionStatus { bootstrapping, anonymous, authenticated, busy, failure };

// "bootstrapping", "anonymous", "authenticated", "busy" or "failure".
QString userSessionStatusName(UserSessionStatus status);

// The session the application publishes. The access token lives only here, in memory.
struct UserSessionState {
    UserSessionStatus status = UserSessionStatus::bootstrapping;
    std::optional<UserIdentity> identity;
    std::optional<QString> jwt;
    // What the last failure was, for the user.
    std::optional<QString> errorMessage;

    // An authenticated identity with a token that is not blank, whatever the status.
    bool isAuthenticated() const;

    // The same identity and token under another status. The error message is only the one
    // given here: an older message is never carried over.
    UserSessionState copyWith(UserSessionStatus newStatus, std::optional<QString> newErrorMessage = std::nullopt,
                              bool clearErrorMessage = false) const;

    bool operator==(const UserSessionState &) const = default;
};

} // namespace inkvale
