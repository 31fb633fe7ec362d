#pragma once

#include "features/social_core/domain/user_session_state.h"

#include <QString>

#include <optional>

namespace inkvale {

// The last signed-in identity, remembered so the next start can show the user's name and
// avatar while the session is restored. It holds nothing private: no e-mail, phone or token.
struct UserIdentitySnapshot {
    QString id;
    QString displayName;
    std::optional<QString> avatarUrl;
    std::optional<QString> shortId;
    std::optional<QString> inkvaleNumericId;

    // Nothing unless the identity is an account's with an id that is not blank.
    static std::optional<UserIdentitySnapshot> fromIdentity(const UserIdentity &identity);
    // {"id", "displayName", "avatarUrl", "shortId", "inkvaleNumericId"}, absent members as null.
    QString toJsonString() const;
    // Nothing for blank text, text that is not a JSON object, a blank id, or any member of
    // the wrong type.
    static std::optional<UserIdentitySnapshot> fromJsonString(const std::optional<QString> &text);
    // An account identity without e-mail, phone, bio or cash wallet eligibility.
    UserIdentity toIdentity() const;

    bool operator==(const UserIdentitySnapshot &) const = default;
};

} // namespace inkvale
