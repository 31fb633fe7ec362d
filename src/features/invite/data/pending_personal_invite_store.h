#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppPreferences;

// The personal invite code from a link that could not be bound yet, kept until a signed-in
// session binds or refuses it.
class PendingPersonalInviteStore {
public:
    static constexpr QLatin1StringView key{"invite.personal.pending.v1"};
    static constexpr QLatin1StringView codePattern{"^[A-Z0-9]{4,32}\\z"};

    // Keeps the trimmed, upper-cased code when it is 4 to 32 letters and digits; ignores
    // anything else.
    static QCoro::Task<> save(QString code);
    // The stored code trimmed; nothing when absent or blank.
    static QCoro::Task<std::optional<QString>> read();
    // Removes the stored code when it is `code` (trimmed, case ignored).
    static QCoro::Task<> clearIfMatches(QString code);

    // The store used; the process-wide preferences unless replaced (tests).
    static std::shared_ptr<AppPreferences> preferences();
};

} // namespace inkvale
