/*
 * Holds the shared word rules that the record readers apply to join types, categories and roles,
 * plus their substitute date. Join types and categories are closed sets with a fallback, whereas
 * roles are open and pass through.
 */
#include "features/community/domain/community_vocabulary.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

QString normalizeCommunityJoinType(const QString &value, bool isPublic) {
    const QString trimmed = TextRules::trim(value);
    // The comparison is case-sensitive: " review " is accepted, but "Review" on a private academy
    // gives "invite".
    if (trimmed == QLatin1String("open") || trimmed == QLatin1String("review") || trimmed == QLatin1String("invite")) {
        return trimmed;
    }
    return isPublic ? QStringLiteral("open") : QStringLiteral("invite");
}

const QStringList &communityCategoryKeys() {
    // Built once on first use and kept for the program's life, so the returned reference stays
    // valid.
    static const QStringList keys = {QStringLiteral("general"), QStringLiteral("fantasy"),  QStringLiteral("scifi"),
                                     QStringLiteral("martial"), QStringLiteral("urban"),    QStringLiteral("romance"),
                                     QStringLiteral("ancient"), QStringLiteral("literary"), QStringLiteral("essay"),
                                     QStringLiteral("healing")};
    return keys;
}

QString normalizeCommunityCategory(const QString &value) {
    const QString trimmed = TextRules::trim(value);
    return communityCategoryKeys().contains(trimmed) ? trimmed : QStringLiteral("general");
}

QString normalizeCommunityRole(const QString &value) {
    // No trimming here, unlike the two rules above: "admin" with blanks around it is left as it
    // is.
    return value == QLatin1String("admin") ? QStringLiteral("editor") : value;
}

QDateTime communityEpoch() { return QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime); }

} // namespace inkvale
