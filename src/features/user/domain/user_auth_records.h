#pragma once

#include "features/social_core/domain/user_session_state.h"
#include "shared/data/json_support.h"

#include <QString>

#include <optional>
#include <variant>

namespace inkvale {

// The answer to a request for a phone code, at sign-in or when binding a phone.
struct UserPhoneBindCodeResult {
    std::optional<QString> message;
    // The code itself, which only a development server sends; the client keeps it only in the
    // development environment and never logs it.
    std::optional<QString> debugCode;

    bool operator==(const UserPhoneBindCodeResult &) const = default;
};

// A registration that signed the new account in.
struct UserRegisterCompleted {
    UserSessionState state;
    bool operator==(const UserRegisterCompleted &) const = default;
};

// A registration that waits for the e-mail code before the account can be used.
struct UserRegisterPendingVerification {
    // Trimmed.
    QString email;
    bool operator==(const UserRegisterPendingVerification &) const = default;
};

using UserRegisterOutcome = std::variant<UserRegisterCompleted, UserRegisterPendingVerification>;

// What a password registration sends.
struct UserRegistration {
    QString email;
    QString password;
    std::optional<QString> nickname;
    std::optional<QString> inviteCode;
    // Where the invitation came from; sent only when it is an object with members.
    std::optional<Json> inviteContext;
};

// The profile members to change; those left unset are not sent.
struct UserProfileChanges {
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;
    std::optional<QString> bio;
    std::optional<QString> coverUrl;
};

} // namespace inkvale
