/*
 * Reduces typed text, a paste or a link to one invite code, trying the link's query first and the
 * code pattern second. The result is only a candidate: text that holds no code comes back
 * upper-cased, not as an error.
 */
#include "features/community/domain/community_invite_code.h"

#include "shared/domain/text_rules.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace inkvale {

QString normalizeCommunityInviteCodeInput(const QString &raw) {
    const QString text = TextRules::trim(raw);
    if (text.isEmpty()) return {};
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && url.hasQuery()) {
        const QUrlQuery query(url);
        // Presence picks the key, not content: an empty "code" hides a filled "inviteCode".
        const QString key = query.hasQueryItem(QStringLiteral("code")) ? QStringLiteral("code") : QStringLiteral("inviteCode");
        const QString value = TextRules::trim(query.queryItemValue(key, QUrl::FullyDecoded));
        // A blank query value falls through to the pattern search over the whole link text.
        if (!value.isEmpty()) return value.toUpper();
    }
    const QString upper = text.toUpper();
    static const QRegularExpression code(QStringLiteral("[A-HJ-NP-Z2-9]{8}"));
    const QRegularExpressionMatch match = code.match(upper);
    // The pattern is not anchored: "join k7m2p9qr now" gives "K7M2P9QR", and a longer run gives
    // its first eight characters.
    return match.hasMatch() ? match.captured(0) : upper;
}

} // namespace inkvale
