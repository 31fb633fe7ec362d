/*
 * Turns the server's JSON user object into the identity the client works with. The name is chosen
 * by a fallback chain that stops at the first usable member, and the mapping calls it along with
 * the reads of the other members.
 */
#include "features/user/domain/server_user_identity.h"

#include "features/social_core/domain/social_json_readers.h"

namespace inkvale {

QString serverUserDisplayName(const Json &user, const QString &fallback) {
    if (const auto nickname = socialjson::readText(user, "nickname")) return *nickname;
    // With a short id of "a1b2c3d4" the name becomes "文友_a1b2c3"; a shorter id is used whole.
    if (const auto shortId = socialjson::readText(user, "shortId")) return QStringLiteral("文友_") + shortId->left(6);
    if (const auto email = socialjson::readText(user, "email")) {
        const qsizetype at = email->indexOf(QLatin1Char('@'));
        // "@host" has no name to show.
        if (at > 0) return email->left(at);
    }
    return fallback;
}

UserIdentity userIdentityFromServerUser(const Json &user, const QString &fallbackDisplayName) {
    using socialjson::readText;
    UserIdentity identity;
    identity.kind = UserIdentityKind::authenticated;
    identity.id = readText(user, "id").value_or(QString());
    identity.displayName = serverUserDisplayName(user, fallbackDisplayName);
    identity.email = readText(user, "email");
    identity.phone = readText(user, "phone");
    identity.avatarUrl = readText(user, "avatarUrl");
    identity.shortId = readText(user, "shortId");
    identity.inkvaleNumericId = readText(user, "inkvaleNumericId");
    // Servers that send the number itself.
    if (!identity.inkvaleNumericId) {
        // An integer 12345 becomes "12345"; a fraction or other type leaves the id unset.
        if (const auto it = user.find("inkvaleNumericId"); it != user.end() && it->is_number_integer()) {
            identity.inkvaleNumericId = QString::number(it->get<qint64>());
        }
    }
    identity.bio = readText(user, "bio");
    const auto cash = user.find("cashWalletEligible");
    // Eligible only for a JSON true: a missing member, the text "true" or the number 1 all count
    // as false.
    identity.cashWalletEligible = cash != user.end() && cash->is_boolean() && cash->get<bool>();
    return identity;
}

} // namespace inkvale
